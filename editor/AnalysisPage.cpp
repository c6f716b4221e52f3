/*
 * Shows the measured state of incoming timecode as rows of labelled figures, a jitter plot and a
 * short error list. The constructor makes one label per figure and files it in a map by component
 * ID, and show() writes a LiveAnalysis into those labels, the plot and the error lines. A timer
 * fetches the tap's latest snapshot and passes it to show() only when its sequence number has
 * changed. The timer and the tap's watching start and stop together as the page appears and
 * disappears, with the watching flag keeping those calls paired. The error list paints straight
 * from the page's own lines, so show() must repaint it after refilling them.
 */
#include "AnalysisPage.h"

#include "SyncSettingsComponent.h"

#include <cmath>

namespace
{
constexpr int pageMargin = 10;
constexpr float fieldFontHeight = 16.0f;

const juce::Colour valueText (0xFFE0E0E2);
const juce::Colour warnText (0xFFE0A030);
const juce::Colour quietText (0xFF8A8A88);
const juce::Colour plotBackground (0xFF202020);
const char* const nothing = "-";

// Gives "-" for infinities and NaN. With one decimal the zero threshold is 0.05, so -0.04 becomes
// "0.0" while -0.06 becomes "-0.1".
juce::String number (double value, int decimals, bool withSign = false)
{
    if (! std::isfinite (value))
        return nothing;

    // What rounds to zero is shown as zero, not as "-0.0".
    if (std::abs (value) < 0.5 * std::pow (10.0, -decimals))
        value = 0.0;

    // The asterisk takes the precision from the int argument, which must come before the double.
    // With a sign asked for, 12.34 at one decimal gives "+12.3"; zero carries no sign, which the
    // step above makes true of values that only round to zero.
    return juce::String::formatted (withSign && value != 0.0 ? "%+.*f" : "%.*f", decimals, value);
}

// One figure without the other is not shown: if either is not finite the whole text is "-".
juce::String rmsAndPeak (const RmsPeak& v)
{
    if (! std::isfinite (v.rms) || ! std::isfinite (v.peak))
        return nothing;

    return number (v.rms, 1) + " rms, " + number (v.peak, 1) + " peak";
}

// Within the standard's 10 % to 90 % time; a figure that is no number is not a warning.
bool outsideRiseTimeLimits (double microseconds)
{
    // The comparison is strict, so a time exactly at the tolerance does not warn.
    return std::isfinite (microseconds)
        && std::abs (microseconds - LtcAnalysis::standardRiseTimeUs) > LtcAnalysis::standardRiseToleranceUs;
}

juce::String riseTime (double microseconds)
{
    if (! std::isfinite (microseconds) || microseconds <= 0.0)
        return nothing;

    // The plus-minus sign is two bytes in UTF-8, so it has to go through fromUTF8; juce::String's
    // plain constructor takes a char literal as ASCII.
    return number (microseconds, 1) + "  (" + juce::String (LtcAnalysis::standardRiseTimeUs, 0) + " "
        + juce::String::fromUTF8 ("\xc2\xb1") + " " + juce::String (LtcAnalysis::standardRiseToleranceUs, 0) + ")";
}

juce::String flagsOf (const LtcAnalysis& a)
{
    juce::StringArray set;

    if (a.dropFrame)
        set.add ("drop-frame");
    if (a.colourFrame)
        set.add ("colour frame");
    if (a.bgf0)
        set.add ("BGF0");
    if (a.bgf1)
        set.add ("BGF1");
    if (a.bgf2)
        set.add ("BGF2");

    return set.isEmpty() ? juce::String ("none") : set.joinIntoString (", ");
}

juce::String userBitsOf (const LtcAnalysis& a)
{
    if (a.userBits.empty())
        return nothing;

    // Only the newest entry is shown; back() is valid because the empty case has returned above.
    const auto& last = a.userBits.back();

    if (last.isDate)
        return juce::String::formatted ("%04d-%02d-%02d ", last.year, last.month, last.day) + last.timezone;

    // Hex conversion drops leading zeros, so the text is filled up to eight digits: 0x12AB is
    // shown as "000012AB".
    return juce::String::toHexString ((juce::int64) last.userBits).paddedLeft ('0', 8).toUpperCase();
}
} // namespace

