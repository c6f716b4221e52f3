#pragma once

#include "LtcAnalysis.h"
#include "LtcEdgeDetector.h"

#include <deque>

//==============================================================================
/** Measures an LTC signal from its edges: decodes the biphase cells itself (libltc tells where
    frames are, not where each transition is), places every frame's first edge and every
    transition against a line fitted through the frame edges, and collects level, rise
    times, flags, user bits and errors.

    Feed it samples (addSamples(), which runs its own LtcEdgeDetector) or edges found
    elsewhere (addEdge(), e.g. handed over from the audio thread). It is not for the audio
    thread: it allocates as frames come. analyse() may be called at any time and measures the
    frames held; forgetBefore() drops what came before a sample, so a live view keeps a rolling
    window (keep calling forgetBefore (now - 10 s)); reset() drops everything.
*/
class LtcSignalAnalyser
{
public:
    explicit LtcSignalAnalyser (double sampleRate);

    void reset (juce::int64 position = 0);

    void addSamples (const float* samples, int numSamples);
    void addEdge (const LtcEdge&);

    void forgetBefore (juce::int64 sample);

    LtcAnalysis analyse() const;

    double getSampleRate() const noexcept { return sampleRate; }

    /** The midline and levels settle over the first edges of a signal: a frame that starts
        among them is read, but not timed.
    */
    static constexpr int settlingEdges = 8;

    /** A gap between edges longer than this many bit periods is a dropout. */
    static constexpr double dropoutBits = 4.0;

private:
    /** Level and shape figures of the edges since the last frame. */
    struct EdgeSums
    {
        double positive = 0.0, negative = 0.0;
        int positiveCount = 0, negativeCount = 0;
        float highest = 0.0f, lowest = 0.0f;
        double rise = 0.0, fall = 0.0;
        int riseCount = 0, fallCount = 0;
        double positiveRatio = 0.0, negativeRatio = 0.0; // half-waves against their ideal length
        int positiveRatioCount = 0, negativeRatioCount = 0;
    };

    struct FrameRecord
    {
        double edge = 0.0;         // first edge
        juce::int64 index = 0;     // frames counted from the first, missing ones included
        double placedPeriod = 0.0; // the frame period its transitions were placed with
        // Transitions u samples after the edge at h half-cells, for the exact fit later.
        double n = 0.0, sumU = 0.0, sumUU = 0.0, sumUH = 0.0, sumH = 0.0, sumHH = 0.0;
        double maxU = 0.0, minU = 0.0; // u less its place at placedPeriod
        bool extremesSettled = false;  // placedPeriod measured over enough frames for them
        EdgeSums levels;
        bool risingStart = false;
        bool goodParity = true;
        bool reverse = false;
        bool flags[5] {}; // drop-frame, colour frame, BGF0, BGF1, BGF2
        Timecode timecode;
    };

    struct Cell
    {
        double start = 0.0;
        double middle = -1.0; // the mid-cell transition of a one
        bool value = false;
        bool broken = false;
        bool risingStart = false;
        int ordinal = 0; // of its first edge since the signal (re)started
    };

    void addCell (const Cell&);
    void startCell (const LtcEdge&);
    void frameComplete (bool reverse);
    void checkContinuity (const FrameRecord&);
    void noteDropout (double where);
    void addError (LtcSignalError::Kind, double sample, bool fromFrameEdge);
    Timecode predictedTimecode (double sample, bool fromFrameEdge, bool& known) const;
    FrameRate rateSoFar() const noexcept;
    double framePeriodSoFar() const noexcept;

    double sampleRate;
    LtcEdgeDetector detector;

    // Biphase decoding
    bool haveLastEdge = false;
    LtcEdge lastEdge;
    double bitPeriod = 0.0;
    Cell building;
    std::deque<Cell> cells; // the last 96 at most
    int cellsSinceSync = 0;
    bool inDropout = false;
    int edgesSinceStart = 0;
    bool syncExpected = false; // a sync word is overdue only once one has come since the last dropout
    EdgeSums sums;

    // Frames
    double framePeriod = 0.0; // smoothed over frames that follow one another
    std::deque<FrameRecord> records;
    std::vector<LtcSignalError> errors, parityErrors;
    std::vector<LtcUserBitsChange> userBits;
    bool haveLastGood = false;
    FrameRecord lastGood;
    juce::int64 nextIndex = 0;
    bool haveUserBits = false;
    juce::uint32 lastUserBits = 0;
    int maxFramesDigit = -1;
    bool rateKnown = false;
    int dropFrameFlags = 0, framesSeen = 0;
    int direction = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LtcSignalAnalyser)
};
