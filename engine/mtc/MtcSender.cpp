#include "MtcSender.h"

std::array<juce::uint8, 10> MtcSender::makeFullFrame (const Timecode& t, int mtcRateCode) noexcept
{
    return { 0xf0, 0x7f, 0x7f, 0x01, 0x01,
             (juce::uint8) ((mtcRateCode << 5) | (t.hours & 0x1f)),
             (juce::uint8) t.minutes,
             (juce::uint8) t.seconds,
             (juce::uint8) t.frames,
             0xf7 };
}

juce::uint8 MtcSender::makeQuarterFrameData (int piece, const Timecode& t, int mtcRateCode) noexcept
{
    int value = 0;

    switch (piece)
    {
        case 0: value = t.frames & 0x0f; break;
        case 1: value = t.frames >> 4; break;
        case 2: value = t.seconds & 0x0f; break;
        case 3: value = t.seconds >> 4; break;
        case 4: value = t.minutes & 0x0f; break;
        case 5: value = t.minutes >> 4; break;
        case 6: value = t.hours & 0x0f; break;
        default: value = (t.hours >> 4) | (mtcRateCode << 1); break;
    }

    return (juce::uint8) ((piece << 4) | value);
}

//==============================================================================
std::array<juce::uint8, 15> MtcSender::makeUserBits (juce::uint32 userBits, int flags) noexcept
{
    std::array<juce::uint8, 15> m { 0xf0, 0x7f, 0x7f, 0x01, 0x02 };

    for (int group = 0; group < 8; ++group)
        m[(size_t) (5 + group)] = (juce::uint8) ((userBits >> (4 * group)) & 0x0f);

    m[13] = (juce::uint8) (flags & 0x03);
    m[14] = 0xf7;
    return m;
}

void MtcSender::addFullFrame (const Timecode& timecode, int rateCode, int position, juce::MidiBuffer& midi) noexcept
{
    const auto message = makeFullFrame (timecode, rateCode);
    midi.addEvent (message.data(), (int) message.size(), position);
    fullFrameSent = true;
}

//==============================================================================
void MtcSender::process (TimecodeClock& clock, const BlockInput& in, juce::MidiBuffer& midi, FrameEdgeList* frameEdges) noexcept
{
    const auto windowStart = in.blockStart + in.lead;

    if (! clock.isRunning())
    {
        cycleRunning = false;
        clockWasRunning = false;
        return;
    }

    if (! clockWasRunning || clock.getPhaseNumber() != phaseSeen)
    {
        phaseSeen = clock.getPhaseNumber();
        cycleRunning = false;

        if (clock.isPhaseAnnounced())
        {
            announcePending = true;
            userBitsPending = true;
        }
    }

    clockWasRunning = true;

    const auto speed = in.nominalPeriod > 0.0 && clock.getPeriod() > 0.0 ? in.nominalPeriod / clock.getPeriod() : 1.0;
    const bool playRange = speed >= slowestPlaySpeed && speed <= fastestPlaySpeed;

    if (playRange && ! inPlayRange)
        announcePending = true;

    if (! playRange && inPlayRange)
    {
        // The first frame edge out of range says where the tape is, the rest follow at the
        // shuttle's pace.
        cycleRunning = false;
        fullFrameSent = false;
    }

    inPlayRange = playRange;

    clock.forEachEdge (windowStart, windowStart + in.numSamples,
                       [&] (const TimecodeClock::Edge& e) { edge (clock, e, in, windowStart, midi, frameEdges); });
}

void MtcSender::edge (TimecodeClock& clock, const TimecodeClock::Edge& e, const BlockInput& in, juce::int64 windowStart,
                      juce::MidiBuffer& midi, FrameEdgeList* frameEdges) noexcept
{
    const auto position = (int) juce::jlimit ((juce::int64) 0, (juce::int64) in.numSamples - 1, e.sample - windowStart);
    const auto boundary = e.position();
    const auto step = e.backwards ? -1 : 1;

    if (cycleRunning && boundary != nextBoundary)
        cycleRunning = false;

    if (e.quarter == 0)
    {
        // Backwards the tape leaves a frame at its start and enters the one before.
        const auto entered = e.backwards ? e.frame - 1 : e.frame;

        if (frameEdges != nullptr)
            frameEdges->add ({ (int) (e.sample - windowStart), clock.labelOf (entered, in.offsetFrames), in.mtcRateCode, e.backwards });

        const bool fast = in.nominalPeriod > 0.0 && in.nominalPeriod / clock.getPeriod() > fastestPlaySpeed;
        const bool shuttleDue = ! inPlayRange
            && (! fullFrameSent || (double) (e.sample - lastFullFrameSample) >= shuttleFullFrameSeconds * in.sampleRate);

        if (announcePending || (in.sendFullFrame && ! fast) || shuttleDue)
        {
            addFullFrame (clock.labelOf (entered, in.offsetFrames), in.mtcRateCode, position, midi);
            lastFullFrameSample = e.sample;
            announcePending = false;
        }

        if (in.sendUserBits && in.userBitsKnown
            && (userBitsPending || ! userBitsSent || in.userBits != userBitsLastSent || in.userBitFlags != userBitFlagsLastSent))
        {
            const auto message = makeUserBits (in.userBits, in.userBitFlags);
            midi.addEvent (message.data(), (int) message.size(), position);
            userBitsSent = true;
            userBitsLastSent = in.userBits;
            userBitFlagsLastSent = in.userBitFlags;
        }

        userBitsPending = false;
    }

    if (in.sendFullFrame || ! inPlayRange)
    {
        cycleRunning = false;
        return;
    }

    if (! cycleRunning)
    {
        // A cycle starts on the boundary that carries its first piece: piece 0 at the start of
        // its frame forwards, piece 7 three quarters into the frame after it backwards.
        if (e.quarter != (e.backwards ? 3 : 0))
            return;

        const auto frame = e.backwards ? e.frame - 1 : e.frame;
        const auto timecode = clock.labelOf (frame, in.offsetFrames);

        if (cyclesStartOnEvenFrames (in.mtcRateCode) && (timecode.frames & 1) != 0)
            return;

        cycleRunning = true;
        cycleFrame = frame;
        cycleTimecode = timecode;
        cycleRateCode = in.mtcRateCode;
    }

    const auto piece = (int) (boundary - 4 * cycleFrame);
    const juce::uint8 message[] = { 0xf1, makeQuarterFrameData (piece, cycleTimecode, cycleRateCode) };
    midi.addEvent (message, 2, position);
    nextBoundary = boundary + step;

    if (piece == (e.backwards ? 0 : piecesPerCycle - 1))
        cycleRunning = false;
}