//==============================================================================
/** The last errors, newest first, or a note that there were none. */
class AnalysisPage::ErrorList : public juce::Component
{
public:
    explicit ErrorList (const juce::StringArray& l) : lines (l) {}

    // Lines are taken off the top of the area until less than a whole line is left. With 100
    // pixels inside, five lines of 18 use 90 and the remaining 10 end the loop, so it is the
    // oldest errors that go undrawn.
    void paint (juce::Graphics& g) override
    {
        g.setColour (plotBackground);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

        auto area = getLocalBounds().reduced (8, 6);
        const auto lineHeight = 18;
        g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));

        if (lines.isEmpty())
        {
            // The span is written out in this text and not derived from
            // AnalysisTap::windowSeconds, so the two have to be changed together.
            g.setColour (quietText);
            g.drawText ("none in the last 10 s", area.removeFromTop (lineHeight), juce::Justification::centredLeft);
            return;
        }

        for (const auto& line : lines)
        {
            if (area.getHeight() < lineHeight)
                break;

            g.setColour (warnText);
            g.drawText (line, area.removeFromTop (lineHeight), juce::Justification::centredLeft);
        }
    }

private:
    // A reference to the page's errorLines, not a copy: show() refills that same array, and the
    // next paint reads the new content.
    const juce::StringArray& lines;
};

//==============================================================================
class AnalysisPage::VisibilityWatcher : public juce::ComponentMovementWatcher
{
public:
    // Reports changes in whether a component is on screen, including those caused by a parent
    // being hidden or shown, which the component's own visibilityChanged() would not tell it.
    VisibilityWatcher (juce::Component& c, std::function<void()> changed)
        : juce::ComponentMovementWatcher (&c), onChange (std::move (changed)) {}

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    // Moves and resizes do not matter here, but the base class requires the override. The using
    // lines above keep its overloads that take a Component& from being hidden by these names.
    void componentMovedOrResized (bool, bool) override {}
    // The peer changes when the page enters or leaves a window. The callback may therefore come
    // without a real change of state, which followVisibility() filters out.
    void componentPeerChanged() override { onChange(); }
    void componentVisibilityChanged() override { onChange(); }

private:
    std::function<void()> onChange;
};

