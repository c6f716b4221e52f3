#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <ltc.h>

#include <array>
#include <atomic>

//==============================================================================
/** Feeds input channels 0 and 1, summed, to libltc's decoder and takes decoded frames.

    libltc's decoder can lock out after noise and then ignore clean timecode for many seconds.
    So when it has produced no frame for `relockSeconds` of input, the reader swaps it for a
    fresh one with the same settings. Fresh decoders are made ahead of time off the audio
    thread and passed in through a lock-free FIFO; retired ones go back through another FIFO
    to be freed off the audio thread. prepare() stocks `numSpareDecoders`, so a processor whose
    message loop never runs still relocks that many times.
*/
class LtcReader
{
public:
    LtcReader();
    ~LtcReader();

    //==============================================================================
    /** Called while no block is being processed: makes a decoder for `sampleRate` (samples per
        frame counted at 25 fps) with a queue of `maximumExpectedSamplesPerBlock` frames (at
        least 1), stocks the spares and sizes the mix buffer.
    */
    void prepare (double sampleRate, int maximumExpectedSamplesPerBlock);

    /** False until prepare() has made a decoder (or when making it failed). */
    bool isReady() const noexcept { return decoder != nullptr; }

    /** Off the audio thread (a message-thread timer): frees retired decoders and makes spares. */
    void releaseAndReplenish();

    //==============================================================================
    /** Audio thread. Sums channels 0 and 1 (a missing channel counts as silence), subtracts
        `mixCentre`, limits the result to [-1, 1], feeds it to the decoder and takes at most
        one decoded frame into `frame`. Returns true when a frame was taken.
    */
    bool process (const juce::AudioBuffer<float>& buffer, float mixCentre,
                  juce::int64 position, LTCFrameExt& frame) noexcept;

    //==============================================================================
    int getSamplesPerFrame() const noexcept { return samplesPerFrame; }
    int getQueueLength() const noexcept { return queueLength; }

    /** How often a locked-out decoder has been swapped for a fresh one. */
    int getNumReplacements() const noexcept { return numReplacements.load (std::memory_order_relaxed); }

    static constexpr int numSpareDecoders = 8;
    static constexpr double relockSeconds = 0.2;

private:
    //==============================================================================
    void replaceDecoder() noexcept;
    void freeRetiredDecoders();
    void freeSpareDecoders();
    void stockSpareDecoders();

    LTCDecoder* decoder = nullptr;
    juce::HeapBlock<float> mix;
    int mixCapacity = 0;

    int samplesPerFrame = 0;
    int queueLength = 0;
    bool canMakeDecoders = false;
    juce::int64 samplesWithoutFrame = 0;
    juce::int64 relockSamples = 0;
    std::atomic<int> numReplacements { 0 };

    // Spares plus retired never exceed numSpareDecoders, so neither FIFO can overflow.
    static constexpr int fifoSize = numSpareDecoders + 1;
    std::array<LTCDecoder*, fifoSize> spares {};
    juce::AbstractFifo spareFifo { fifoSize };
    std::array<LTCDecoder*, fifoSize> retired {};
    juce::AbstractFifo retiredFifo { fifoSize };

    // Serialises prepare() and the housekeeping timer; the audio thread never takes it.
    juce::CriticalSection housekeepingLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcReader)
};
