#include "LtcChaser.h"
#include "engine/mtc/MtcSender.h"

#include <algorithm>
#include <cmath>

LtcChaser::~LtcChaser()
{
    if (encoder != nullptr)
        ltc_encoder_free (encoder);
}

bool LtcChaser::prepare (double newSampleRate)
{
    stop();

    if (encoder != nullptr && sampleRate == newSampleRate)
        return true;

    if (encoder != nullptr)
    {
        ltc_encoder_free (encoder);
        encoder = nullptr;
    }

    if (! (newSampleRate >= 1.0))
        return false;

    // Every frame is encoded from the 30-frame clock at the speed that gives it its length;
    // the buffer holds the longest frame that can come: 23.976 frames per second at the
    // slowest play speed, stretched as far as a frame may be to meet the next edge.
    encoder = ltc_encoder_create (newSampleRate, 30.0, LTC_TV_525_60, 0);

    if (encoder == nullptr)
        return false;

    if (ltc_encoder_set_buffersize (encoder, newSampleRate, 16.0) != 0)
    {
        ltc_encoder_free (encoder);
        encoder = nullptr;
        return false;
    }

    ltc_encoder_set_filter (encoder, 0.0);
    ltc_encoder_set_volume (encoder, LtcLevel::encoderVolumeDb);
    sampleRate = newSampleRate;
    samplesPerFrameAtSpeedOne = newSampleRate / 30.0;
    return true;
}

void LtcChaser::stop() noexcept
{
    samplesLeft = 0;
    readIndex = 0;
    tailLeft = 0;
    leadInLeft = 0;
    lastOutput = 0.0f;
    anyLevel = false;
}

//==============================================================================
bool LtcChaser::planFrame (const ChaseTimeline& clock, juce::int64 position, bool following, Plan& plan) noexcept
{
    const auto rate = clock.getRate();
    const auto period = clock.getPeriod();

    if (! clock.isRunning() || ! rate.isKnown() || ! (period > 0.0))
        return false;

    const auto speed = sampleRate / rate.realFramesPerSecond() / period;

    if (speed < MtcSender::slowestPlaySpeed || speed > MtcSender::fastestPlaySpeed)
        return false;

    const auto direction = clock.isBackwards() ? -1 : 1;
    const auto x = (double) position;

    if (following && ! jumpPending && playingBackwards == clock.isBackwards()
        && std::abs (clock.entrySampleOf (playingFrame + direction) - x) <= largestLag * period)
    {
        plan.frame = playingFrame + direction;
        plan.start = position;
    }
    else if (following)
    {
        plan.frame = clock.frameAt ((juce::int64) std::llround (x + 0.5 * period));

        if (std::abs (clock.entrySampleOf (plan.frame) - x) > jumpTolerance * period)
            return false;

        plan.start = position;
    }
    else
    {
        plan.frame = clock.frameAt (position);

        // Half a sample of rounding may leave the edge of the frame found just behind us.
        if (clock.entrySampleOf (plan.frame) < x - 0.5)
            plan.frame += direction;

        plan.start = juce::jmax (position, (juce::int64) std::llround (clock.entrySampleOf (plan.frame)));
    }

    const auto exit = clock.entrySampleOf (plan.frame + direction);

    // Past the freewheel time the clock stops: a frame that would run beyond it is not begun.
    if (exit > clock.getStopSample())
        return false;

    // A frame stretched or squeezed by this much still decodes; the frames after it make up
    // the rest.
    plan.length = juce::jlimit ((1.0 - largestStretch) * period, (1.0 + largestStretch) * period, exit - (double) plan.start);
    return true;
}

void LtcChaser::encodeFrame (const ChaseTimeline& clock, const BlockInput& in, const Plan& plan) noexcept
{
    const auto rate = clock.getCountingRate();
    const auto label = clock.labelOf (plan.frame, in.offsetFrames);
    const auto standard = rate.framesPerSecond == 25 ? LTC_TV_625_50 : rate.framesPerSecond == 24 ? LTC_TV_FILM_24
                                                                                                  : LTC_TV_525_60;

    LTCFrame f;
    ltc_frame_reset (&f);
    f.frame_units = (unsigned) (label.frames % 10);
    f.frame_tens = (unsigned) (label.frames / 10);
    f.secs_units = (unsigned) (label.seconds % 10);
    f.secs_tens = (unsigned) (label.seconds / 10);
    f.mins_units = (unsigned) (label.minutes % 10);
    f.mins_tens = (unsigned) (label.minutes / 10);
    f.hours_units = (unsigned) (label.hours % 10);
    f.hours_tens = (unsigned) (label.hours / 10);
    f.dfbit = rate.usesDropFrame() ? 1 : 0;

    if (const auto* s = in.source)
    {
        f.user1 = s->user1;
        f.user2 = s->user2;
        f.user3 = s->user3;
        f.user4 = s->user4;
        f.user5 = s->user5;
        f.user6 = s->user6;
        f.user7 = s->user7;
        f.user8 = s->user8;

        // Both places a flag can sit; the parity then takes the one its rate gives it.
        f.binary_group_flag_bit0 = s->binary_group_flag_bit0;
        f.binary_group_flag_bit1 = s->binary_group_flag_bit1;
        f.binary_group_flag_bit2 = s->binary_group_flag_bit2;
        f.biphase_mark_phase_correction = s->biphase_mark_phase_correction;
    }

    ltc_frame_set_parity (&f, standard);
    ltc_encoder_set_frame (encoder, &f);

    const auto speed = plan.length / samplesPerFrameAtSpeedOne;

    if (clock.isBackwards())
        for (int b = 9; b >= 0; --b)
            ltc_encoder_encode_byte (encoder, b, -speed);
    else
        for (int b = 0; b < 10; ++b)
            ltc_encoder_encode_byte (encoder, b, speed);

    samplesLeft = ltc_encoder_get_bufferptr (encoder, &frameSamples, 1);
    playingFrame = plan.frame;
    playingBackwards = clock.isBackwards();
    jumpPending = false;
    readIndex = 0;
    tailLeft = 0;
    frameDc = samplesLeft > 0 ? LtcLevel::frameDc (frameSamples, samplesLeft) : 0.0f;

    // Following on, the encoder's own history puts a transition here. After a closing
    // transition and silence the frame is turned over when needed so that its first sample
    // steps away from the last level written: a reader that holds its last level through
    // silence sees the frame's first edge.
    if (samplesLeft > 0 && anyLevel)
    {
        const bool firstHigh = (frameSamples[0] >= 128) != inverted;

        if (firstHigh == lastLevelHigh)
            inverted = ! inverted;
    }
}

