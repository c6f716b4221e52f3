#pragma once

#include "engine/timecode/FrameContinuity.h"
#include "engine/timecode/FrameEdgeList.h"
#include "engine/ltc/HostTimelineGenerator.h"
#include "engine/ltc/LtcChaser.h"
#include "engine/ltc/LtcGenerator.h"
#include "engine/ltc/LtcReader.h"
#include "engine/mtc/MtcSender.h"
#include "engine/routing/OutputFrameEdges.h"
#include "engine/routing/OutputLtc.h"
#include "engine/routing/OutputMtc.h"
#include "engine/routing/SourceSelector.h"
#include "engine/timecode/RateDetector.h"
#include "engine/settings/SyncSettings.h"
#include "engine/clock/TimecodeClock.h"
#include "engine/analysis/AnalysisTap.h"

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <limits>
#include <memory>

//==============================================================================
/** The audio processor: generates LTC on outputs 0 and 1, reads LTC from inputs 0 and 1 and
    sends what it reads as MIDI Time Code; or, chasing the source, regenerates on the outputs
    the LTC the clock follows.

    What is read drives a timecode clock, and the display and the MIDI Time Code follow the
    clock: they count on through short dropouts and never move for a frame that nothing
    confirms.

    The editor writes `sendFullFrame` and `generatorRateIndex`, calls setGenerating() and the
    sync setters, and reads `currentTimecode`, `detectedFps`, `mtcRateCode`, `ratePulledDown`,
    `syncState` and `lastFrame.volume`. All of these are atomic; the audio thread takes no
    lock, allocates nothing and never waits.
*/
class PluginProjectAudioProcessor : public juce::AudioProcessor,
                                    public juce::ActionBroadcaster,
                                    public juce::AudioProcessorParameter::Listener
{
public:
    PluginProjectAudioProcessor();
    ~PluginProjectAudioProcessor() override;

    //==============================================================================
    /** Starts LTC from the given timecode at the rate of `generatorRateIndex`, or stops it.
        Chasing the source (getGenerateMode()), the timecode is not used: starting arms the
        output, which then plays LTC wherever the clock runs. Starting needs a sample rate of
        1 Hz or more; otherwise generation stays off.
    */
    void setGenerating (bool shouldGenerate, int hours, int minutes, int seconds, int frames);

    //==============================================================================
    /** True inside a plug-in host (not in our own program, nor in a test that builds the
        processor by itself). Only a plug-in follows a host's timeline and keeps its settings
        in the host's session.
    */
    bool runsAsPlugIn() const noexcept;

    /** Plug-in only: LTC laid on the host's timeline while its transport plays, at the
        timeline's position plus the start offset, in place of the start-offset generator.
        Kept in the instance's state. From the next block.
    */
    void setHostTimelineMode (bool shouldFollowHost) noexcept { hostTimelineMode.store (shouldFollowHost, std::memory_order_relaxed); }
    bool isHostTimelineMode() const noexcept { return hostTimelineMode.load (std::memory_order_relaxed); }

    /** The start offset as the instance keeps it: the timecode at the host timeline's zero,
        and what the start field shows when the editor opens. Any thread; from the next block.
    */
    void setStartOffset (const Timecode& newOffset) noexcept { hostTimeline.setStartOffset (newOffset); }
    Timecode getStartOffset() const noexcept { return hostTimeline.getStartOffset(); }

    //==============================================================================
    /** The signal level of the last decoded frame in dBFS; the rest of the frame's record
        belongs to the audio thread.
    */
    struct LastFrame
    {
        LTCFrameExt frame {};
        std::atomic<double> volume { -72.0 };
    };

    /** MIDI Time Code type: false sends quarter-frame pieces, true full-frame messages. */
    std::atomic<bool> sendFullFrame { false };

    /** LTC is being generated, or armed to chase the source. */
    std::atomic<bool> generating { false };

    LastFrame lastFrame;

    /** 0 = 24, 1 = 25, 2 = 30 drop-frame, 3 = 30 frames per second. */
    std::atomic<int> mtcRateCode { 0 };

    /** Frames per second of the incoming signal as a count (24, 25 or 30), 0 until known. */
    std::atomic<int> detectedFps { 0 };

    /** The incoming frames run 1000/1001 slower than `detectedFps`: 23.976 or 29.97. */
    std::atomic<bool> ratePulledDown { false };

    /** The timecode clock's state, a TimecodeClock::State. */
    std::atomic<int> syncState { (int) TimecodeClock::State::unlocked };

    /** Index into the generator's rate table (combo item identifier - 1); used at the next start. */
    std::atomic<int> generatorRateIndex { 0 };

    /** The timecode to show, offset included: the last frame read while locked, the clock's
        count while it freewheels.
    */
    AtomicTimecode currentTimecode;

    /** The detected rate as one value, from the read-outs above. */
    FrameRate getDetectedRate() const noexcept;

    /** Called on the audio thread for every decoded frame the processor takes (not one it
        drops as damaged or holds back), oldest first, once the read-outs above have taken
        that frame in. Set it only while no audio runs; the app leaves it empty. A tool that runs the
        processor over a file sees every frame of a long block through it.
    */
    std::function<void()> onFrameDecoded;

    /** The timecode of the frame taken last, offset included; for onFrameDecoded, on the audio
        thread. Unlike currentTimecode it shows a frame that the clock does not follow yet.
    */
    const Timecode& getLastTakenTimecode() const noexcept { return lastTakenTimecode; }

    //==============================================================================
    /** How often the reader has swapped a locked-out decoder for a fresh one. */
    int getNumDecoderReplacements() const noexcept { return reader.getNumReplacements(); }

    /** The decoder's samples per frame and queue length, as prepareToPlay() set them. */
    int getDecoderSamplesPerFrame() const noexcept { return reader.getSamplesPerFrame(); }
    int getDecoderQueueLength() const noexcept { return reader.getQueueLength(); }

    /** Frees what the audio thread has let go of and makes fresh decoders; never call it from
        the audio thread. A message-thread timer calls it while a message loop runs; whoever
        drives processBlock() without one (a file run) calls it between blocks, or the reader
        runs out of fresh decoders after a few relocks. Returns whether there was anything to
        free or make.
    */
    bool releaseRetiredResources();

    //==============================================================================
    /** How long the clock counts on when frames stop, 0 to 10 s; from the next block. */
    void setFreewheelSeconds (double seconds) noexcept;
    double getFreewheelSeconds() const noexcept { return freewheelSeconds.load (std::memory_order_relaxed); }

    /** Added to what is shown and sent; from the next block. */
    void setOffset (const SyncOffset&) noexcept;
    SyncOffset getOffset() const noexcept { return SyncOffset::unpack (offset.load (std::memory_order_relaxed)); }

    /** Added to the time each MIDI Time Code message leaves, for a MIDI interface's own
        delay: -100 to 100 ms, a value beyond is taken at the limit and one that is not a
        number as 0.
    */
    void setMidiLatencyMs (double milliseconds) noexcept;
    double getMidiLatencyMs() const noexcept { return midiLatencyMs.load (std::memory_order_relaxed); }

    /** The generated LTC's peak level, -30 to 0 dBFS; a value beyond is taken at the limit and
        one that is not a number as the default. From the next block.
    */
    void setLtcLevelDbfs (double levelDbfs) noexcept { generator.setLevelDbfs (levelDbfs); }
    double getLtcLevelDbfs() const noexcept { return generator.getLevelDbfs(); }

    /** Whether the MIDI Time Code user bits message goes out when the user bits change and
        after each lock.
    */
    void setSendUserBits (bool shouldSend) noexcept;
    bool getSendUserBits() const noexcept { return sendUserBits.load (std::memory_order_relaxed); }

    /** How long after a block is processed its MIDI reaches the receiver, less how long ago the
        block's input was at the input connector (reading) or plus how long until its output
        leaves the output connector (generating), in samples. The host knows its devices and
        sets this; the MIDI Time Code is then stamped that far ahead, so that each message
        leaves with the tape's frame edge. From the next block.
    */
    void setMidiLead (int readingSamples, int generatingSamples) noexcept;
    int getMidiLead (bool whileGenerating) const noexcept;

    /** Art-Net TimeCode out and in, for the host shell that owns the sockets; message thread.
        Setting them stores them and calls onArtNetSettingsChanged when they changed.
    */
    void setArtNetSettings (const ArtNetSettings&);
    const ArtNetSettings& getArtNetSettings() const noexcept { return artNetSettings; }
    std::function<void()> onArtNetSettingsChanged;

    /** OSC out and OSC control in; message thread. Setting them stores them; the standalone
        program's OSC link looks at them and follows.
    */
    void setOscSettings (const OscSettings&);
    const OscSettings& getOscSettings() const noexcept { return oscSettings; }

    /** NTP's shared-memory unit (0 to 3) the LTC read is offered on as a reference clock, or
        -1 for none; stored like the other sync settings. The host shell owns the segment.
    */
    void setNtpShmUnit (int unit);
    int getNtpShmUnit() const noexcept { return ntpShmUnit.load (std::memory_order_relaxed); }

    /** What drives the clock: a list of one; stored like the other sync settings. */
    void setTimecodeSource (TimecodeSource) noexcept;
    /** The first of the sources listed. */
    TimecodeSource getTimecodeSource() const noexcept { return getTimecodeSources().first(); }

    /** The sources the clock may follow, highest first, each decoded all the time; an empty
        list is taken as the LTC input alone. From the next block.
    */
    void setTimecodeSources (const TimecodeSourceList&) noexcept;
    TimecodeSourceList getTimecodeSources() const noexcept { return TimecodeSourceList::unpack (timecodeSources.load (std::memory_order_relaxed)); }
    bool listsSource (TimecodeSource s) const noexcept { return getTimecodeSources().contains (s); }

    /** How long a live source may be silent before the next one is followed (0.1 to 10 s), and
        how long a higher one must stay live before it is followed again (0 to 60 s); a value
        beyond is taken at the limit, one that is not a number as the default.
    */
    void setFailoverSeconds (double) noexcept;
    double getFailoverSeconds() const noexcept { return failoverSeconds.load (std::memory_order_relaxed); }
    void setFailbackSeconds (double) noexcept;
    double getFailbackSeconds() const noexcept { return failbackSeconds.load (std::memory_order_relaxed); }

    /** A source's state and counts as the audio thread last left them; any thread. */
    SourceSelector::State getSourceState (TimecodeSource s) const noexcept
    {
        return (SourceSelector::State) sourceSelector.input (s).state.load (std::memory_order_relaxed);
    }
    const TimecodeInput& getSourceInput (TimecodeSource s) const noexcept { return sourceSelector.input (s); }

    /** One line a source that has seen frames: taken, dropped, times followed. */
    juce::String describeSourceCounters() const;

    /** The time-of-day source's settings, stored like the others (message thread; any reads);
        and, audio thread between blocks, the date its frames carry in the MIDI Time Code user
        bits and the LTC chasing them (nothing: zero).
    */
    void setTimeOfDaySettings (const TimeOfDaySettings&);
    TimeOfDaySettings getTimeOfDaySettings() const noexcept { return TimeOfDaySettings::unpack (timeOfDayPacked.load (std::memory_order_relaxed)); }
    void setTimeOfDayDate (const std::optional<TimeOfDay::CalendarDate>&) noexcept;

    /** What GENERATE starts; stored like the other sync settings, taken at the next start. */
    void setGenerateMode (GenerateMode) noexcept;
    GenerateMode getGenerateMode() const noexcept { return generateMode.load (std::memory_order_relaxed); }

    /** Chasing, how far ahead of the clock's stream the LTC is written, in samples: the time
        from a sample at the input connector to the one written in its place leaving the
        output connector (the device's latencies, and its buffering where the driver does not
        count it), so that a frame edge leaves as the source's edge arrives. The host knows
        its devices and sets this; from the next block.
    */
    void setChaseLead (int samples) noexcept { chaseLead.store (samples, std::memory_order_relaxed); }
    int getChaseLead() const noexcept { return chaseLead.load (std::memory_order_relaxed); }

    /** The outputs carry the LTC the reader reads back, rather than what came in: generating
        from the start offset.
    */
    bool readsOwnOutput() const noexcept { return generator.isRunning(); }

    /** Audio thread, between blocks: a frame from another source than the LTC input (Art-Net
        TimeCode, MIDI Time Code), which starts `offsetSamples` samples after the start of the
        next block (negative: before it), as its arrival time maps onto the audio stream; a
        frame the tape runs backwards into starts where it enters it. The rate code is MIDI
        Time Code's (Art-Net's type is the same). Each frame of a listed source is taken once
        the stream reaches its start: it counts for that source's liveness, and goes into the
        clock as a frame read from LTC does while `from` is the source followed; a frame of a
        source not listed is dropped. False when the queue is full or the frame no
        timecode.
    */
    bool takeExternalFrame (TimecodeSource from, const Timecode&, int rateCode, juce::int64 offsetSamples,
                            bool backwards = false) noexcept;

    /** Audio thread, after processBlock(): the edges crossed at Art-Net's and OSC's routes (while
        Art-Net sends, while OSC sends or listens) and at the clock's own (while an NTP unit is set). */
    const FrameEdgeList& getFrameEdges() const noexcept { return frameEdges; }
    const FrameEdgeList& getOscFrameEdges() const noexcept { return oscFrameEdges; }
    const FrameEdgeList& getClockFrameEdges() const noexcept { return clockFrameEdges; }

    /** The live measurement of the LTC input, for a page that shows it. */
    AnalysisTap& getAnalysisTap() noexcept { return analysisTap; }

    /** Each output's own offset (in its frames, added after the one that moves everything) and
        rate; any thread, from the next block. The jam-sync LTC keeps the rate read.
    */
    void setOutputRoute (OutputId, const OutputRoute&) noexcept;
    OutputRoute getOutputRoute (OutputId) const noexcept;
    void setOutputSettings (const OutputSettings&) noexcept;
    OutputSettings getOutputSettings() const noexcept;

    /** Writes the sync settings above to the global settings file (message thread). */
    void saveSyncSettings();

    /** The folder of the global settings file, ending with a separator. */
    const juce::String& getGlobalsFolder() const noexcept { return globalsFolder; }

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

private:
    //==============================================================================
    /** Writes the block's LTC from the host's timeline or from the start-offset generator;
        true when there was any.
    */
    bool generateBlock (juce::AudioBuffer<float>&) noexcept;

    /** Takes a frame that passed the digit and continuity checks into the rate and the clock. */
    void takeFrame (const Timecode&, juce::int64 startSample) noexcept;
    void publishReadOuts() noexcept;

    /** Audio thread, once the clock has taken the block: every output, then the chase. */
    void writeOutputs (juce::AudioBuffer<float>&, juce::MidiBuffer&, juce::int64 blockStart, bool generatedThisBlock,
                       bool followsLtc) noexcept;
    void takeExternalFramesUpTo (juce::int64 end) noexcept;

    /** The list and the times the message thread set, for this block. */
    void prepareSources() noexcept;
    // While the clock follows the time of day: its user bits; null for another source.
    void applyTimeOfDayUserBits (MtcSender::BlockInput&) noexcept;
    const LTCFrame* timeOfDayChaseSource() const noexcept;

    /** A frame the LTC reader decoded; whether its own continuity took it. */
    bool takeLtcFrame (const LTCFrameExt&) noexcept;

    /** The block's offset in frames at the clock's counting rate, worked out again only when
        the offset or the rate changes: the conversion divides several times, and nearly every
        block has the offset and rate of the last.
    */
    juce::int64 offsetFrames() noexcept;

    /** Opens the global settings file and takes the sync settings from it; constructor only. */
    void loadSyncSettings();

    /** Frees what the audio thread has let go of and makes fresh decoders, on the message thread. */
    struct Housekeeper : private juce::Timer
    {
        explicit Housekeeper (PluginProjectAudioProcessor&);
        ~Housekeeper() override;
        void timerCallback() override;
        static constexpr int busyIntervalMs = 100, idleIntervalMs = 1000;
        PluginProjectAudioProcessor& owner;
    };

    //==============================================================================
    SourceSelector sourceSelector; // audio thread, but the counts and states
    juce::uint32 selectorSourcesPacked = 0;
    bool clockOnLtc = false; // the frame the clock took last came from the LTC reader
    RateDetector rateDetector;
    TimecodeClock clock;
    SyncOffset blockOffset;
    juce::int64 blockOffsetPacked = 0;
    struct OffsetInFrames
    {
        juce::int64 packed = 0;
        FrameRate rate;
        bool rateKnown = false;
        juce::int64 frames = 0;
    } offsetInFrames;
    struct PublishedFrame
    {
        bool valid = false;
        juce::int64 frame = 0, offsetFrames = 0;
        FrameRate rate;
    } publishedFrame;
    Timecode lastTakenTimecode;
    std::atomic<double> freewheelSeconds { SyncSettings::defaultFreewheelSeconds };
    std::atomic<juce::int64> offset { 0 };
    std::atomic<double> midiLatencyMs { SyncSettings::defaultMidiLatencyMs };
    std::atomic<bool> sendUserBits { SyncSettings::defaultSendUserBits };
    std::atomic<int> midiLeadReading { 0 }, midiLeadGenerating { 0 };
    std::atomic<juce::uint32> timecodeSources { TimecodeSourceList::of (TimecodeSource::ltcInput).pack() };
    std::atomic<double> failoverSeconds { SyncSettings::defaultFailoverSeconds };
    std::atomic<double> failbackSeconds { SyncSettings::defaultFailbackSeconds };
    std::atomic<GenerateMode> generateMode { GenerateMode::startOffset };
    std::atomic<bool> chaseArmed { false };
    std::atomic<int> chaseLead { 0 };
    ArtNetSettings artNetSettings; // message thread
    std::atomic<juce::uint64> timeOfDayPacked { TimeOfDaySettings().pack() };
    LTCFrame timeOfDayLtc {}; // audio thread: the date's user bits and flags, or zero
    OscSettings oscSettings;  // message thread
    std::atomic<int> ntpShmUnit { SyncSettings::ntpShmOff };
    FrameEdgeList frameEdges, oscFrameEdges, clockFrameEdges; // audio thread

    struct ExternalFrame
    {
        Timecode timecode;
        int rateCode = 0;
        juce::int64 start = 0; // in the stream of samples read
        TimecodeSource from = TimecodeSource::artNetInput;
        bool backwards = false;
    };
    std::array<ExternalFrame, 64> externalFrames {}; // audio thread: a ring, oldest at externalHead
    int externalHead = 0, externalCount = 0;
    juce::uint32 lastUserBits = 0;
    int lastUserBitFlags = 0;
    bool userBitsKnown = false;
    juce::int64 samplesRead = 0; // input samples fed to the reader so far
    static constexpr juce::int64 noFrameTaken = std::numeric_limits<juce::int64>::min();
    juce::int64 lastTakenStart = noFrameTaken; // libltc may place a first frame before sample 0
    LtcGenerator generator;
    LtcChaser chaser; // audio thread, once prepared
    bool chaserReady = false;
    HostTimelineGenerator hostTimeline;
    std::atomic<bool> hostTimelineMode { false };
    LtcReader reader;
    MtcOutput mtcOutput;
    FrameEdgeOutput artNetOutput { frameEdges }, oscOutput { oscFrameEdges }, clockEdgeOutput { clockFrameEdges };
    std::array<TimecodeOutput*, 4> outputs { &mtcOutput, &artNetOutput, &oscOutput, &clockEdgeOutput };
    LtcOutput ltcOutput { chaser }; // drives the chaser at its own rate and offset
    AnalysisTap analysisTap;

    juce::String globalsFolder;
    std::unique_ptr<juce::PropertiesFile> globals;
    std::unique_ptr<Housekeeper> housekeeper;

    size_t midiBytesPerBlock = 256;
    juce::MidiBuffer midiReserve;
    bool midiReserveReady = false;
    const juce::MidiBuffer* midiBufferGivenRoom = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessor)
};

/** The framework's factory: a new processor for the host to own. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
