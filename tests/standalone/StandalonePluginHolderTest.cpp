#include <gtest/gtest.h>

#include "ShellTestDoubles.h"

#include "engine/mtc/MtcSender.h"
#include "engine/processor/PluginProcessor.h"

#include <thread>

using namespace ShellTestDoubles;
using ZelStandalone::StandalonePluginHolder;

namespace
{
const juce::Array<StandalonePluginHolder::ChannelCounts> stereo { StandalonePluginHolder::ChannelCounts { 2, 2 } };

juce::MemoryBlock blockOf (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

juce::String base64Of (const char* text)
{
    return blockOf (text).toBase64Encoding();
}

void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

//==============================================================================
TEST (StandalonePluginHolder, RestoresStoredStateAndMuteAndWritesThemBack)
{
    juce::PropertySet settings;
    settings.setValue ("filterState", base64Of ("stored state"));
    settings.setValue ("shouldMuteInput", true);

    FakeProcessor* processor = nullptr;
    FakeProcessor::Options options;
    options.state = blockOf ("state at exit");

    {
        StandalonePluginHolder holder (&settings, {}, stereo, makeFactory (processor, options));

        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->stateRestores, 1);
        EXPECT_EQ (processor->restoredState, blockOf ("stored state"));
        EXPECT_TRUE ((bool) holder.getMuteInputValue().getValue());
        EXPECT_TRUE (holder.isInputMuted());
        EXPECT_FALSE (holder.hasPotentialFeedbackLoop());

        holder.saveProcessorState();
        EXPECT_EQ (settings.getValue ("filterState"), base64Of ("state at exit"));
    }

    EXPECT_TRUE (settings.getBoolValue ("shouldMuteInput", false));
    EXPECT_TRUE (settings.containsKey ("audioSetup"));

    // What was written is what the next start reads.
    FakeProcessor* next = nullptr;
    StandalonePluginHolder again (&settings, {}, stereo, makeFactory (next));
    EXPECT_EQ (next->restoredState, blockOf ("state at exit"));
    EXPECT_TRUE (again.isInputMuted());
}

TEST (StandalonePluginHolder, StartsWithDefaultsWhenNothingIsStored)
{
    juce::PropertySet settings;
    FakeProcessor* processor = nullptr;

    {
        StandalonePluginHolder holder (&settings, {}, stereo, makeFactory (processor));

        EXPECT_EQ (processor->stateRestores, 0);
        EXPECT_FALSE (holder.isInputMuted());
        EXPECT_FALSE ((bool) holder.getMuteInputValue().getValue());

        // Until a device starts, the processor is told a plausible format.
        EXPECT_EQ (processor->getSampleRate(), 44100.0);
        EXPECT_EQ (processor->getBlockSize(), 512);
    }

    EXPECT_EQ (settings.getValue ("shouldMuteInput", "absent"), "0");

    // Nothing was chosen, so nothing is pinned: the next start follows the defaults again.
    EXPECT_TRUE (settings.containsKey ("audioSetup"));
    EXPECT_EQ (settings.getValue ("audioSetup"), juce::String());
}

TEST (StandalonePluginHolder, RunsWithoutASettingsStore)
{
    FakeProcessor* processor = nullptr;
    StandalonePluginHolder holder (nullptr, {}, stereo, makeFactory (processor));

    holder.saveProcessorState();
    holder.saveDeviceSettings();
    EXPECT_EQ (processor->stateRestores, 0);
    EXPECT_FALSE (holder.isInputMuted());
}

TEST (StandalonePluginHolder, IgnoresDamagedSettings)
{
    struct Case
    {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        { "audioSetup", "<DEVICESETUP deviceType=\"JA" }, // cut off
        { "audioSetup", "<OTHERSETUP deviceType=\"Nonexistent\"/>" },
        { "audioSetup", "not xml at all" },
        { "filterState", "not base64 !!" },
        { "filterState", "0." }, // an empty block
        { "shouldMuteInput", "maybe" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.value);

        juce::PropertySet settings;
        settings.setValue (c.key, juce::String (c.value));

        FakeProcessor* processor = nullptr;
        {
            StandalonePluginHolder holder (&settings, {}, stereo, makeFactory (processor));
            EXPECT_EQ (processor->stateRestores, 0);
            EXPECT_FALSE (holder.isInputMuted());
        }

        // None of it survives as a device choice.
        EXPECT_EQ (settings.getValue ("audioSetup"), juce::String());
    }
}

TEST (StandalonePluginHolder, WritesTheChosenDeviceSetupAsXml)
{
    juce::PropertySet settings;
    FakeProcessor* processor = nullptr;

    {
        StandalonePluginHolder holder (&settings, {}, stereo, makeFactory (processor));

        // Any explicit choice in the settings panel ends up here; no device needs to open for it.
        auto setup = holder.getDeviceManager().getAudioDeviceSetup();
        holder.getDeviceManager().setAudioDeviceSetup (setup, true);
    }

    const auto xml = settings.getXmlValue ("audioSetup");
    ASSERT_NE (xml, nullptr) << settings.getValue ("audioSetup");
    EXPECT_TRUE (xml->hasTagName ("DEVICESETUP"));
}

//==============================================================================
TEST (StandalonePluginHolder, HandsTheProcessorSilenceWhileTheInputIsMuted)
{
    constexpr int blockSize = 64;

    struct Case
    {
        bool muted;
        int samplesDelivered;
        float expectedPeak;
    };
    const Case cases[] = {
        { false, blockSize, 0.5f },
        { true, blockSize, 0.0f },
        { true, blockSize / 2, 0.0f },
        { true, blockSize * 2, 0.0f }, // more than the device announced
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("muted ") + (c.muted ? "yes" : "no") + ", samples " + juce::String (c.samplesDelivered));

        juce::PropertySet settings;
        FakeProcessor* processor = nullptr;
        StandalonePluginHolder holder (&settings, {}, stereo, makeFactory (processor));

        // Whatever the machine opened by default must not call in alongside the fake device.
        holder.getDeviceManager().closeAudioDevice();

        holder.getMuteInputValue().setValue (c.muted);
        pumpMessages();
        ASSERT_EQ (holder.isInputMuted(), c.muted);

        FakeDevice device (2, blockSize);
        holder.audioDeviceAboutToStart (&device);

        juce::AudioBuffer<float> inputs (2, c.samplesDelivered), outputs (2, c.samplesDelivered);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (inputs.getWritePointer (ch), 0.5f, c.samplesDelivered);

        holder.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2,
                                                 outputs.getArrayOfWritePointers(), 2,
                                                 c.samplesDelivered, {});

