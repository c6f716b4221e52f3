#pragma once

#include "LtcLevel.h"
#include "engine/timecode/Timecode.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

//==============================================================================
/** Drives libltc's encoder and plays its samples out on channels 0 and 1, centred on zero at
    the level set (LtcLevel's conversion, the file tool's too).

    start() and stop() run on the message thread while the audio thread may be inside
    process(). An encoder is built completely before it is published through an atomic pointer;
    the audio thread announces the one it is using in a second atomic (a hazard pointer), so
    the message thread frees an encoder only once the audio thread can no longer reach it. The
    audio thread neither allocates, frees nor waits.
*/
class LtcGenerator
{
public:
    LtcGenerator();
    ~LtcGenerator();

    //==============================================================================
    /** Message thread. Builds an encoder at the given sample rate and rate index and starts it
        from `startTime`. Returns false (and leaves generation as it was) when the encoder
        cannot be made, e.g. for a sample rate below 1.
    */
    bool start (double sampleRate, int generatorRateIndex, const Timecode& startTime);

    /** Message thread. Stops generation; the encoder is freed as soon as no block uses it. */
    void stop();

    /** Called while no block is being processed. When generation runs at another sample rate,
        starts a new encoder at `sampleRate` with the same frame rate. A frame cut off part-way
        is finished at the new rate from the same point of the frame, at the same level, so the
        stripe carries it whole; otherwise the new encoder starts with the next frame. Returns
        true when it replaced the encoder.
    */
    bool followSampleRate (double sampleRate);

    /** Message thread. Frees encoders of earlier runs that the audio thread has let go;
        returns whether there were any.
    */
    bool releaseRetiredEncoders();

    /** Any thread. The peak level in dBFS, limited to LtcLevel's range (a value that is no
        number is the default); from the next block, whose first step is then at most the old
        peak plus the new.
    */
    void setLevelDbfs (double levelDbfs) noexcept;
    double getLevelDbfs() const noexcept { return levelDbfs.load (std::memory_order_relaxed); }

    bool isRunning() const noexcept { return published.load() != nullptr; }

    //==============================================================================
    /** Audio thread. While running, clears every channel and writes LTC into channels 0 and 1
        (those that exist); returns true. Otherwise leaves the buffer alone and returns false.
    */
    bool process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    //==============================================================================
    struct Run
    {
        ~Run();

        LTCEncoder* encoder = nullptr;
        double sampleRate = 0.0;
        int rateIndex = 0;
        ltcsnd_sample_t* ltcBuffer = nullptr;
        int ltcSamplesLeft = 0;
        int ltcReadIndex = 0;
        SMPTETimecode playing {}; // the frame ltcBuffer holds
        float frameDc = 0.0f;     // LtcLevel::frameDc() of ltcBuffer
        bool inverted = false;    // turns the encoder's levels upside down
    };

    static std::unique_ptr<Run> makeRun (double sampleRate, int generatorRateIndex, const Timecode& startTime);
    void publish (std::unique_ptr<Run>);
    static void encodeNextFrame (Run&) noexcept;
    Run* acquireRun() noexcept;

    std::atomic<double> levelDbfs { LtcLevel::defaultDbfs() };
    LtcLevel level; // audio thread: the conversion for the level last seen
    std::atomic<Run*> published { nullptr };
    std::atomic<Run*> inUse { nullptr };
    std::vector<std::unique_ptr<Run>> runs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcGenerator)
};
