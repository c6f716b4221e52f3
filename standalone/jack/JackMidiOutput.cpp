/*
 * Turns audio blocks of MIDI into events in JACK's port buffers, and incoming events into
 * frame-stamped input for the time code decoder. Outgoing messages carry an absolute frame time in
 * a queue, and the end of each cycle writes those that fall within it. The cycle start, cycle
 * length and block offset noted on the process thread are the shared base for queuing and for
 * converting between frames and steady time, so a cycle must have begun before a conversion
 * succeeds. Latencies and the clock offset are measured on other threads and handed over as
 * atomics.
 */
#include "JackMidiOutput.h"

#if JUCE_LINUX

    #include <chrono>
    #include <limits>

namespace ZelStandalone
{

//==============================================================================
JackMidiOutput::JackMidiOutput (jack_client_t* c, jack_port_t* output, jack_port_t* input)
    : client (c), port (output), inputPort (input)
{
}

std::unique_ptr<JackMidiOutput> JackMidiOutput::registerOn (jack_client_t* client, const juce::String& portName,
                                                            const juce::String& inputPortName)
{
    const auto& jack = JackLibrary::get();

    if (client == nullptr || ! jack.isComplete())
        return nullptr;

    auto* output = jack.portRegister (client, portName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);

    if (output == nullptr)
        return nullptr;

    // Stays null without a name, and also when JACK refuses the port; the output then works alone,
    // as everything that uses the input checks for null first.
    auto* input = inputPortName.isEmpty() ? nullptr
                                          : jack.portRegister (client, inputPortName.toRawUTF8(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);

    std::unique_ptr<JackMidiOutput> ports (new JackMidiOutput (client, output, input));

    // A quarter frame at 24 frames per second played a fifth as fast, in this server's frames.
    if (input != nullptr)
        ports->mtcReceiver.setLongestPieceGap (MtcDecoder::longestPieceGapFor ((double) jack.getSampleRate (client)));

    return ports;
}

//==============================================================================
void JackMidiOutput::beginCycle (juce::uint32 numFrames) noexcept
{
    const auto start = JackLibrary::get().lastFrameTime (client);

    // The decoder measures the gaps between pieces, so it is given frame times that do not
    // wrap around; the audio callback takes them modulo 2^32 again.
    unwrappedCycleStart = cycleSeen ? unwrappedCycleStart + (juce::int64) (jack_nframes_t) (start - (jack_nframes_t) cycleStart)
                                    : (juce::int64) start;
    // Overwritten only after the unwrapped count has used the previous start. Going from
    // 4294967040 to 0 adds 256 there, as the difference is taken modulo 2^32.
    cycleStart = start;
    cycleFrames = numFrames;
    blockOffset = 0;
    cycleSeen = true;

    // Comes last because the arrivals are stamped from the unwrapped start set above.
    readInput (numFrames);
}

void JackMidiOutput::endCycle (juce::uint32 numFrames) noexcept
{
    const auto& jack = JackLibrary::get();
    auto* buffer = jack.portGetBuffer (port, numFrames);
    // Cleared in every cycle, even with nothing due, since JACK wants a MIDI output buffer emptied
    // before events are written to it.
    jack.midiClearBuffer (buffer);

    jack_nframes_t earliest = 0;

    while (const auto* event = queue.peek())
    {
        // The signed difference stays right across the wrap: due at 100 with a cycle start of
        // 4294967196 gives 200. A negative value means the message is late.
        const auto ahead = (juce::int32) ((jack_nframes_t) event->due - (jack_nframes_t) cycleStart);

        if (ahead >= (juce::int32) numFrames)
            break;

        // A message that missed its cycle (a stall) leaves as early as it can, still in order.
        const auto offset = juce::jmax (earliest, (jack_nframes_t) juce::jmax (0, ahead));

        // A refused write is counted and the event still popped, so one that does not fit cannot
        // hold up those behind it.
        if (jack.midiEventWrite (buffer, offset, event->bytes, (size_t) event->size) != 0)
            numDropped.fetch_add (1, std::memory_order_relaxed);

        // JACK takes events only in time order. After one at 40, a message whose own place is 10
        // is written at 40 as well.
        earliest = offset;
        queue.pop();
    }
}

void JackMidiOutput::readInput (juce::uint32 numFrames) noexcept
{
    if (inputPort == nullptr)
        return;

    const auto& jack = JackLibrary::get();
    auto* buffer = jack.portGetBuffer (inputPort, numFrames);
    const auto count = jack.midiGetEventCount (buffer);

    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};

        // The event's time counts from the cycle's start, so adding the unwrapped start gives a
        // stamp that keeps growing. At most the first 64 bytes of a message are passed on.
        if (jack.midiEventGet (&event, buffer, i) == 0 && event.buffer != nullptr)
            mtcReceiver.handle (event.buffer, (int) juce::jmin (event.size, (size_t) 64), unwrappedCycleStart + (juce::int64) event.time);
    }
}