        EXPECT_EQ (processor->blocksProcessed.load(), 1);
        EXPECT_EQ (processor->lastInputPeak.load(), c.expectedPeak);

        holder.audioDeviceStopped();
    }
}

TEST (StandalonePluginHolder, UnmutingReachesTheAudioThread)
{
    juce::PropertySet settings;
    settings.setValue ("shouldMuteInput", true);

    FakeProcessor* processor = nullptr;
    StandalonePluginHolder holder (&settings, {}, stereo, makeFactory (processor));
    ASSERT_TRUE (holder.isInputMuted());

    holder.getMuteInputValue().setValue (false);
    pumpMessages();
    EXPECT_FALSE (holder.isInputMuted());

    holder.saveDeviceSettings();
    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));
}

//==============================================================================
TEST (StandalonePluginHolder, CreatesTheProductProcessorByDefault)
{
    const auto previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;

    {
        StandalonePluginHolder holder (nullptr, {}, stereo);

        auto* processor = holder.getProcessor();
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_EQ (processor->getName(), "Ticklane");
        EXPECT_TRUE (processor->producesMidi());
        EXPECT_FALSE (processor->acceptsMidi());
    }

    juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
}

//==============================================================================
TEST (StandalonePluginHolder, SendsEachBlocksMidiOnTheDevicesScheduleOneBlockLater)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    using Clock = RecordingMidiSink::Clock;

    juce::PropertySet settings;
    FakeProcessor* processor = nullptr;
    FakeProcessor::Options options;
    options.midiPositions = { 0, 100, 511 };
    StandalonePluginHolder holder (&settings, {}, stereo, makeFactory (processor, options));
    holder.getDeviceManager().closeAudioDevice();

    FakeDevice device (2, blockSize);
    holder.audioDeviceAboutToStart (&device);

    // The processor is prepared as the player would prepare it.
    EXPECT_EQ (processor->getSampleRate(), rate);
    EXPECT_EQ (processor->getBlockSize(), blockSize);
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);

    RecordingMidiSink sink;
    holder.getMidiSender().setSink (&sink);

    juce::AudioBuffer<float> inputs (2, blockSize), outputs (2, blockSize);
    inputs.clear();

    // Callbacks as a busy machine wakes them: on time, late, and two back to back after a
    // stall. The messages follow the device's schedule, not the callbacks' wake-ups.
    const auto period = std::chrono::nanoseconds ((juce::int64) (blockSize * 1.0e9 / rate));
    const std::chrono::microseconds lateness[] = { {}, std::chrono::microseconds (2000), {}, std::chrono::microseconds (8000), {}, {} };
    const auto first = Clock::now() + std::chrono::milliseconds (1);
    Clock::time_point origin;

    for (int b = 0; b < (int) std::size (lateness); ++b)
    {
        std::this_thread::sleep_until (first + b * period + lateness[b]);

        // The device's schedule lies at or before every callback: a sleep may end a little
        // early where the system's timers are coarse (under Wine), and a busy machine may wake
        // the first callback late, so the schedule starts where the callbacks say it must.
        const auto startedAt = Clock::now() - b * period;

        if (b == 0 || startedAt < origin)
            origin = startedAt;

        holder.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2,
                                                 outputs.getArrayOfWritePointers(), 2,
                                                 blockSize, {});
    }

    holder.audioDeviceStopped();
    std::this_thread::sleep_for (3 * period + std::chrono::milliseconds (40));

    // Nothing lost, nothing out of order, nothing before its place on the device's schedule
    // plus the block the sending thread is given (less a little for the schedule's own
    // smoothing). How late a message leaves is the bench's to measure.
    const auto received = sink.take();
    ASSERT_EQ (received.size(), 3 * std::size (lateness));

    for (size_t i = 0; i < received.size(); ++i)
    {
        const auto position = options.midiPositions[i % 3];
        const auto due = origin + (juce::int64) (i / 3) * period
            + std::chrono::nanoseconds ((juce::int64) ((position + blockSize) * 1.0e9 / rate));

        EXPECT_GE (received[i].at, due - std::chrono::microseconds (200)) << "message " << i;
        EXPECT_EQ (received[i].bytes[1] >> 4, (int) ((i / 3 + i % 3) % 8)) << "message " << i;

        if (i == 0)
            continue;

        EXPECT_GE (received[i].at, received[i - 1].at) << "message " << i;
    }

    holder.getMidiSender().setSink (nullptr);
}

