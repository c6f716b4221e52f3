/*
 * Steps, counts and parses timecode labels, skipping the numbers that drop-frame leaves out.
 * Larger moves go through a plain frame count: offset() turns the label into a count, adds to it
 * and turns it back, and fromFrameCount() does the midnight wrap. next() and previous() carry
 * field by field instead. Both ways treat the same labels as missing.
 */
#include "TimecodeArithmetic.h"

//==============================================================================
namespace TimecodeArithmetic
{
namespace
{
// Ten minutes hold 18000 labels at 30 per second, less 2 in nine of the minutes: 18000 - 18. A
// dropping minute holds 1800 - 2.
constexpr juce::int64 dropFramesPerTenMinutes = 17982;
constexpr juce::int64 dropFramesPerMinute = 1798;

bool minuteDropsFrames (int minutes) noexcept { return minutes % 10 != 0; }

int lowestFrameOf (const Timecode& t, const FrameRate& rate) noexcept
{
    return rate.usesDropFrame() && t.seconds == 0 && minuteDropsFrames (t.minutes) ? 2 : 0;
}
}

bool isValid (const Timecode& t, const FrameRate& rate) noexcept
{
    return rate.isKnown()
        && t.hours >= 0 && t.hours < 24
        && t.minutes >= 0 && t.minutes < 60
        && t.seconds >= 0 && t.seconds < 60
        && t.frames >= lowestFrameOf (t, rate) && t.frames < rate.framesPerSecond;
}

Timecode next (const Timecode& t, const FrameRate& rate) noexcept
{
    if (! rate.isKnown())
        return t;

    auto n = t;

    if (++n.frames < rate.framesPerSecond)
        return n;

    n.frames = 0;

    if (++n.seconds >= 60)
    {
        n.seconds = 0;

        if (++n.minutes >= 60)
        {
            n.minutes = 0;

            if (++n.hours >= 24)
                n.hours = 0;
        }
    }

    // Must follow the carry, since the new minute decides: 00:00:59;29 goes to 00:01:00;02, but
    // 00:09:59;29 to 00:10:00;00.
    n.frames = lowestFrameOf (n, rate);
    return n;
}

Timecode previous (const Timecode& t, const FrameRate& rate) noexcept
{
    if (! rate.isKnown())
        return t;

    auto p = t;

    // At 00:01:00;02 the lowest frame is 2, so this borrows and gives 00:00:59;29.
    if (p.frames > lowestFrameOf (p, rate))
    {
        --p.frames;
        return p;
    }

    p.frames = rate.framesPerSecond - 1;

    if (--p.seconds < 0)
    {
        p.seconds = 59;

        if (--p.minutes < 0)
        {
            p.minutes = 59;

            if (--p.hours < 0)
                p.hours = 23;
        }
    }

    return p;
}

juce::int64 framesPerDay (const FrameRate& rate) noexcept
{
    if (rate.usesDropFrame())
        return 24 * 6 * dropFramesPerTenMinutes;

    return (juce::int64) 24 * 3600 * rate.framesPerSecond;
}

juce::int64 toFrameCount (const Timecode& t, const FrameRate& rate) noexcept
{
    const auto totalMinutes = (juce::int64) t.hours * 60 + t.minutes;
    auto count = (totalMinutes * 60 + t.seconds) * rate.framesPerSecond + t.frames;

    // Two labels go for each minute begun, except every tenth: 00:01:00;02 is 1802 - 2 = 1800, and
    // 00:10:00;00 is 18000 - 18 = 17982.
    if (rate.usesDropFrame())
        count -= 2 * (totalMinutes - totalMinutes / 10);

    return count;
}

Timecode existingLabelFrom (const Timecode& t, const FrameRate& rate) noexcept
{
    auto label = t;
    label.frames = juce::jmax (label.frames, lowestFrameOf (t, rate));
    return label;
}

Timecode fromFrameCount (juce::int64 frames, const FrameRate& rate) noexcept
{
    if (! rate.isKnown())
        return {};

    const auto day = framesPerDay (rate);
    // The remainder of a negative count is negative; adding a day first makes -1 the last frame of
    // the day.
    auto n = ((frames % day) + day) % day;

    if (rate.usesDropFrame())
    {
        // Put back the labels that drop-frame numbering skips, then count as plain 30.
        const auto tens = n / dropFramesPerTenMinutes;
        const auto rest = n % dropFramesPerTenMinutes;
        // Minute 0 of each ten drops nothing and is 2 frames longer, hence rest - 2: 1799 stays
        // 00:00:59;29, while 1800 becomes 1802, or 00:01:00;02.
        n += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / dropFramesPerMinute) : 0);
    }

    const auto fps = (juce::int64) rate.framesPerSecond;
    return { (int32_t) (n / (fps * 3600)), (int32_t) (n / (fps * 60) % 60),
             (int32_t) (n / fps % 60), (int32_t) (n % fps) };
}

Timecode offset (const Timecode& t, juce::int64 frames, const FrameRate& rate) noexcept
{
    return fromFrameCount (toFrameCount (t, rate) + frames, rate);
}

std::optional<Timecode> parseStrict (const juce::String& text, const FrameRate& rate)
{
    juce::StringArray fields;
    fields.addTokens (text, ":.", {});

    if (fields.isEmpty() || fields.size() > 4)
        return {};

    int values[4] = {};
    // Fields align to the right: "15:12" starts at index 2, giving 15 seconds and 12 frames.
    const int firstField = 4 - fields.size();

    for (int i = 0; i < fields.size(); ++i)
    {
        const auto& field = fields[i];

        // Doubled or trailing separators leave an empty field and fail here. Six digits at most
        // keep the value within int.
        if (field.isEmpty() || field.length() > 6 || ! field.containsOnly ("0123456789"))
            return {};

        values[firstField + i] = field.getIntValue();
    }

    const Timecode t { values[0], values[1], values[2], values[3] };

    if (t.minutes >= 60 || t.seconds >= 60 || t.frames >= rate.framesPerSecond)
        return {};

    return t;
}
}
