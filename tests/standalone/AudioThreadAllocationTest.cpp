// Counts heap allocations made on the thread that plays the audio device. This executable
// replaces the process's allocator entry points with counting ones, which is why it is a
// program of its own.

#include <gtest/gtest.h>

#include "support/AllocationHooks.h"

#include "ShellTestDoubles.h"
#include "support/LtcTestSignals.h"

#include <atomic>
#include <thread>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<int> allocationsCounted { 0 };

void noteAllocation() noexcept
{
    if (countingThisThread)
        allocationsCounted.fetch_add (1, std::memory_order_relaxed);
}

/** Counts the allocations this thread makes while it exists. */
struct AllocationCounter
{
    AllocationCounter()
    {
        allocationsCounted = 0;
        countingThisThread = true;
    }
    ~AllocationCounter() { countingThisThread = false; }
    int count() const { return allocationsCounted.load(); }
};
} // namespace

namespace
{
const bool hookInstalled = AllocationHooks::observe (noteAllocation);
} // namespace

using namespace ShellTestDoubles;
using namespace LtcTestSignals;

namespace
{
constexpr int blockSize = 512;
constexpr int blocksPerSecond = (int) sampleRate / blockSize;

/** Something to be done on the audio thread for a number of blocks. */
struct Phase
{
    const char* name;
    bool sendFullFrame;
    bool generate;
    int seconds;
    bool dropout = false; // a third of a second of silence first: the clock freewheels
};

// The input loops every six seconds: the dropout phase runs across that jump too.
const Phase phases[] = {
    { "reading, quarter frames out", false, false, 2 },
    { "reading, full frames out", true, false, 1 },
    { "reading through a dropout and a jump", false, false, 3, true },
    { "generating, quarter frames out", false, true, 2 },
};
} // namespace

TEST (AudioThreadAllocation, CountingSeesAnAllocation)
{
    ASSERT_TRUE (hookInstalled);
    AllocationCounter counter;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::quarterFrame (1, 2), 0);
    EXPECT_GE (counter.count(), 1);
}

TEST (AudioThreadAllocation, NoneWhileReadingSendingAndGenerating)
{
    const auto ltc = encodeLtc (25.0, { 1, 0, 0, 0 }, 25 * 6);

    // Through the shell's own player, and straight into a processor with a host's fresh buffer.
    for (const bool throughThePlayer : { true, false })
    {
        SCOPED_TRACE (throughThePlayer ? "through the player" : "straight into the processor");

        juce::PropertySet settings;
        const juce::Array<ZelStandalone::StandalonePluginHolder::ChannelCounts> stereo { ZelStandalone::StandalonePluginHolder::ChannelCounts { 2, 2 } };
        PluginProjectAudioProcessor* processor = nullptr;

        ZelStandalone::StandalonePluginHolder holder (&settings, {}, stereo, [&processor] {
            auto p = std::make_unique<PluginProjectAudioProcessor>();
            processor = p.get();
            return std::unique_ptr<juce::AudioProcessor> (std::move (p));
        });

        // Whatever the machine opened by default must not call in alongside the fake device.
        holder.getDeviceManager().closeAudioDevice();

        FakeDevice device (2, blockSize);

        if (throughThePlayer)
        {
            holder.audioDeviceAboutToStart (&device);
        }
        else
        {
            holder.stopPlayback();
            processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);
        }

        juce::AudioBuffer<float> inputs (2, blockSize), outputs (2, blockSize);
        juce::MidiBuffer midi;
        size_t inputPosition = 0;
        int midiEvents = 0;
        bool silent = false;

        auto playBlock = [&] {
            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < blockSize; ++j)
                    inputs.setSample (ch, j, silent ? 0.0f : ltc[(inputPosition + (size_t) j) % ltc.size()]);

            inputPosition += blockSize;

            if (throughThePlayer)
            {
                holder.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2,
                                                         outputs.getArrayOfWritePointers(), 2,
                                                         blockSize, {});
            }
            else
            {
                outputs.makeCopyOf (inputs, true);
                processor->processBlock (outputs, midi);
                midiEvents += midi.getNumEvents();
            }
        };

        // The first block may find lazily made things of the framework's own.
        playBlock();

        for (const auto& phase : phases)
        {
            SCOPED_TRACE (phase.name);

            // Switching happens on the message thread, where allocating is fine.
            processor->sendFullFrame = phase.sendFullFrame;
            processor->setOffset (*SyncOffset::parse (phase.dropout ? "00:00:01:00" : "00:00:00:00"));

            if (phase.generate)
            {
                processor->generatorRateIndex = 1;
                processor->setGenerating (true, 2, 0, 0, 0);
            }

            const auto timecodeBefore = processor->currentTimecode.load();
            midiEvents = 0;

            {
                AllocationCounter counter;

                for (int b = 0; b < phase.seconds * blocksPerSecond; ++b)
                {
                    silent = phase.dropout && b < blocksPerSecond / 3;
                    playBlock();
                }

                EXPECT_EQ (counter.count(), 0);
            }

            EXPECT_NE (processor->currentTimecode.load(), timecodeBefore);
            EXPECT_EQ (processor->detectedFps.load(), 25);
            EXPECT_EQ (processor->currentTimecode.load().hours, phase.generate ? 2 : 1);

            if (phase.generate)
            {
                EXPECT_GT (outputs.getMagnitude (0, 0, blockSize), 0.1f);
            }

            if (! throughThePlayer)
            {
                EXPECT_GE (midiEvents, phase.seconds * 20);
            }
        }

        // The blocks above really handed their MIDI Time Code to the sending thread.
        if (throughThePlayer)
        {
            EXPECT_GE (holder.getMidiSender().getNumQueued(), 5 * 20);
            EXPECT_EQ (holder.getMidiSender().getNumOverflowed(), 0);
        }

        if (throughThePlayer)
            holder.audioDeviceStopped();
    }
}

