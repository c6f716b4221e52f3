#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

//==============================================================================
/** One transition of a biphase signal. */
struct LtcEdge
{
    /** Stream position of the crossing of the signal's midline, in samples, interpolated
        between the two samples either side of it.
    */
    double position = 0.0;

    bool rising = false;

    /** The extreme of the half-wave this edge ends (signed, full scale 1). */
    float halfWavePeak = 0.0f;

    /** The midline the crossing was placed on: halfway between the last two half-waves' peaks. */
    float midline = 0.0f;

    /** From 10 % to 90 % of the swing, in samples; negative when the signal turned back
        before reaching 90 %. Under LtcEdgeDetector::directTransitionSamples it is taken from
        the samples' places on a band-limited (error-function) edge.
    */
    float transitionSamples = -1.0f;
};

//==============================================================================
/** Finds every transition of an LTC signal to a fraction of a sample.

    The midline sits halfway between the last positive and negative half-waves, so a DC
    offset or an asymmetric converter does not pull rising and falling edges apart. A
    transition counts only once the signal has passed the midline by a quarter of the last
    half-wave's swing, so noise riding on a plateau never makes one; the crossing itself is the
    last pass through the midline before that. The 10 % and 90 % levels are those of the swing
    between the half-wave just left and the last one of the other sign.

    It keeps no history of samples and allocates nothing: process() may be called from the
    audio thread with blocks of any size.
*/
class LtcEdgeDetector
{
public:
    explicit LtcEdgeDetector (double sampleRate);

    /** Forgets the signal; the next sample fed is at stream position `position`. */
    void reset (juce::int64 position = 0) noexcept;

    /** Calls `onEdge (const LtcEdge&)` for each transition completed in `samples`, oldest
        first. An edge is handed on once its 90 % level is reached (or the signal turns back),
        so it may come a block after the crossing.
    */
    template <typename EdgeHandler>
    void process (const float* samples, int numSamples, EdgeHandler&& onEdge) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (step (samples[i]))
            {
                onEdge (static_cast<const LtcEdge&> (ready));

                if (readyQueued)
                {
                    readyQueued = false;
                    onEdge (static_cast<const LtcEdge&> (queued));
                }
            }
        }
    }

    /** The position of the next sample to be fed. */
    juce::int64 getPosition() const noexcept { return position; }

    /** The quietest swing (full-scale peak) taken for a signal; anything below is silence. */
    static constexpr float quietestPeak = 0.002f; // -54 dBFS

    /** A transition measured as shorter than this many samples is taken from its shape instead. */
    static constexpr float directTransitionSamples = 3.0f;

private:
    /** Feeds one sample; true when `ready` holds an edge to hand on. Works one sample behind
        the input, so each crossing is placed on a cubic through the four samples around it.
    */
    bool step (float sample) noexcept;
    double crossing (float level) const noexcept;
    double edgeCrossing (float level, float from, float to) const noexcept;
    double linearCrossing (float level) const noexcept; // 10 % and 90 %: the edge is slow there
    bool finishWaiting (double ninetyPercent) noexcept;
    float modelledTransition (double middle, float from, float to) const noexcept;
    void startSilence() noexcept;

    double sampleRate;
    juce::int64 position = 0;
    juce::int64 silenceAfter = 0;

    float before = 0.0f, y0 = 0.0f, y1 = 0.0f, y2 = 0.0f; // samples at position - 4 .. - 1
    int state = 0;                                        // +1 high, -1 low, 0 not yet known
    float positivePeak = quietestPeak, negativePeak = -quietestPeak;
    float halfWaveExtreme = 0.0f;
    juce::int64 lastEdgeSample = 0;

    double lastUpCrossing = 0.0, lastDownCrossing = 0.0;
    double lastUpTenPercent = 0.0, lastDownTenPercent = 0.0;

    bool waiting = false;
    LtcEdge waitingEdge;
    double waitingStart = 0.0;
    float waitingTarget = 0.0f;
    float modelTransition = -1.0f;
    LtcEdge ready;
    bool readyQueued = false; // a second edge made ready by the same sample
    LtcEdge queued;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcEdgeDetector)
};
