#pragma once

#include "engine/ltc/LtcInputMix.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <ltc.h>

#include <array>
#include <type_traits>
#include <atomic>

//==============================================================================
/** Feeds input channels 0 and 1, summed, to libltc's decoder and hands on every frame it
    decodes.

    libltc's decoder can lock out after noise and then ignore clean timecode for many seconds.
    So when it has produced no frame for a while although the input carries a signal, the
    reader starts a fresh decoder beside it and feeds both. The first of the two to decode a
    frame wins: if the old one does, the fresh one is dropped; if the fresh one does, it takes
    over. A decoder that is still following slow timecode is therefore never cut off half-way
    through a frame, and silence never costs a decoder.

    Fresh decoders are made ahead of time off the audio thread and passed in through a
    lock-free FIFO; retired ones go back through another FIFO to be freed off the audio
    thread. prepare() stocks `numSpareDecoders`, so a processor whose message loop never runs
    still relocks that many times.
*/
class LtcReader
{
public:
    LtcReader();
    ~LtcReader();

    //==============================================================================
    /** Called while no block is being processed: makes a decoder for `sampleRate` (samples per
        frame counted at 25 fps) with a queue that holds a block's worth of frames at the
        fastest speed read, plus a margin; stocks the spares and sizes the mix buffer.
    */
    void prepare (double sampleRate, int maximumExpectedSamplesPerBlock);

    /** False until prepare() has made a decoder (or when making it failed). */
    bool isReady() const noexcept { return decoder != nullptr; }

    /** Off the audio thread (a message-thread timer): frees retired decoders and makes spares.
        Returns whether there was anything to free or make.
    */
    bool releaseAndReplenish();

    //==============================================================================
    /** Audio thread. Sums channels 0 and 1 (a missing channel counts as silence), limits the
        result to [-1, 1], feeds it to the decoder and calls
        `onFrame (const LTCFrameExt&)` for every frame decoded in this block, oldest first; a
        handler that returns false rejects the frame, and a rejected frame does not count as
        one for the relock.
        With `silenceAfterReading` every channel of the buffer is left silent, channels 0 and 1
        cleared as they are read. `position` is the stream position of the block's first
        sample; each frame's `off_start` and `off_end` count from it. Returns how many frames
        were handed on and not rejected.
    */
    template <typename FrameHandler>
    int process (juce::AudioBuffer<float>& buffer, juce::int64 position,
                 bool silenceAfterReading, FrameHandler&& onFrame) noexcept
    {
        if (decoder == nullptr)
        {
            if (silenceAfterReading)
                buffer.clear();

            return 0;
        }

        const bool hasSignal = feed (buffer, position, silenceAfterReading);
        int taken = drain (decoder, onFrame);

        if (candidate != nullptr)
        {
            // Both decoders follow the same signal; only one of them may speak for a block.
            if (taken == 0)
            {
                taken = drain (candidate, onFrame);

                if (taken > 0)
                    promoteCandidate();
            }
            else
            {
                dropCandidate();
            }
        }

        finishBlock (taken, buffer.getNumSamples(), hasSignal);
        return taken;
    }

    //==============================================================================
    int getSamplesPerFrame() const noexcept { return samplesPerFrame; }
    int getQueueLength() const noexcept { return queueLength; }

    /** How many fresh decoders have been taken into use to relock. */
    int getNumReplacements() const noexcept { return numReplacements.load (std::memory_order_relaxed); }

    static constexpr int numSpareDecoders = 8;

    /** The queue holds a block's frames at this many times 30 frames per second... */
    static constexpr double fastestSpeedRead = 12.0;

    /** ...and this many more. */
    static constexpr int queueMargin = 4;

    /** A fresh decoder is tried once no frame has come for this long... */
    static constexpr double relockSeconds = 0.2;

    /** ...or for twice the last spacing between frames, when that spacing is no longer than
        this: slowly shuttled timecode gets time for its long frames.
    */
    static constexpr double longestFollowedSpacingSeconds = 0.4;

private:
    //==============================================================================
    /** Mixes, converts to libltc's 8-bit samples and writes them to the decoders. Returns
        whether the block swings across the decoder's centre at all.
    */
    bool feed (juce::AudioBuffer<float>& buffer, juce::int64 position, bool silenceAfterReading) noexcept;

    template <typename FrameHandler>
    static int drain (LTCDecoder* d, FrameHandler& onFrame) noexcept
    {
        LTCFrameExt frame;
        int count = 0;

        while (ltc_decoder_read (d, &frame) > 0)
        {
            const auto& decoded = static_cast<const LTCFrameExt&> (frame);

            if constexpr (std::is_same_v<decltype (onFrame (decoded)), bool>)
            {
                // Noise that a decoder turns into frames nobody takes is no sign of a lock.
                if (onFrame (decoded))
                    ++count;
            }
            else
            {
                onFrame (decoded);
                ++count;
            }
        }

        return count;
    }

    void finishBlock (int framesTaken, int numSamples, bool hasSignal) noexcept;
    void startCandidate() noexcept;
    void refreshCandidate() noexcept;
    void promoteCandidate() noexcept;
    void dropCandidate() noexcept;
    void restartAfterSilence() noexcept;
    LTCDecoder* takeSpare() noexcept;
    bool retire (LTCDecoder*) noexcept;

    int freeRetiredDecoders();
    void freeSpareDecoders();
    int stockSpareDecoders();

    LTCDecoder* decoder = nullptr;
    LTCDecoder* candidate = nullptr;
    juce::HeapBlock<ltcsnd_sample_t> mix;
    int mixCapacity = 0;
    LtcInputMix::Path mixPath = LtcInputMix::Path::scalar;

    int samplesPerFrame = 0;
    int queueLength = 0;
    bool canMakeDecoders = false;
    juce::int64 samplesWithoutFrame = 0;
    juce::int64 candidateAge = 0;
    juce::int64 silentSamples = 0;
    juce::int64 relockSamples = 0;
    juce::int64 relockAfter = 0;
    juce::int64 longestFollowedSpacing = 0;
    bool spacingKnown = false;
    std::atomic<int> numReplacements { 0 };

    // The message thread stocks spares only up to numSpareDecoders minus the retired ones, so
    // neither FIFO can fill up; the audio thread still checks before every write.
    static constexpr int spareFifoSize = numSpareDecoders + 1;
    static constexpr int retiredFifoSize = 2 * numSpareDecoders + 5;
    std::array<LTCDecoder*, spareFifoSize> spares {};
    juce::AbstractFifo spareFifo { spareFifoSize };
    std::array<LTCDecoder*, retiredFifoSize> retired {};
    juce::AbstractFifo retiredFifo { retiredFifoSize };

    // Serialises prepare() and the housekeeping timer; the audio thread never takes it.
    juce::CriticalSection housekeepingLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcReader)
};