//==============================================================================
void JackMidiOutput::pushBlock (const juce::MidiBuffer& midi, int numSamples, int extraDelaySamples) noexcept
{
    if (midi.isEmpty() || ! alive.load (std::memory_order_relaxed) || numSamples <= 0)
        return;

    // A period after the block's own place in the cycle, whatever the size of the block.
    const auto nextCycle = (jack_nframes_t) (cycleStart + cycleFrames + blockOffset + (jack_nframes_t) extraDelaySamples);

    // With a cycle start of 1000, 256 frames, a block offset of 128 and no extra delay, sample 10
    // is due at 1394. The next cycle starts at 1256 and writes it at offset 138, as far in as it
    // lay in this one.
    for (const auto metadata : midi)
        if (! queue.push ((juce::int64) (jack_nframes_t) (nextCycle + (jack_nframes_t) metadata.samplePosition),
                          metadata.data, metadata.numBytes))
            numDropped.fetch_add (1, std::memory_order_relaxed);
}

bool JackMidiOutput::timeOfFrame (juce::int64 offset, juce::int64& steadyNanoseconds) noexcept
{
    if (! alive.load (std::memory_order_relaxed) || ! cycleSeen)
        return false;

    const auto frame = (jack_nframes_t) (cycleStart + blockOffset + (jack_nframes_t) offset);
    // JACK answers in microseconds, hence the factor of 1000 before the measured clock difference
    // is added.
    steadyNanoseconds = (juce::int64) JackLibrary::get().framesToTime (client, frame) * 1000
        + steadyMinusJackNanoseconds.load (std::memory_order_relaxed);
    return true;
}

bool JackMidiOutput::frameOfTime (juce::int64 steadyNanoseconds, juce::int64& offset) noexcept
{
    if (! alive.load (std::memory_order_relaxed) || ! cycleSeen)
        return false;

    const auto jackMicroseconds = (steadyNanoseconds - steadyMinusJackNanoseconds.load (std::memory_order_relaxed)) / 1000;
    // Clamped at zero because JACK's time type is unsigned, and a negative value would become a
    // time far ahead.
    const auto frame = JackLibrary::get().timeToFrames (client, (jack_time_t) juce::jmax ((juce::int64) 0, jackMicroseconds));
    offset = (juce::int32) (frame - (jack_nframes_t) (cycleStart + blockOffset));
    return true;
}

bool JackMidiOutput::offsetOfFrame (juce::int64 frame, juce::int64& offset) noexcept
{
    if (! alive.load (std::memory_order_relaxed) || ! cycleSeen)
        return false;

    offset = (juce::int32) ((jack_nframes_t) frame - (jack_nframes_t) (cycleStart + blockOffset));
    return true;
}

void JackMidiOutput::updateClockOffset() noexcept
{
    // Both are CLOCK_MONOTONIC with the usual JACK builds, and the offset comes out as a few
    // hundred nanoseconds at most; a server on a clock of its own gets its offset from here.
    // Of a few readings the quickest counts: one interrupted between its clock reads is off.
    const auto steadyNow = [] {
        return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    };

    juce::int64 bestSpan = std::numeric_limits<juce::int64>::max(), offset = 0;

    for (int i = 0; i < 5; ++i)
    {
        const auto before = steadyNow();
        const auto jack = (juce::int64) JackLibrary::get().getTime() * 1000;
        const auto after = steadyNow();

        if (after - before < bestSpan)
        {
            // The JACK reading is taken to lie midway between the two steady ones: with 5000
            // before, 5400 after and 5000 from JACK, the offset is 200.
            bestSpan = after - before;
            offset = before + (after - before) / 2 - jack;
        }
    }

    steadyMinusJackNanoseconds.store (offset, std::memory_order_relaxed);
}

void JackMidiOutput::refreshLatencies() noexcept
{
    const auto& jack = JackLibrary::get();
    jack_latency_range_t range {};

    if (inputPort != nullptr)
    {
        jack.portGetLatencyRange (inputPort, JackCaptureLatency, &range);
        captureLatency.store ((int) range.max, std::memory_order_relaxed);
    }

    // Cleared so that nothing of the capture range carries over into the playback reading.
    range = {};
    jack.portGetLatencyRange (port, JackPlaybackLatency, &range);
    playbackLatency.store ((int) range.max, std::memory_order_relaxed);
}

} // namespace ZelStandalone

#endif
