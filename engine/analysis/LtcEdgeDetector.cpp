#include "LtcEdgeDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
/** z with erf (z) = q: Giles's approximation, as close as the float samples it is used on. */
double inverseErf (double q) noexcept
{
    q = juce::jlimit (-0.9999, 0.9999, q);
    double w = -std::log ((1.0 - q) * (1.0 + q));
    double p;

    if (w < 5.0)
    {
        w -= 2.5;
        p = 2.81022636e-08;
        p = 3.43273939e-07 + p * w;
        p = -3.5233877e-06 + p * w;
        p = -4.39150654e-06 + p * w;
        p = 0.00021858087 + p * w;
        p = -0.00125372503 + p * w;
        p = -0.00417768164 + p * w;
        p = 0.246640727 + p * w;
        p = 1.50140941 + p * w;
    }
    else
    {
        w = std::sqrt (w) - 3.0;
        p = -0.000200214257;
        p = 0.000100950558 + p * w;
        p = 0.00134934322 + p * w;
        p = -0.00367342844 + p * w;
        p = 0.00573950773 + p * w;
        p = -0.0076224613 + p * w;
        p = 0.00943887047 + p * w;
        p = 1.00167406 + p * w;
        p = 2.83297682 + p * w;
    }

    return p * q;
}
} // namespace

LtcEdgeDetector::LtcEdgeDetector (double rate)
    : sampleRate (rate)
{
    reset();
}

void LtcEdgeDetector::reset (juce::int64 start) noexcept
{
    // No bit cell is this long even at 0.9 times 24 fps: the signal has gone.
    silenceAfter = (juce::int64) std::ceil (sampleRate * 0.004);
    position = start;
    before = y0 = y1 = y2 = 0.0f;
    state = 0;
    positivePeak = quietestPeak;
    negativePeak = -quietestPeak;
    halfWaveExtreme = 0.0f;
    lastEdgeSample = start;
    lastUpCrossing = lastDownCrossing = lastUpTenPercent = lastDownTenPercent = (double) start;
    waiting = false;
    readyQueued = false;
}

double LtcEdgeDetector::crossing (float level) const noexcept
{
    // The cubic through the samples at -1, 0, 1 and 2; the crossing lies between 0 and 1.
    const double a = before, b = y0, c = y1, d = y2;
    const double c1 = -a / 3.0 - b / 2.0 + c - d / 6.0;
    const double c2 = a / 2.0 - b + c / 2.0;
    const double c3 = -a / 6.0 + b / 2.0 - c / 2.0 + d / 6.0;
    const double linear = (level - b) / (c - b);
    double t = linear;

    for (int i = 0; i < 3; ++i)
    {
        const double f = ((c3 * t + c2) * t + c1) * t + b - level;
        const double slope = (3.0 * c3 * t + 2.0 * c2) * t + c1;

        if (std::abs (slope) < 1.0e-12)
            break;

        t -= f / slope;
    }

    // Around a plateau's corner the cubic can swing out of the interval; the line cannot.
    if (! (t >= 0.0 && t <= 1.0))
        t = linear;

    return (double) (position - 3) + t;
}

double LtcEdgeDetector::edgeCrossing (float level, float from, float to) const noexcept
{
    // An edge over a sample or two is too sharp for the cubic; an error-function step
    // (what a band-limited edge looks like) through the two samples either side places it.
    const double z0 = inverseErf (2.0 * (y0 - from) / (to - from) - 1.0);
    const double z1 = inverseErf (2.0 * (y1 - from) / (to - from) - 1.0);

    if (z1 - z0 > 1.0e-6)
    {
        const double samplesPerUnit = 1.0 / (z1 - z0);

        if (2.5631 * samplesPerUnit / 1.4142135623730951 < directTransitionSamples)
        {
            const double t = (inverseErf (2.0 * (level - from) / (to - from) - 1.0) - z0) * samplesPerUnit;

            if (t >= 0.0 && t <= 1.0)
                return (double) (position - 3) + t;
        }
    }

    return crossing (level);
}

double LtcEdgeDetector::linearCrossing (float level) const noexcept
{
    return (double) (position - 3) + (level - y0) / (y1 - y0);
}

bool LtcEdgeDetector::finishWaiting (double ninetyPercent) noexcept
{
    waiting = false;
    const auto measured = (float) (ninetyPercent - waitingStart);

    // A transition over fewer samples than this is placed too coarsely by its 10 % and 90 %
    // crossings; the shape of a band-limited edge through its samples says more.
    waitingEdge.transitionSamples = measured >= directTransitionSamples || modelTransition <= 0.0f
        ? measured
        : modelTransition;
    return true;
}