//==============================================================================
AnalysisPage::AnalysisPage (PluginProjectAudioProcessor& p)
    : processor (p)
{
    setComponentID ("page_Analysis");

    // Rows appear in the order of these calls. Each ID must match the one show() passes to
    // setFigure(), since an unknown ID is skipped without any sign and the label would stay blank.
    addFigure (timing, "Rate (fps)", "val_Rate", "The frame rate, from the frames' digits and flags and their measured speed");
    addFigure (timing, "Speed (ppm)", "val_Speed", "How much faster (+) or slower (-) the frames come than their nominal rate, against this device's sample clock");
    addFigure (timing, "Edge jitter (us)", "val_EdgeJitter", "Each frame's first edge against a line fitted through all of them");
    addFigure (timing, "Bit jitter (us)", "val_BitJitter", "Each transition against its ideal place in the frame");
    addFigure (timing, "Timing steps", "val_Steps", "Sudden moves of the frame edges, as from a splice or a converter that slips");
    addFigure (timing, "Frames read", "val_Frames", "Frames read whole in the time measured");

    addFigure (level, "Peak (dBFS)", "val_Peak", "The highest sample, against full scale");
    addFigure (level, "Peak to peak (dB)", "val_PeakToPeak", "The swing from the lowest to the highest sample, against full scale");
    addFigure (level, "DC offset (FS)", "val_DcOffset", "The signal's mean, as a fraction of full scale");
    addFigure (level, "Asymmetry (%)", "val_Asymmetry", "How much longer the positive half-waves are than the negative ones");
    addFigure (level, "Rise time (us)", "val_RiseTime", "10 % to 90 % of a rising transition, beside the standard's limits");
    addFigure (level, "Fall time (us)", "val_FallTime", "10 % to 90 % of a falling transition, beside the standard's limits");

    addFigure (frame, "Polarity", "val_Polarity", "Which way the transition that starts each frame goes; the polarity-correction bit fixes it");
    addFigure (frame, "Polarity bit", "val_ParityBit", "Whether each frame's polarity-correction bit is right");
    addFigure (frame, "Flags", "val_Flags", "The flags most frames carry: drop-frame, colour frame and the binary group flags");
    addFigure (frame, "User bits", "val_UserBits", "The user bits last read, or the SMPTE 309M date they carry");
    addFigure (frame, "Timecode", "val_Timecode", "The last frame read");
    addFigure (frame, "Dropped (s)", "val_Dropped", "Input the measuring could not keep up with, and left out");

    // This is the left-to-right order of the top row. resized() divides the width by three, so
    // adding a group here means changing that division too.
    figureGroups.addArray ({ &timing, &level, &frame });

    plot = std::make_unique<JitterPlot> (AnalysisTap::windowSeconds);
    plot->setComponentID ("plot_Jitter");
    plot->setEmptyText ("No LTC on the input");
    jitterGroup.addAndMakeVisible (*plot);

    errorList = std::make_unique<ErrorList> (errorLines);
    errorList->setComponentID ("lst_Errors");
    errorGroup.addAndMakeVisible (*errorList);

    for (auto* group : { &timing, &level, &frame, &jitterGroup, &errorGroup })
        addAndMakeVisible (group);

    // Fills the labels from a default-constructed LiveAnalysis before any snapshot exists. It must
    // come after the plot and the error list are made, because show() uses both without a check.
    show ({});
    // Created last, so that its callback can only reach a fully built page.
    visibility = std::make_unique<VisibilityWatcher> (*this, [this] { followVisibility(); });
}

AnalysisPage::~AnalysisPage()
{
    // The watcher goes first, so that no visibility callback can start the timer or the tap again
    // during destruction.
    visibility.reset();
    stopTimer();

    // Balances a startWatching() that is still open; a page that was already hidden has made this
    // call in followVisibility().
    if (watching)
        processor.getAnalysisTap().stopWatching();
}

//==============================================================================
juce::Label& AnalysisPage::addFigure (SettingsGroup& group, const char* caption, const char* id, const char* tooltip)
{
    auto label = std::make_unique<juce::Label>();
    label->setComponentID (id);
    label->setTooltip (tooltip);
    label->setFont (fieldFontHeight);
    label->setColour (juce::Label::backgroundColourId, juce::Colour (SyncSettingsComponent::fieldColour));
    label->setColour (juce::Label::textColourId, valueText);
    label->setMinimumHorizontalScale (0.7f);

    // Taken before the move below empties the pointer. The label itself stays at the same address,
    // so the reference remains good for the group and the caller.
    auto& added = *label;
    // Captions are written in ASCII, and the unit is given its micro sign here.
    group.addRow (juce::String (caption).replace ("(us)", juce::String::fromUTF8 ("(\xc2\xb5s)")), added);
    // The map owns the label, while the group is only handed a reference. IDs must be unique: a
    // second label under the same ID would replace and destroy the first.
    figures[id] = std::move (label);
    return added;
}

void AnalysisPage::setFigure (const char* id, const juce::String& text, bool warn)
{
    if (auto found = figures.find (id); found != figures.end())
    {
        // The colour is set on every call, so a warning clears as soon as the figure is good
        // again.
        found->second->setText (text, juce::dontSendNotification);
        found->second->setColour (juce::Label::textColourId, warn ? warnText : valueText);
    }
}

