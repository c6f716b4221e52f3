/*
 * Connects the processor to OSC in both directions. update() does the regular work: it applies
 * changed settings, runs the commands the receiver has queued, ends expired subscriptions and
 * tells listeners of a new state or rate. The audio thread only calls pushFrameEdges(), which
 * gives each edge a due time and hands it to the sender. The atomic `sending` joins the two sides:
 * update() sets it when there is a running sender with someone to send to, and it is cleared
 * before the sender is stopped.
 */
#include "OscLink.h"

#include "standalone/jack/JackMidiOutput.h"

#include "engine/processor/PluginProcessor.h"

#include <iostream>

namespace ZelStandalone
{

namespace
{
// Only the JACK path calls this, and that path is compiled on Linux alone; elsewhere the attribute
// keeps the compiler from warning.
[[maybe_unused]] OscTimecodeSender::Clock::time_point steadyTimeOf (juce::int64 nanoseconds)
{
    return OscTimecodeSender::Clock::time_point (
        std::chrono::duration_cast<OscTimecodeSender::Clock::duration> (std::chrono::nanoseconds (nanoseconds)));
}

Ipv4Endpoint senderOf (const OscCommand& c)
{
    return { c.senderAddress, c.senderPort };
}

// A show controller asks which feed the clock is on now, which after a failover is not the
// first of the list; while it follows none, the one it waits for first.
const char* followedSourceName (const PluginProjectAudioProcessor& p)
{
    const auto sources = p.getTimecodeSources();

    for (int i = 0; i < sources.size; ++i)
        if (p.getSourceState (sources.items[(size_t) i]) == SourceSelector::State::followed)
            return SyncSettings::sourceName (sources.items[(size_t) i]);

    return SyncSettings::sourceName (sources.first());
}
} // namespace

OscLink::OscLink (std::function<PluginProjectAudioProcessor*()> processorOfHolder)
    : processorOf (std::move (processorOfHolder))
{
    // While OSC is on, often enough that a command's effect is on the page and the outputs
    // within a frame or two; while it is off, only as often as a change of its settings needs.
    startTimer (idleIntervalMs);
}

// The timer goes first, so that no further tick starts work on a sender or receiver being stopped.
// The counters are logged last, when both have stopped.
OscLink::~OscLink()
{
    stopTimer();
    sending = false;
    receiver.stop();
    sender.stop();
    logCounters();
}

//==============================================================================
void OscLink::update()
{
    auto* processor = processorOf != nullptr ? processorOf() : nullptr;

    if (processor == nullptr)
        return;

    // Settings come before commands, so a command is run with the sender and receiver already set
    // up as the page now asks.
    if (! appliedOnce || processor->getOscSettings() != applied)
        apply (processor->getOscSettings());

    // Commands run before the expiry check below, so a renewal already waiting in the queue
    // extends its subscription before the old lease is looked at.
    receiver.drain ([this] (const OscCommand& command) { run (command); });

    const auto now = juce::Time::getMillisecondCounter();

    for (auto it = subscriptions.begin(); it != subscriptions.end();)
    {
        // The signed difference keeps working when the millisecond counter wraps: with an expiry
        // of 4294967290 and a counter now at 5, it is 11, so the lease has ended. A plain
        // comparison would keep it for weeks.
        if ((juce::int32) (now - it->expiresAtMs) >= 0)
        {
            sender.removeSubscriber (it->endpoint);
            it = subscriptions.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // Worked out again on every update, since settings, commands and expiry above can all change
    // whether anyone is there to receive. While it is false the audio thread returns before doing
    // any timing work.
    sending = sender.isRunning() && (sender.getDestination().port > 0 || sender.getNumSubscribers() > 0);
    tellStateAndRate (false);

    // The timer is restarted only when the interval differs, as each start begins the countdown
    // afresh.
    if (const auto wanted = applied.send || applied.listen ? busyIntervalMs : idleIntervalMs; getTimerInterval() != wanted)
        startTimer (wanted);
}

void OscLink::apply (const OscSettings& s)
{
    // The three comparisons need the old settings, so they are made before `applied` is
    // overwritten. On the first call everything counts as changed, because there is nothing
    // applied to compare with.
    const bool restartSender = ! appliedOnce || s.address != applied.address || s.format != applied.format;
    const bool restartReceiver = ! appliedOnce || s.listen != applied.listen || s.listenPort != applied.listenPort
        || s.listenInterface != applied.listenInterface || s.allowFrom != applied.allowFrom;
    const bool newDestination = ! appliedOnce || s.send != applied.send || s.destination != applied.destination;
    applied = s;
    appliedOnce = true;

    // The sender is configured only while stopped. It is started again further down if sending or
    // listening is on, and update() then sets `sending` again in the same pass.
    if (restartSender)
    {
        sending = false;
        sender.stop();
        sender.configure (s.address, s.format);
    }

    if (newDestination)
    {
        // This default endpoint is what gets set when sending is off or the name does not resolve,
        // so the earlier destination is replaced in those cases too.
        Ipv4Endpoint destination;
        juce::String error;

        if (s.send && s.destination.isNotEmpty())
        {
            if (const auto resolved = Ipv4Endpoint::resolve (s.destination, OscSettings::defaultPort, error))
                destination = *resolved;
            else
                std::cerr << "OSC out: no destination: " << error << std::endl;
        }

        sender.setDestination (destination);
    }

    // The thread runs while anything may be sent: to the destination, or to subscribers.
    if ((s.send || s.listen) && ! sender.isRunning() && ! sender.start())
        std::cerr << "OSC out: no socket" << std::endl;

    if (! s.send && ! s.listen)
        sender.stop();

    if (restartReceiver)
    {
        receiver.stop();

        if (s.listen && ! receiver.start (s.listenInterface, s.listenPort, OscSettings::allowedAddresses (s.allowFrom)))
            std::cerr << "OSC in: cannot listen on " << s.listenInterface << ":" << s.listenPort << std::endl;
    }
}

// Sends to everyone only what differs from what was last told, unless `always` is set. While the
// sender is not running it returns before remembering anything, so a change made meanwhile is told
// once the sender runs.
void OscLink::tellStateAndRate (bool always)
{
    auto* processor = processorOf();

    if (processor == nullptr || ! sender.isRunning())
        return;

    const auto state = processor->syncState.load();
    const auto rate = processor->getDetectedRate();

    if (always || state != lastState)
    {
        lastState = state;
        sender.sendToAll (OscFormat::stateMessage ((TimecodeClock::State) state));
    }

    // An unknown rate is remembered although it is not sent. A rate that is lost and then read
    // again therefore counts as a change and is told once more.
    if (always || ! rateTold || rate != lastRate)
    {
        lastRate = rate;
        rateTold = true;

        // Until a rate is read there is none to tell.
        if (rate.isKnown())
            sender.sendToAll (OscFormat::rateMessage (rate));
    }
}

// An earlier subscription of the same endpoint is removed first, so a renewal replaces its lease
// and the list holds an endpoint only once. Switching off is that removal alone.
void OscLink::subscribe (Ipv4Endpoint endpoint, bool on)
{
    for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it)
    {
        if (it->endpoint == endpoint)
        {
            sender.removeSubscriber (endpoint);
            subscriptions.erase (it);
            break;
        }
    }

    if (! on)
        return;

    if (! sender.addSubscriber (endpoint))
    {
        receiver.countDropped (OscCommands::Drop::overflowed);
        return;
    }

    // The lease is recorded only after the sender has accepted the endpoint, which keeps this list
    // in step with the sender's.
    subscriptions.push_back ({ endpoint, juce::Time::getMillisecondCounter() + (juce::uint32) leaseSeconds * 1000u });

    if (auto* processor = processorOf())
    {
        // A new subscriber is told the state and rate at once, because tellStateAndRate()
        // otherwise sends them only when they change.
        sender.sendTo (endpoint, OscFormat::stateMessage ((TimecodeClock::State) processor->syncState.load()));

        if (processor->getDetectedRate().isKnown())
            sender.sendTo (endpoint, OscFormat::rateMessage (processor->getDetectedRate()));
    }
}

//==============================================================================
void OscLink::run (const OscCommand& command)
{
    // A command that arrives while there is no processor is counted the same way as one whose
    // value runOn() refuses.
    auto* processor = processorOf != nullptr ? processorOf() : nullptr;

    if (processor == nullptr || ! runOn (*processor, command))
        receiver.countDropped (OscCommands::Drop::invalidValue);
}

bool OscLink::runOn (PluginProjectAudioProcessor& p, const OscCommand& c)
{
    using Kind = OscCommand::Kind;
    const auto generatorRate = getGeneratorRate (p.generatorRateIndex.load()).toFrameRate();

    switch (c.kind)
    {
        case Kind::generate:
        {
            // GENERATE starts from the start offset the page holds, as the button does.
            auto start = p.getStartOffset();
            // The stored offset may hold a frame number the present generator rate does not have:
            // frame 29 at 25 frames per second becomes 24.
            start.frames = juce::jmin (start.frames, generatorRate.framesPerSecond - 1);
            p.setGenerating (c.value != 0, start.hours, start.minutes, start.seconds, start.frames);
            return true;
        }

        case Kind::start:
            // Here the label comes with the command, so one the rate lacks is refused, not
            // clamped. The check precedes both setters, and a refused command leaves the offset
            // and generator as they were.
            if (! OscCommands::fitsRate (c.timecode, generatorRate))
                return false;

            p.setStartOffset (c.timecode);
            p.setGenerating (true, c.timecode.hours, c.timecode.minutes, c.timecode.seconds, c.timecode.frames);
            return true;

        case Kind::offset:
        {
            const SyncOffset offset { c.negative, c.timecode };

            // An offset is held against the rate read from the input, not the generator's, and is
            // saved only once it has been accepted.
            if (! offset.fitsRate (p.getDetectedRate()))
                return false;

            p.setOffset (offset);
            p.saveSyncSettings();
            return true;
        }

        case Kind::rate:
            p.generatorRateIndex.store (c.value);
            return true;

        case Kind::source:
        {
            const auto source = SyncSettings::parseSource (juce::String (c.word.data()));

            if (! source.has_value())
                return false;

            p.setTimecodeSource (*source);
            p.saveSyncSettings();
            return true;
        }

        case Kind::sources:
        {
            const auto sources = SyncSettings::parseSources (juce::String (c.list.data()));

            if (! sources.has_value())
                return false;

            p.setTimecodeSources (*sources);
            p.saveSyncSettings();
            return true;
        }

        case Kind::mtc:
            p.sendFullFrame.store (c.value != 0);
            return true;

        case Kind::query:
        {
            const auto shown = p.currentTimecode.load();
            const auto rate = p.getDetectedRate();
            // The answer goes only to the endpoint that asked, whether or not it has subscribed.
            sender.sendTo (senderOf (c), OscFormat::statusMessage ((TimecodeClock::State) p.syncState.load(), shown, rate.getMtcRateCode (MtcRateCode::fps30), rate, followedSourceName (p), p.generating.load()));
            return true;
        }

        case Kind::subscribe:
            subscribe (senderOf (c), c.value != 0);
            return true;
    }

    return false;
}

//==============================================================================
void OscLink::pushFrameEdges (const FrameEdgeList* edges, const BlockTiming& timing, const MidiLeads& leads,
                              int generating, int lead) noexcept
{
    if (edges == nullptr || timing.sampleRate <= 0.0 || ! sending.load (std::memory_order_acquire))
        return;

#if JUCE_LINUX
    // Under JACK each message leaves at its frame's time by JACK's own clock, as Art-Net's do.
    if (auto* jack = timing.jack)
    {
        // With a period of 256, a lead of 576 and an Art-Net lead of 320, the delay is 256 + 256 =
        // 512 frames. A lead smaller than the path's own adds nothing, so an edge is delayed by at
        // least one period.
        const auto delay = timing.period + juce::jmax (0, lead - leads.artNetJack[generating]);

        // An edge whose frame JACK cannot place in time is left out; the others in the list are
        // still sent.
        for (const auto& edge : *edges)
            if (juce::int64 due = 0; jack->timeOfFrame (edge.position + delay, due))
                sender.push (steadyTimeOf (due), edge.timecode, edge.rateCode);

        return;
    }
#endif

    const auto delay = timing.period + juce::jmax (0, lead - leads.timed[generating]);

    for (const auto& edge : *edges)
    {
        // The offset is turned into seconds as a double before it is cast to clock ticks, so
        // whole-sample positions keep their fractions of a millisecond: 356 samples at 48000 per
        // second is about 7.42 ms after the block's start.
        const auto due = timing.start
            + std::chrono::duration_cast<OscTimecodeSender::Clock::duration> (
                             std::chrono::duration<double> ((double) (edge.position + delay) / timing.sampleRate));
        sender.push (due, edge.timecode, edge.rateCode);
    }
}

void OscLink::logCounters()
{
    // Each direction is logged only if it carried something, so a run without OSC prints nothing.
    if (sender.getNumQueued() > 0)
        std::cerr << "OSC out: queued " << sender.getNumQueued() << ", sent " << sender.getNumSent() << ", late "
                  << sender.getNumDroppedLate() << ", overflowed " << sender.getNumOverflowed() << ", send errors "
                  << sender.getNumSendErrors() << std::endl;

    if (receiver.getNumRead() > 0)
    {
        std::cerr << "OSC in: read " << receiver.getNumRead() << ", taken " << receiver.getNumTaken();

        for (int d = 1; d < (int) OscCommands::Drop::numDrops; ++d)
            std::cerr << ", " << OscCommands::describe ((OscCommands::Drop) d) << " "
                      << receiver.getNumDropped ((OscCommands::Drop) d);

        std::cerr << std::endl;
    }
}

} // namespace ZelStandalone
