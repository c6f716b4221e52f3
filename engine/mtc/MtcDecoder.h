#pragma once

#include "engine/timecode/TimecodeArithmetic.h"

#include <juce_core/juce_core.h>

#include <cmath>

//==============================================================================
/** Turns incoming MIDI Time Code into frames a TimecodeClock can take, each with the sample of
    the stream at which it starts, the way the LTC reader hands it frames.

    Quarter-frame pieces are assembled into cycles: eight in a row, 0 to 7 forwards or 7 to 0
    backwards. Only a whole cycle names a time, so nothing is reported before the first one is
    complete, and a piece that does not follow on from the one before drops the cycle under
    way. A cycle names the frame whose start carries its piece 0, in either direction; piece 4
    carries the start of the frame after it. So a cycle places two frame edges, at the arrival
    times of its pieces 0 and 4, known once its last piece is in:

    - forwards (complete at piece 7), the named frame N starts at piece 0 and N + 1 at piece 4;
    - backwards (complete at piece 0), the tape enters N at piece 4 and N - 1 at piece 0, and a
      backwards frame's start is where the tape enters it, as TimecodeClock::takeFrame has it.

    Between complete cycles every piece that follows on is also reported as a quarter-frame
    boundary, placed by counting on from the last cycle (two frames a cycle), which is what a
    display shows before the cycle under way is complete. A full-frame message is a locate: a
    frame starting at its arrival, with no direction.

    A full frame that arrives while a cycle is under way lets it finish if it names the same
    frame; a cycle that names another is dropped, so a cycle is never mixed across a locate.

    A time that cannot exist (a field out of range, hours past 23, a label that drop-frame
    numbering leaves out) is dropped and counted, and so is a piece out of sequence. Messages
    come in whole, as juce::MidiMessage holds them; anything that is not MIDI Time Code is
    passed over. No allocation, no lock, no exception: it can run where the messages arrive.
*/
class MtcDecoder
{
public:
    MtcDecoder() = default;

    /** A frame edge placed: the frame starting (backwards: being entered) at `startSample`. */
    struct Frame
    {
        Timecode timecode;
        int rateCode = 0;
        juce::int64 startSample = 0;
        bool backwards = false;
        bool fullFrame = false; // a locate: a position, no direction
    };

    /** A quarter-frame boundary crossed at `sample`: `quarter` quarters into `frame`. */
    struct Boundary
    {
        juce::int64 sample = 0;
        Timecode frame;
        int quarter = 0;
        int rateCode = 0;
        bool backwards = false;
    };

    /** What one message gave; at most two frames (a complete cycle). */
    struct Result
    {
        Frame frames[2];
        int numFrames = 0;

        bool hasBoundary = false;
        Boundary boundary;

        /** The cycle just completed named another time than counting on from the one before
            predicted: the boundaries reported during it were wrong.
        */
        bool cycleDisagreed = false;

        bool hasUserBits = false;
        juce::uint32 userBits = 0; // binary groups 1 to 8, group 1 in the lowest four bits
        int userBitFlags = 0;
    };

    /** Decodes one whole message that arrived at `sample` of the audio stream. */
    Result handle (const juce::uint8* data, int size, juce::int64 sample) noexcept;

    /** Forgets any cycle under way and the last cycle's time (the counters stay). */
    void reset() noexcept;

    /** Pieces further apart than this, in samples, do not follow on: the stream stopped in
        between, and what comes after may belong to another cycle. 0 (the default) leaves the
        spacing unchecked.
    */
    void setLongestPieceGap (juce::int64 samples) noexcept { longestPieceGap = juce::jmax ((juce::int64) 0, samples); }

    /** The gap to set for `sampleRate`: a quarter frame at 24 frames per second played a fifth
        as fast, slower than the clock follows.
    */
    static juce::int64 longestPieceGapFor (double sampleRate) noexcept { return (juce::int64) std::ceil (sampleRate * 0.25); }

    //==============================================================================
    /** True once a complete cycle has been read and every piece since has followed on. */
    bool isLocked() const noexcept { return locked; }

    /** Pieces that did not follow on from the one before, and times dropped as impossible. */
    juce::uint32 getPiecesOutOfSequence() const noexcept { return piecesOutOfSequence; }
    juce::uint32 getInvalidTimes() const noexcept { return invalidTimes; }

    //==============================================================================
    /** The rate a MIDI Time Code rate code stands for. */
    static FrameRate frameRateOf (int rateCode) noexcept;

    /** A time with its MIDI Time Code rate code, if it is one that exists. */
    static bool isValidTime (const Timecode&, int rateCode) noexcept;

private:
    //==============================================================================
    void quarterFrame (int piece, int value, juce::int64 sample, Result&) noexcept;
    void completeCycle (Result&) noexcept;
    void fullFrame (const juce::uint8* data, juce::int64 sample, Result&) noexcept;
    void breakSequence() noexcept;

    // The cycle under way.
    bool assembling = false;
    bool cycleBackwards = false;
    int lastPiece = -1; // the last piece taken, whether or not a cycle is under way
    juce::int64 lastPieceSample = 0;
    juce::int64 longestPieceGap = 0;
    juce::uint8 nibbles[8] = {};
    juce::int64 pieceSample[8] = {};

    // A full frame that came while a cycle was under way: that cycle must name the same frame
    // (a sender may announce a lock in the middle of a cycle, on a frame edge, without
    // breaking it off), and the first piece after it may start afresh.
    bool checkLocate = false, locateForgivesBreak = false;
    Timecode locateLabel;

    // The last complete cycle, and the one expected next.
    bool locked = false;
    Timecode expectedCycle;
    int lockedRateCode = 0;

    juce::uint32 piecesOutOfSequence = 0, invalidTimes = 0;
};