// A plug-in striping its host's timeline: the transport given every block (as a VST3 host
// does) or only when it changes (as an LV2 host does), through locates and round a loop.
TEST (AudioThreadAllocation, NoneWhileStripingTheHostTimeline)
{
    struct ScriptedPlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            return tellsEveryBlock || changed ? juce::makeOptional (position) : juce::nullopt;
        }

        PositionInfo position;
        bool tellsEveryBlock = true, changed = false;
    };

    for (const bool tellsEveryBlock : { true, false })
    {
        SCOPED_TRACE (tellsEveryBlock ? "told every block" : "told of changes only");
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        auto processor = std::make_unique<PluginProjectAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        ScriptedPlayHead playHead;
        playHead.tellsEveryBlock = tellsEveryBlock;
        processor->setPlayHead (&playHead);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        processor->generatorRateIndex = 1;
        processor->setStartOffset ({ 1, 0, 0, 0 });
        processor->setHostTimelineMode (true);

        auto& p = playHead.position;
        p.setIsPlaying (true);
        p.setBpm (120.0);
        p.setLoopPoints (juce::AudioPlayHead::LoopPoints { 8.0, 10.0 });
        juce::int64 time = 0;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        auto playBlock = [&] (bool locate) {
            playHead.changed = locate;

            if (locate)
            {
                p.setTimeInSamples (time);
                p.setPpqPosition ((double) time / (sampleRate / 2.0));
                p.setIsLooping (time >= 4 * (juce::int64) sampleRate);
            }
            else if (tellsEveryBlock)
            {
                p.setTimeInSamples (time);
                p.setPpqPosition ((double) time / (sampleRate / 2.0));
            }

            buffer.clear();
            processor->processBlock (buffer, midi);

            time += blockSize;

            if (p.getIsLooping() && time >= 5 * (juce::int64) sampleRate)
                time -= (juce::int64) sampleRate;
        };

        // The first block may find lazily made things of the framework's own.
        playBlock (true);

        {
            AllocationCounter counter;

            for (int b = 0; b < 4 * blocksPerSecond; ++b)
            {
                // A locate a second in, and into the loop two seconds in.
                const bool locate = b == blocksPerSecond || b == 2 * blocksPerSecond;

                if (b == blocksPerSecond)
                    time = 60 * (juce::int64) sampleRate;
                else if (b == 2 * blocksPerSecond)
                    time = 4 * (juce::int64) sampleRate;

                playBlock (locate);
            }

            EXPECT_EQ (counter.count(), 0);
        }

        EXPECT_GT (buffer.getMagnitude (0, 0, blockSize), 0.1f);
        EXPECT_EQ (processor->currentTimecode.load().hours, 1);
        EXPECT_EQ (processor->currentTimecode.load().minutes, 0);
        EXPECT_EQ (processor->currentTimecode.load().seconds, 4);
        processor->setPlayHead (nullptr);
    }
}