//==============================================================================
void LtcChaser::process (const TimecodeClock& clock, const BlockInput& in, juce::AudioBuffer<float>& buffer) noexcept
{
    process (ChaseTimelineOf<TimecodeClock> { clock }, in, buffer);
}

void LtcChaser::process (const ChaseTimeline& clock, const BlockInput& in, juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    for (int ch = 1; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (numChannels == 0 || numSamples <= 0)
        return;

    auto* out = buffer.getWritePointer (0);

    if (encoder == nullptr)
    {
        juce::FloatVectorOperations::clear (out, numSamples);
        return;
    }

    if (in.levelDbfs != level.getDbfs())
        level.setDbfs (in.levelDbfs);

    // A lock or a jump the clock confirmed is taken at the end of the frame under way; a new
    // speed or a resumed count keeps the frames counting on.
    if (clock.getPhaseNumber() != phaseSeen)
    {
        phaseSeen = clock.getPhaseNumber();
        jumpPending = jumpPending || clock.isPhaseAnnounced();
    }

    int j = 0;

    const auto halfBit = juce::jmax (1, (int) std::lround (samplesPerFrameAtSpeedOne / 160.0));

    while (j < numSamples)
    {
        if (leadInLeft > 0)
        {
            const int n = std::min (numSamples - j, leadInLeft);
            juce::FloatVectorOperations::fill (out + j, leadInValue, n);
            leadInLeft -= n;
            j += n;
            lastOutput = leadInValue;
            lastLevelHigh = leadInValue > 0.0f;
            anyLevel = true;
            continue;
        }

        if (samplesLeft > 0)
        {
            const int n = std::min (numSamples - j, samplesLeft);
            const auto* levels = level.getLevels (inverted);
            const auto offset = level.frameOffset (frameDc, inverted);
            const auto* source = frameSamples + readIndex;

            for (int k = 0; k < n; ++k)
                out[j + k] = levels[source[k]] + offset;

            lastOutput = out[j + n - 1];
            lastLevelHigh = lastOutput > 0.0f;
            anyLevel = true;
            readIndex += n;
            samplesLeft -= n;
            j += n;

            if (samplesLeft > 0)
                continue;

            Plan plan;

            if (planFrame (clock, in.windowStart + j, true, plan))
            {
                encodeFrame (clock, in, plan);
            }
            else
            {
                // The last bit of a frame ends on the transition that would begin the next
                // one; without it a decoder never sees the frame whole. Half a bit of the
                // other level closes it.
                tailLeft = halfBit;
                tailValue = -lastOutput;
            }

            continue;
        }

        Plan plan;
        const auto windowEnd = in.windowStart + numSamples;
        const bool planned = planFrame (clock, in.windowStart + j + halfBit, false, plan) && plan.start - halfBit < windowEnd;
        const int until = planned ? (int) (plan.start - halfBit - in.windowStart) : numSamples;

        if (tailLeft > 0 && j < until)
        {
            const int n = std::min (until - j, tailLeft);
            juce::FloatVectorOperations::fill (out + j, tailValue, n);
            tailLeft -= n;
            j += n;
            lastOutput = tailValue;
            lastLevelHigh = tailValue > 0.0f;
        }

        if (j < until)
        {
            juce::FloatVectorOperations::clear (out + j, until - j);
            j = until;
            lastOutput = 0.0f;
        }

        if (! planned)
            break;

        encodeFrame (clock, in, plan);

        if (samplesLeft <= 0)
        {
            juce::FloatVectorOperations::clear (out + j, numSamples - j);
            lastOutput = 0.0f;
            break;
        }

        leadInLeft = halfBit;
        leadInValue = -level.getLevels (inverted)[frameSamples[0]];
    }

    if (numChannels > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}