juce::String AnalysisPage::getFigureText (const juce::String& componentId) const
{
    const auto found = figures.find (componentId);
    return found != figures.end() ? found->second->getText() : juce::String();
}

void AnalysisPage::show (const LiveAnalysis& live)
{
    const auto& a = live.figures;
    const bool reading = a.framesRead > 0;
    // Until a frame has been read, figures passed through here show "-". The argument is built
    // before the call even then, so each expression has to cope with empty data by itself.
    const auto orNothing = [reading] (const juce::String& text) { return reading ? text : juce::String (nothing); };

    setFigure ("val_Rate", orNothing (a.rateLabel));
    setFigure ("val_Speed", orNothing (number (a.speedPpm, 1, true)));
    setFigure ("val_EdgeJitter", orNothing (rmsAndPeak (a.edgeJitterUs)));
    setFigure ("val_BitJitter", orNothing (rmsAndPeak (a.bitJitterUs)));
    // back() is reached only when there are steps. Two steps, the last of 12.5 microseconds, read
    // "2, last +12.5" and the unit, in the warning colour.
    setFigure ("val_Steps", orNothing (a.steps.empty() ? juce::String ("none") : juce::String ((int) a.steps.size()) + ", last " + number (a.steps.back().sizeMicroseconds, 1, true) + juce::String::fromUTF8 (" \xc2\xb5s")),
               ! a.steps.empty());
    setFigure ("val_Frames", juce::String (a.framesRead) + " in " + juce::String (live.secondsCovered, 1) + " s");

    setFigure ("val_Peak", orNothing (number (a.peakDbfs, 1)));
    setFigure ("val_PeakToPeak", orNothing (number (a.peakToPeakDbfs, 1)));
    setFigure ("val_DcOffset", orNothing (number (a.dcOffset, 4, true)));
    setFigure ("val_Asymmetry", orNothing (number (a.asymmetryPercent, 2, true)));
    // The limits count only while frames are read, so a "-" that stands for no signal is not
    // coloured as a warning.
    setFigure ("val_RiseTime", orNothing (riseTime (a.riseTimeUs)), reading && outsideRiseTimeLimits (a.riseTimeUs));
    setFigure ("val_FallTime", orNothing (riseTime (a.fallTimeUs)), reading && outsideRiseTimeLimits (a.fallTimeUs));

    setFigure ("val_Polarity", orNothing (LtcAnalysis::polarityName (a.polarity)),
               a.polarity == LtcAnalysis::Polarity::inverted);
    setFigure ("val_ParityBit", orNothing (a.framesWithWrongParity == 0 ? juce::String ("right") : "wrong in " + juce::String (a.framesWithWrongParity) + " frames"),
               a.framesWithWrongParity > 0);
    setFigure ("val_Flags", orNothing (flagsOf (a)));
    setFigure ("val_UserBits", orNothing (userBitsOf (a)));
    setFigure ("val_Timecode", orNothing (a.lastTimecode.toString()));
    // Shown whether or not frames are read. 4800 samples left out at 48000 Hz give "0.10"; a
    // sample rate of zero gives "-" instead of a division by zero.
    setFigure ("val_Dropped", live.sampleRate > 0.0 ? number ((double) live.droppedSamples / live.sampleRate, 2) : nothing,
               live.droppedSamples > 0);

    // Each point is an age in seconds and a jitter in microseconds. With the newest sample at
    // 480000 and an edge at 456000, 48000 Hz gives an age of 0.5. Frames without a finite jitter
    // are left out.
    std::vector<juce::Point<double>> points;
    points.reserve (a.frames.size());

    for (const auto& f : a.frames)
        if (live.sampleRate > 0.0 && std::isfinite (f.edgeJitterUs))
            points.emplace_back (((double) live.newestSample - f.edgeSample) / live.sampleRate, f.edgeJitterUs);

    plot->setPoints (std::move (points));

    errorLines.clearQuick();

    // Walks from the back of the list, where the newest errors are, and stops at errorsShown. Of
    // twelve errors the last eight are listed, while the group's title below still counts all
    // twelve.
    for (auto e = a.errors.rbegin(); e != a.errors.rend() && errorLines.size() < errorsShown; ++e)
    {
        const auto ago = live.sampleRate > 0.0 ? (double) (live.newestSample - e->sample) / live.sampleRate : 0.0;
        // The kind is padded to eight characters and an unknown timecode replaced by dashes, so
        // the columns line up in the list's monospaced font.
        errorLines.add (juce::String (LtcSignalError::kindName (e->kind)).paddedRight (' ', 8)
                        + (e->known ? e->timecode.toString() : juce::String ("--:--:--:--"))
                        + "  " + juce::String (ago, 1) + " s ago");
    }

    errorGroup.setText (a.errors.empty() ? juce::String ("Errors") : "Errors (" + juce::String ((int) a.errors.size()) + ")");
    // The list cannot notice that the array it refers to has changed, so it has to be told to
    // paint again.
    errorList->repaint();
}