//==============================================================================
TEST (StandalonePluginHolder, FollowsMidiTimeCodeFromAMidiInputOnlyWhileItIsTheSource)
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    using Clock = std::chrono::steady_clock;

    for (const auto source : { TimecodeSource::mtcInput, TimecodeSource::ltcInput })
    {
        StandalonePluginHolder holder (nullptr, {}, stereo);
        holder.getDeviceManager().closeAudioDevice();
        auto* processor = dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor());
        ASSERT_NE (processor, nullptr);
        processor->setTimecodeSource (source);

        FakeDevice device (2, blockSize);
        holder.audioDeviceAboutToStart (&device);
        juce::AudioBuffer<float> inputs (2, blockSize), outputs (2, blockSize);
        inputs.clear();

        // 25 frames per second from 01:00:00:00, a quarter frame every 10 ms, as a device
        // delivers them between the audio callbacks: two seconds forwards, then one and a
        // half backwards from where it got to.
        const auto blockPeriod = std::chrono::nanoseconds ((juce::int64) (blockSize * 1.0e9 / rate));
        const auto piecePeriod = std::chrono::milliseconds (10);
        const FrameRate pal { 25, false, false };
        const Timecode start { 1, 0, 0, 0 };
        const auto origin = Clock::now() + std::chrono::milliseconds (2);
        constexpr int forwardPieces = 200, backwardPieces = 150;
        int piece = 0, block = 0;
        juce::int64 cycleFrame = 0; // frames from the start to the frame the cycle under way names
        Timecode shownAtTurn;

        while (piece < forwardPieces + backwardPieces)
        {
            const auto nextPiece = origin + piece * piecePeriod;
            const auto nextBlock = origin + block * blockPeriod;

            if (nextPiece <= nextBlock)
            {
                std::this_thread::sleep_until (nextPiece);
                const bool backwards = piece >= forwardPieces;
                const auto inCycle = backwards ? (piece - forwardPieces) % 8 : piece % 8;

                // Backwards, the first cycle names the frame before the one the last forward
                // cycle ended in, and runs 7 to 0.
                if (backwards && piece == forwardPieces)
                    cycleFrame = (forwardPieces / 8) * 2 - 2;
                else if (inCycle == 0 && piece > 0)
                    cycleFrame += backwards ? -2 : 2;

                const auto label = TimecodeArithmetic::offset (start, cycleFrame, pal);
                const juce::uint8 bytes[] = { 0xf1, MtcSender::makeQuarterFrameData (backwards ? 7 - inCycle : inCycle, label, MtcRateCode::fps25) };
                auto message = juce::MidiMessage (bytes, 2, juce::Time::getMillisecondCounterHiRes() * 0.001);
                holder.handleIncomingMidiMessage (nullptr, message);

                if (piece == forwardPieces)
                    shownAtTurn = processor->currentTimecode.load();

                ++piece;
                continue;
            }

            std::this_thread::sleep_until (nextBlock);
            holder.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2, outputs.getArrayOfWritePointers(), 2, blockSize, {});
            ++block;
        }

        for (int i = 0; i < 3; ++i)
            holder.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2, outputs.getArrayOfWritePointers(), 2, blockSize, {});

        holder.audioDeviceStopped();
        const auto shown = processor->currentTimecode.load();

        if (source == TimecodeSource::ltcInput)
        {
            EXPECT_EQ (processor->syncState.load(), (int) TimecodeClock::State::unlocked);
            EXPECT_EQ (holder.getMtcDeviceReceiver().getNumMessages(), forwardPieces + backwardPieces);
            continue;
        }

        EXPECT_EQ (processor->detectedFps.load(), 25);
        EXPECT_NE (processor->syncState.load(), (int) TimecodeClock::State::unlocked);

        // Where the tape is by the messages, give or take what a busy machine's sleeps blur:
        // after two seconds forwards about 50 frames on; then back down by about 37.
        const auto framesOf = [&] (const Timecode& t) { return TimecodeArithmetic::toFrameCount (t, pal) - TimecodeArithmetic::toFrameCount (start, pal); };
        EXPECT_NEAR ((double) framesOf (shownAtTurn), 50.0, 8.0) << shownAtTurn.toString().toStdString();
        EXPECT_NEAR ((double) framesOf (shown), 50.0 - 37.5, 8.0) << shown.toString().toStdString();
        EXPECT_LT (framesOf (shown), framesOf (shownAtTurn));
        // The turn repeats piece 7, which the decoder counts as a break in the sequence.
        EXPECT_LE (holder.getMtcDeviceReceiver().getNumRejected(), 1);
    }
}

TEST (StandalonePluginHolder, NeverSendsMidiTimeCodeBackToTheDeviceItChases)
{
    struct Case
    {
        TimecodeSource source;
        const char* output;
        juce::StringArray inputs;
        bool mayUse;
    };

    const Case cases[] = {
        { TimecodeSource::mtcInput, "Interface 1", { "Interface 1" }, false },
        { TimecodeSource::mtcInput, "Interface 1", { "Keyboard", "Interface 1" }, false },
        { TimecodeSource::mtcInput, "Interface 2", { "Interface 1" }, true },
        { TimecodeSource::mtcInput, "Interface 1", {}, true },
        { TimecodeSource::ltcInput, "Interface 1", { "Interface 1" }, true },
        { TimecodeSource::artNetInput, "Interface 1", { "Interface 1" }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StandalonePluginHolder::mayUseMidiOutput (c.source, c.output, c.inputs), c.mayUse)
            << c.output << " with " << c.inputs.joinIntoString (", ").toStdString();
}
