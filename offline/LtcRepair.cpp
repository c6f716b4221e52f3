/*
 * Puts one repair into words and into a property object for a report. `kind` decides which of the
 * other fields are used. Sample positions become clock times through one helper, and toVar() takes
 * its text from describe(), so the two forms agree.
 */
#include "LtcRepair.h"

#include <cmath>

namespace
{
juce::String fileTime (juce::int64 sample, double sampleRate)
{
    // Rounded to whole milliseconds before splitting, so a carry reaches the seconds: sample
    // 599040 at 48000 Hz is 12480 ms, shown as 00:00:12.480. Hours do not wrap at 24.
    const auto ms = (juce::int64) std::llround ((double) sample * 1000.0 / sampleRate);
    return juce::String::formatted ("%02d:%02d:%02d.%03d", (int) (ms / 3600000), (int) (ms / 60000 % 60),
                                    (int) (ms / 1000 % 60), (int) (ms % 1000));
}

// Spelled as UTF-8 bytes so that the result does not depend on the encoding the source is compiled
// with.
const juce::String dash = juce::CharPointer_UTF8 ("\xe2\x80\x93");
const juce::String arrow = juce::CharPointer_UTF8 (" \xe2\x86\x92 ");
} // namespace

//==============================================================================
const char* LtcRepair::kindName (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::damaged: return "damaged";
        case Kind::dropout: return "dropout";
        case Kind::silence: return "silence";
        case Kind::jump: return "jump";
        case Kind::reverse: return "reverse";
    }

    return "";
}

juce::String LtcRepair::describe (double sampleRate) const
{
    const auto at = fileTime (sample, sampleRate) + "  ";

    switch (kind)
    {
        case Kind::damaged: return at + "damaged frame " + first.toString() + " replaced";
        case Kind::dropout:
            return at + "dropout " + first.toString() + dash + last.toString() + " filled (" + juce::String (frames) + " frames)";
        case Kind::silence:
            return at + "no signal beyond the freewheel time: silence to " + fileTime (endSample, sampleRate);
        case Kind::jump: return at + "jump " + expected.toString() + arrow + to.toString() + " kept (confirmed)";
        case Kind::reverse:
            return at + "reverse play " + first.toString() + dash + last.toString() + " left as silence to "
                + fileTime (endSample, sampleRate);
    }

    return at;
}

juce::var LtcRepair::toVar (double sampleRate) const
{
    // The var returned at the end keeps a counted reference to this object and deletes it with the
    // last one.
    auto* o = new juce::DynamicObject();
    o->setProperty ("kind", kindName (kind));
    o->setProperty ("sample", sample);
    o->setProperty ("time", fileTime (sample, sampleRate));

    // Properties that have no meaning for a kind are left out, not written with default values.
    if (kind == Kind::damaged || kind == Kind::dropout || kind == Kind::reverse)
    {
        o->setProperty ("first", first.toString());
        o->setProperty ("last", last.toString());
        o->setProperty ("frames", frames);
    }

    if (kind == Kind::jump)
    {
        o->setProperty ("expected", expected.toString());
        o->setProperty ("to", to.toString());
    }

    if (kind == Kind::silence || kind == Kind::reverse)
        o->setProperty ("endSample", endSample);

    // The time has its own property, so it is cut off here. This relies on the two spaces after it
    // being the first pair in the line.
    o->setProperty ("text", describe (sampleRate).fromFirstOccurrenceOf ("  ", false, false));
    return juce::var (o);
}