//==============================================================================
void AnalysisPage::timerCallback()
{
    const auto snapshot = processor.getAnalysisTap().getSnapshot();

    // The timer may fire more often than the tap publishes; an unchanged sequence number saves
    // rewriting the labels and the plot.
    if (snapshot.sequence != sequenceShown)
    {
        sequenceShown = snapshot.sequence;
        show (snapshot);
    }
}

void AnalysisPage::followVisibility()
{
    const bool showing = isShowing();

    // Only a real change goes on from here, so startWatching() and stopWatching() are called
    // strictly in turn.
    if (showing == watching)
        return;

    watching = showing;
    auto& tap = processor.getAnalysisTap();

    if (showing)
    {
        // Forgets the last sequence number, so the first snapshot after reappearing is shown even
        // if it is the one from before hiding.
        sequenceShown = -1;
        tap.startWatching();
        startTimer (refreshIntervalMs);
    }
    else
    {
        stopTimer();
        tap.stopWatching();
    }
}

//==============================================================================
void AnalysisPage::resized()
{
    auto area = getLocalBounds().reduced (pageMargin);
    int top = 0;

    for (auto* group : figureGroups)
        top = juce::jmax (top, group->getIdealHeight());

    auto row = area.removeFromTop (top);
    // Three equal columns with two gaps. A page 1000 wide leaves 980 inside the margins, and (980
    // - 20) / 3 is 320.
    const auto width = (row.getWidth() - 2 * pageMargin) / 3;

    for (auto* group : figureGroups)
    {
        group->setBounds (row.removeFromLeft (width));
        row.removeFromLeft (pageMargin);
    }

    area.removeFromTop (pageMargin);
    // The plot spans two columns and the gap between them: 2 * 320 + 10 is 650. The error group
    // takes what is left after another gap, 320 here, along with any pixels lost to the integer
    // division.
    jitterGroup.setBounds (area.removeFromLeft (2 * width + pageMargin));
    area.removeFromLeft (pageMargin);
    errorGroup.setBounds (area);

    // Inside the frames, below their titles.
    plot->setBounds (jitterGroup.getLocalBounds().withTrimmedTop (24).reduced (12, 10));
    errorList->setBounds (errorGroup.getLocalBounds().withTrimmedTop (24).reduced (12, 10));
}

void AnalysisPage::parentSizeChanged()
{
    fillParent();
}

void AnalysisPage::parentHierarchyChanged()
{
    fillParent();
}

void AnalysisPage::fillParent()
{
    // There is no parent while the page is being taken off its tab. Setting a new size leads on to
    // resized().
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}