// MIDI Time Code from a MIDI input device, full frames (SysEx) and quarter frames, arriving on
// a thread of their own as a device's do: the audio thread decodes nothing and takes no lock
// for them, it only takes what the input's thread decoded.
TEST (AudioThreadAllocation, NoneWhileFollowingMidiTimeCodeFromAMidiInput)
{
    juce::PropertySet settings;
    const juce::Array<ZelStandalone::StandalonePluginHolder::ChannelCounts> stereo { ZelStandalone::StandalonePluginHolder::ChannelCounts { 2, 2 } };
    ZelStandalone::StandalonePluginHolder holder (&settings, {}, stereo);
    holder.getDeviceManager().closeAudioDevice();
    auto* processor = dynamic_cast<PluginProjectAudioProcessor*> (holder.getProcessor());
    ASSERT_NE (processor, nullptr);
    processor->setTimecodeSource (TimecodeSource::mtcInput);

    FakeDevice device (2, blockSize);
    holder.audioDeviceAboutToStart (&device);
    juce::AudioBuffer<float> inputs (2, blockSize), outputs (2, blockSize);
    inputs.clear();

    std::atomic<bool> sending { true };
    std::thread midiThread ([&] {
        const FrameRate pal { 25, false, false };
        const auto start = std::chrono::steady_clock::now();

        for (int piece = 0; sending; ++piece)
        {
            std::this_thread::sleep_until (start + piece * std::chrono::milliseconds (10));
            const auto label = TimecodeArithmetic::offset ({ 1, 0, 0, 0 }, (piece / 8) * 2, pal);
            const auto stamp = juce::Time::getMillisecondCounterHiRes() * 0.001;

            // A locate now and then, as a master sends after every jump.
            if (piece % 100 == 0)
            {
                const auto sysex = MtcSender::makeFullFrame (label, MtcRateCode::fps25);
                holder.handleIncomingMidiMessage (nullptr, juce::MidiMessage (sysex.data(), (int) sysex.size(), stamp));
            }

            const juce::uint8 bytes[] = { 0xf1, MtcSender::makeQuarterFrameData (piece % 8, label, MtcRateCode::fps25) };
            holder.handleIncomingMidiMessage (nullptr, juce::MidiMessage (bytes, 2, stamp));
        }
    });

    const auto blockPeriod = std::chrono::nanoseconds ((juce::int64) (blockSize * 1.0e9 / sampleRate));
    const auto origin = std::chrono::steady_clock::now();
    int block = 0;
    const auto play = [&] {
        std::this_thread::sleep_until (origin + block++ * blockPeriod);
        holder.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2, outputs.getArrayOfWritePointers(), 2, blockSize, {});
    };

    for (int b = 0; b < blocksPerSecond; ++b)
        play();

    {
        AllocationCounter counter;

        for (int b = 0; b < 2 * blocksPerSecond; ++b)
            play();

        EXPECT_EQ (counter.count(), 0);
    }

    sending = false;
    midiThread.join();
    holder.audioDeviceStopped();

    EXPECT_NE (processor->syncState.load(), (int) TimecodeClock::State::unlocked);
    EXPECT_EQ (processor->currentTimecode.load().hours, 1);
    EXPECT_GT (holder.getMtcDeviceReceiver().getNumMessages(), 200);
}
