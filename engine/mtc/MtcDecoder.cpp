#include "MtcDecoder.h"

FrameRate MtcDecoder::frameRateOf (int rateCode) noexcept
{
    switch (rateCode & 3)
    {
        case MtcRateCode::fps24: return { 24, false };
        case MtcRateCode::fps25: return { 25, false };
        case MtcRateCode::fps30Drop: return { 30, true };
        default: return { 30, false };
    }
}

bool MtcDecoder::isValidTime (const Timecode& t, int rateCode) noexcept
{
    return TimecodeArithmetic::isValid (t, frameRateOf (rateCode));
}

void MtcDecoder::reset() noexcept
{
    breakSequence();
}

void MtcDecoder::breakSequence() noexcept
{
    assembling = false;
    locked = false;
    lastPiece = -1;
    checkLocate = false;
    locateForgivesBreak = false;
}

//==============================================================================
MtcDecoder::Result MtcDecoder::handle (const juce::uint8* data, int size, juce::int64 sample) noexcept
{
    Result result;

    if (data == nullptr || size < 1)
        return result;

    if (data[0] == 0xf1)
    {
        if (size >= 2 && data[1] < 0x80)
            quarterFrame (data[1] >> 4, data[1] & 0x0f, sample, result);

        return result;
    }

    // Real-time, non-exclusive and other messages leave the sequence of pieces alone: a clock
    // or active sensing byte may fall between any two of them.
    if (data[0] != 0xf0 || size < 6 || data[1] != 0x7f || data[3] != 0x01 || data[size - 1] != 0xf7)
        return result;

    if (data[4] == 0x01 && size == 10)
    {
        fullFrame (data, sample, result);
    }
    else if (data[4] == 0x02 && size == 15)
    {
        juce::uint32 bits = 0;

        for (int group = 0; group < 8; ++group)
            bits |= (juce::uint32) (data[5 + group] & 0x0f) << (4 * group);

        result.hasUserBits = true;
        result.userBits = bits;
        result.userBitFlags = data[13] & 0x03;
    }

    return result;
}

//==============================================================================
void MtcDecoder::quarterFrame (int piece, int value, juce::int64 sample, Result& result) noexcept
{
    if (lastPiece >= 0 && longestPieceGap > 0 && (sample < lastPieceSample || sample - lastPieceSample > longestPieceGap))
        breakSequence();

    const bool stepForwards = lastPiece >= 0 && piece == ((lastPiece + 1) & 7);
    const bool stepBackwards = lastPiece >= 0 && piece == ((lastPiece + 7) & 7);

    if (lastPiece >= 0 && ! stepForwards && ! stepBackwards)
    {
        // After a locate the stream may start again at any piece.
        if (! locateForgivesBreak)
            ++piecesOutOfSequence;

        breakSequence();
    }

    locateForgivesBreak = false;

    // A step against the direction the cycles ran is a turn: what was counted on is void.
    if (locked && (stepBackwards != cycleBackwards))
        locked = false;

    lastPiece = piece;
    lastPieceSample = sample;

    if (assembling && stepBackwards != cycleBackwards)
        assembling = false;

    if (! assembling)
    {
        // Forwards a cycle opens with piece 0, backwards with piece 7. Either may also close a
        // cycle running the other way; the next piece tells, and opens the right one.
        if (piece != 0 && piece != 7)
            return;

        assembling = true;
        cycleBackwards = piece == 7;
        checkLocate = false;
    }

    nibbles[piece] = (juce::uint8) value;
    pieceSample[piece] = sample;

    const bool closesCycle = piece == (cycleBackwards ? 0 : 7);

    if (closesCycle)
    {
        assembling = false;
        completeCycle (result);
    }

    if (! locked)
        return;

    // Pieces 0 to 3 fall in the frame the cycle names, 4 to 7 in the one after it, whichever
    // way the tape runs.
    const auto rate = frameRateOf (lockedRateCode);
    const auto cycle = closesCycle ? TimecodeArithmetic::offset (expectedCycle, cycleBackwards ? 2 : -2, rate) : expectedCycle;

    result.hasBoundary = true;
    result.boundary.sample = sample;
    result.boundary.frame = piece < 4 ? cycle : TimecodeArithmetic::next (cycle, rate);
    result.boundary.quarter = piece & 3;
    result.boundary.rateCode = lockedRateCode;
    result.boundary.backwards = cycleBackwards;
}

void MtcDecoder::completeCycle (Result& result) noexcept
{
    Timecode t;
    t.frames = nibbles[0] | (nibbles[1] << 4);
    t.seconds = nibbles[2] | (nibbles[3] << 4);
    t.minutes = nibbles[4] | (nibbles[5] << 4);
    t.hours = nibbles[6] | ((nibbles[7] & 1) << 4);
    const int rateCode = (nibbles[7] >> 1) & 3;

    // The high bit of piece 7 is reserved; a sender that sets it is not sending this format.
    if ((nibbles[7] & 0x08) != 0 || ! isValidTime (t, rateCode))
    {
        ++invalidTimes;
        locked = false;
        return;
    }

    if (checkLocate)
    {
        checkLocate = false;

        if (t != locateLabel)
        {
            locked = false;
            return;
        }
    }

    const auto rate = frameRateOf (rateCode);
    result.cycleDisagreed = locked && (t != expectedCycle || rateCode != lockedRateCode);

    if (cycleBackwards)
    {
        result.frames[0] = { t, rateCode, pieceSample[4], true, false };
        result.frames[1] = { TimecodeArithmetic::previous (t, rate), rateCode, pieceSample[0], true, false };
    }
    else
    {
        result.frames[0] = { t, rateCode, pieceSample[0], false, false };
        result.frames[1] = { TimecodeArithmetic::next (t, rate), rateCode, pieceSample[4], false, false };
    }

    result.numFrames = 2;
    locked = true;
    lockedRateCode = rateCode;
    expectedCycle = TimecodeArithmetic::offset (t, cycleBackwards ? -2 : 2, rate);
}

void MtcDecoder::fullFrame (const juce::uint8* data, juce::int64 sample, Result& result) noexcept
{
    const int rateCode = (data[5] >> 5) & 3;
    const Timecode t { data[5] & 0x1f, data[6], data[7], data[8] };

    if ((data[5] & 0x80) != 0 || ! isValidTime (t, rateCode))
    {
        ++invalidTimes;
        breakSequence();
        return;
    }

    // What was counted on is void; the cycle under way stands only if it names this frame.
    locked = false;
    checkLocate = assembling;
    locateLabel = t;
    locateForgivesBreak = true;

    result.frames[0] = { t, rateCode, sample, false, true };
    result.numFrames = 1;
}