float LtcEdgeDetector::modelledTransition (double middle, float from, float to) const noexcept
{
    // Each sample part-way through, on an error-function step centred on the crossing, says
    // how wide the step is; 10 % to 90 % of it is 2.5631 standard deviations.
    const float samples[] = { before, y0, y1, y2 };
    double sum = 0.0;
    int count = 0;

    for (int i = 0; i < 4; ++i)
    {
        const double q = 2.0 * (samples[i] - from) / (to - from) - 1.0;
        const double t = (double) (position - 4 + i) - middle;

        if (std::abs (q) < 0.05 || std::abs (q) > 0.99 || std::abs (t) < 0.05)
            continue;

        const double z = inverseErf (q);

        if ((z > 0.0) != (t > 0.0))
            continue;

        sum += t / (1.4142135623730951 * z);
        ++count;
    }

    return count > 0 ? (float) (2.5631 * sum / count) : -1.0f;
}

void LtcEdgeDetector::startSilence() noexcept
{
    const float mid = 0.5f * (positivePeak + negativePeak);
    state = 0;
    positivePeak = mid + quietestPeak;
    negativePeak = mid - quietestPeak;
}

bool LtcEdgeDetector::step (float sample) noexcept
{
    before = y0;
    y0 = y1;
    y1 = y2;
    y2 = sample;
    ++position;

    // The state machine stands at y1; y0 to y1 is the interval examined.
    const juce::int64 here = position - 2;
    int made = 0;

    auto hand = [this, &made] (const LtcEdge& e) {
        if (made++ == 0)
            ready = e;
        else
        {
            queued = e;
            readyQueued = true;
        }
    };

    const float mid = 0.5f * (positivePeak + negativePeak);
    const float swing = positivePeak - negativePeak;
    const float hysteresis = std::max (0.125f * swing, 0.5f * quietestPeak);

    if (y0 < mid && y1 >= mid)
        lastUpCrossing = edgeCrossing (mid, state < 0 ? halfWaveExtreme : negativePeak, positivePeak);
    else if (y0 > mid && y1 <= mid)
        lastDownCrossing = edgeCrossing (mid, state > 0 ? halfWaveExtreme : positivePeak, negativePeak);

    if (state < 0)
    {
        halfWaveExtreme = std::min (halfWaveExtreme, y1);
        const float ten = halfWaveExtreme + 0.1f * (positivePeak - halfWaveExtreme);

        if (y0 < ten && y1 >= ten)
            lastUpTenPercent = linearCrossing (ten);
    }
    else if (state > 0)
    {
        halfWaveExtreme = std::max (halfWaveExtreme, y1);
        const float ten = halfWaveExtreme - 0.1f * (halfWaveExtreme - negativePeak);

        if (y0 > ten && y1 <= ten)
            lastDownTenPercent = linearCrossing (ten);
    }

    auto reachesTarget = [this] {
        return waitingEdge.rising ? (y0 < waitingTarget && y1 >= waitingTarget)
                                  : (y0 > waitingTarget && y1 <= waitingTarget);
    };

    if (waiting && reachesTarget() && finishWaiting (linearCrossing (waitingTarget)))
        hand (waitingEdge);

    const bool goesHigh = state <= 0 && y1 > mid + hysteresis;
    const bool goesLow = state >= 0 && y1 < mid - hysteresis;

    if (goesHigh || goesLow)
    {
        if (waiting)
        {
            waiting = false;
            hand (waitingEdge);
        }

        if (state != 0)
        {
            if (goesHigh)
            {
                negativePeak = halfWaveExtreme;
                waitingEdge = { lastUpCrossing, true, halfWaveExtreme, mid, -1.0f };
                waitingStart = lastUpTenPercent;
                waitingTarget = halfWaveExtreme + 0.9f * (positivePeak - halfWaveExtreme);
                modelTransition = modelledTransition (lastUpCrossing, halfWaveExtreme, positivePeak);
            }
            else
            {
                positivePeak = halfWaveExtreme;
                waitingEdge = { lastDownCrossing, false, halfWaveExtreme, mid, -1.0f };
                waitingStart = lastDownTenPercent;
                waitingTarget = halfWaveExtreme - 0.9f * (halfWaveExtreme - negativePeak);
                modelTransition = modelledTransition (lastDownCrossing, halfWaveExtreme, negativePeak);
            }

            waiting = true;

            if (reachesTarget() && finishWaiting (linearCrossing (waitingTarget)))
                hand (waitingEdge);
        }

        state = goesHigh ? 1 : -1;
        halfWaveExtreme = y1;
        lastEdgeSample = here;
    }
    else if (state != 0 && here - lastEdgeSample > silenceAfter)
    {
        if (waiting)
        {
            waiting = false;
            hand (waitingEdge);
        }

        startSilence();
    }

    return made > 0;
}
