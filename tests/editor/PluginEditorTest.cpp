/*
 * Drives the real plug-in editor in the way a host and a user would, and checks what the screen
 * and the audio engine show for it. The Rig pushes LTC or silence through the processor, the tests
 * call the editor's timerCallback by hand as its tick, and then they read back labels, meter
 * levels and colours. User actions arrive either through the onValueChanged callback or as
 * synthetic mouse and key events, and their effects are read from the processor's public state and
 * recorded output. The editor works on the processor that created it, so it has to be destroyed
 * before the rig.
 */
#include "editor/PluginEditor.h"
#include "controls/ZelVuMeter2.h"

#include "support/Gallery.h"
#include "support/LtcTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using namespace LtcTestSignals;

// Searches depth first: a child's own ID is compared before its descendants, so the first match in
// that order wins. The parent itself is not compared, and the result is null when nothing below it
// has the ID.
juce::Component* findById (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            return child;

        if (auto* found = findById (*child, id))
            return found;
    }

    return nullptr;
}

// The position is in the target's own coordinates. It also serves as the mouse-down position and
// both times are equal, so the event reads as a single click without a drag.
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, position, now, 1, false };
}

// A press and release in the middle of the control, as the framework would deliver them.
void clickCentre (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    target.mouseDown (mouseEventAt (target, centre, juce::ModifierKeys::leftButtonModifier));
    target.mouseUp (mouseEventAt (target, centre, juce::ModifierKeys::leftButtonModifier));
}

// The text editor hands Return and focus loss to its callbacks through the message queue.
void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

//==============================================================================
/** A prepared processor running in blocks of 512 at 48 kHz, and its editor. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        startAfresh();
    }

    // A new processor and editor, so that each row of a table starts from a clean state.
    void startAfresh()
    {
        // The old editor has to go before the assignment below destroys the rig whose processor
        // created it.
        editor.reset();
        rigHolder = std::make_unique<Rig>();
        // Starts in quarter-frame mode, which the rocker test relies on: its first click must
        // switch to full frames and its second one back.
        rig().processor.sendFullFrame = false;
        editor.reset (dynamic_cast<PluginProjectAudioProcessorEditor*> (rig().processor.createEditor()));
        ASSERT_NE (editor, nullptr);
        ASSERT_NE (editor->getPluginUI(), nullptr);
        opened.clear();
        // Takes the place of the browser: the address is recorded in the list instead of being
        // opened. The list is cleared first, so a restarted editor begins with no entries.
        editor->openWebSite = [this] (const juce::URL& url) { opened.add (url.toString (false)); };
    }

    // Runs while the rig still exists, so the editor never outlives its processor.
    void TearDown() override
    {
        editor.reset();
    }

    Rig& rig() { return *rigHolder; }
    PluginUI& ui() { return *editor->getPluginUI(); }

    // A missing label yields a text that names its ID, so a comparison fails with a readable
    // message instead of dereferencing null.
    juce::String labelText (const char* id)
    {
        auto* label = ui().findLabel (id);
        return label != nullptr ? label->getText() : "<missing " + juce::String (id) + ">";
    }

    juce::TextEditor& field()
    {
        auto* f = ui().findTextEditor ("fld_StartOffset");
        EXPECT_NE (f, nullptr);
        return *f;
    }

    // What a control sends when the user operates it.
    void report (const char* id, double value)
    {
        ASSERT_TRUE (ui().onValueChanged);
        // Calls the same callback that the controls use, with the layout's own product code. No
        // widget changes its look here; tests that check a button's state click it instead.
        ui().onValueChanged (ui().productCode, id, value);
    }

    // Shows a new frame with the given level on the next tick.
    void showFrame (int frames, double volumeDb)
    {
        // The tick detects a new frame by a changed frames value, so the number passed must differ
        // from the one last shown. Passing the same one again makes the tick count as one without
        // a frame, which the meter test uses on purpose.
        rig().processor.currentTimecode.frames = frames;
        rig().processor.lastFrame.volume = volumeDb;
        editor->timerCallback();
    }

    std::unique_ptr<Rig> rigHolder;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor;
    juce::StringArray opened;
};

//==============================================================================
TEST_F (EditorTest, BuildsTheEmbeddedLayoutWithEveryBoundWidget)
{
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 512);
    // The device settings page needs the standalone application, which a test is not.
    EXPECT_EQ (ui().tabs->getTabNames(), juce::StringArray ({ "Zel Ticklane", "Sync", "Analysis", "Help / About" }));

    for (auto* id : { "lbl_TC", "lbl_FPS", "lbl_dBFS" })
        EXPECT_NE (ui().findLabel (id), nullptr) << id;

    EXPECT_NE (ui().findTextEditor ("fld_StartOffset"), nullptr);

    // The seven-segment digits are wide: the whole timecode must fit the display on one line,
    // or the frames would be cut off.
    auto& display = *ui().findLabel ("lbl_TC");
    // The label's border is taken off first, as only the space inside it is available to the
    // digits.
    const auto textArea = display.getBorderSize().subtractedFrom (display.getLocalBounds());
    EXPECT_LE (display.getFont().getStringWidthFloat ("00:00:00:00"), (float) textArea.getWidth());
    EXPECT_GT (display.getFont().getHeight(), 100.0f);

    auto* dialog = editor->getDialog();
    ASSERT_NE (dialog, nullptr);
    // The dialog exists from the start as a hidden child of the layout, so it takes part in the
    // layout's scaling when it is shown.
    EXPECT_EQ (dialog->getParentComponent(), &ui());
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0xFA1A1010));
}

TEST_F (EditorTest, FirstTickShowsZeroTimecodeAndLeavesRateEmpty)
{
    // Puts in a text the tick would not produce, so that the zero timecode found afterwards must
    // have been written by the tick.
    ui().findLabel ("lbl_TC")->setText ("--", juce::dontSendNotification);

    editor->timerCallback();

    EXPECT_EQ (labelText ("lbl_TC"), "00:00:00:00");
    EXPECT_EQ (labelText ("lbl_FPS"), "");
    // With no signal yet the level text rests at the lowest value it shows, while the meter level
    // is exactly zero.
    EXPECT_EQ (labelText ("lbl_dBFS"), "-72.0");
    EXPECT_EQ (editor->getMeterLevel(), 0.0f);
}

struct IncomingSignalCase
{
    double framesPerSecond;
    const char* rateText;
};

// Each rate goes through three phases: reading, counting on without input, and holding. The
// timecode starts at 01:02:03:10 and runs for 50 frames, about two seconds, so hours and minutes
// stay at 1 and 2 whatever the last frame read is.
TEST_F (EditorTest, ShowsTimecodeAndRateCountsOnDimmedWhenTheSignalStopsThenHolds)
{
    const IncomingSignalCase cases[] = { { 25.0, "25 FPS" }, { 29.97, "30 Drop" }, { 24.0, "24 FPS" }, { 30.0, "30 FPS" }, { 23.976, "23.976 FPS" } };

    for (const auto& c : cases)
    {
        startAfresh();
        const auto signal = encodeLtc (c.framesPerSecond, { 1, 2, 3, 10 }, 50);
        rig().run (signal, {}, [this] (juce::int64) { editor->timerCallback(); });
        // One more tick after the last block brings the label level with the timecode the
        // processor holds at the end, which is compared next.
        editor->timerCallback();

        auto* display = ui().findLabel ("lbl_TC");
        ASSERT_NE (display, nullptr);
        // Taken while the signal is being read, as the reference for both the dimmed colour and
        // the return to full strength.
        const auto readColour = display->findColour (juce::Label::textColourId);

        const auto shown = rig().processor.currentTimecode.load();
        EXPECT_EQ (shown.hours, 1) << c.rateText;
        EXPECT_EQ (shown.minutes, 2) << c.rateText;
        EXPECT_EQ (labelText ("lbl_TC"), shown.toString()) << c.rateText;
        EXPECT_EQ (labelText ("lbl_FPS"), c.rateText);
        EXPECT_NEAR (labelText ("lbl_dBFS").getDoubleValue(), -6.0, 0.5) << c.rateText;

        // A fifth of a second without frames: the display counts on, dimmed.
        rig().runSilence (9600);
        editor->timerCallback();
        EXPECT_NE (labelText ("lbl_TC"), shown.toString()) << c.rateText;
        // Dimming is visible as a lower alpha of the text colour, so the comparison does not
        // depend on the exact shade.
        EXPECT_LT (display->findColour (juce::Label::textColourId).getFloatAlpha(), readColour.getFloatAlpha()) << c.rateText;

        // Past the freewheel second it holds, at full strength again.
        rig().runSilence (48000);

        // Thirty ticks without a new frame bring a full meter down to one percent, so forty are
        // enough to take this signal, at about half of full scale, below the 0.01 checked at the
        // end.
        for (int tick = 0; tick < 40; ++tick)
            editor->timerCallback();

        const auto held = labelText ("lbl_TC");
        // Another full second of silence: if the display were still counting, the text would have
        // moved on by many frames.
        rig().runSilence (48000);
        editor->timerCallback();
        EXPECT_EQ (labelText ("lbl_TC"), held) << c.rateText;
        EXPECT_EQ (display->findColour (juce::Label::textColourId), readColour) << c.rateText;
        EXPECT_EQ (labelText ("lbl_FPS"), c.rateText);
        EXPECT_LT (editor->getMeterLevel(), 0.01f) << c.rateText;
    }
}

struct LevelCase
{
    // The meter level is the linear gain, 10 to the power of dB / 20: -6.02 dB gives 0.5 and 2.5
    // dB gives 1.334. The text is limited to the range from -72.0 to 0.0, but the meter level is
    // not capped at 1, as the last row shows.
    double volumeDb;
    const char* text;
    float meterLevel;
};

TEST_F (EditorTest, ShowsTheLevelInDbfsAndDrivesTheMeter)
{
    const auto minusInfinity = -std::numeric_limits<double>::infinity();
    const LevelCase cases[] = {
        { -6.02, "-6.0", 0.5f },
        { -80.0, "-72.0", 0.0f },
        { minusInfinity, "-72.0", 0.0f },
        { -72.0, "-72.0", 0.0f },
        { -71.9, "-71.9", 0.000254f },
        { 0.0, "0.0", 1.0f },
        { 2.5, "0.0", 1.334f },
    };

    for (const auto& c : cases)
    {
        startAfresh();
        // Gets the first tick over with while frames is still 0, so that the 7 shown next is a
        // change and its level is taken up.
        editor->timerCallback();
        showFrame (7, c.volumeDb);

        EXPECT_EQ (labelText ("lbl_dBFS"), c.text) << c.volumeDb;
        EXPECT_NEAR (editor->getMeterLevel(), c.meterLevel, 0.001f) << c.volumeDb;
    }
}

TEST_F (EditorTest, MeterFallsToOnePercentInThirtyTicksAndRisesAtOnce)
{
    editor->timerCallback();
    showFrame (1, 0.0);
    ASSERT_FLOAT_EQ (editor->getMeterLevel(), 1.0f);

    // Makes 29 ticks, and the one after the loop is the thirtieth. A constant ratio of about 0.858
    // per tick would leave 0.0117 after 29 and 0.01 after 30, so the two checks pin the fall to
    // the exact tick.
    for (int tick = 1; tick < 30; ++tick)
        editor->timerCallback();

    EXPECT_GT (editor->getMeterLevel(), 0.0101f);
    editor->timerCallback();
    EXPECT_NEAR (editor->getMeterLevel(), 0.01f, 0.0005f);

    // The same frames value again is no new frame: the meter keeps falling.
    showFrame (1, 0.0);
    EXPECT_LT (editor->getMeterLevel(), 0.01f);

    // A changed frames value lifts the meter from below one percent to the new level within a
    // single tick, with no gradual rise.
    showFrame (2, -6.02);
    EXPECT_NEAR (editor->getMeterLevel(), 0.5f, 0.001f);

    auto* meter = dynamic_cast<ZelVuMeter2*> (findById (ui(), "vuMeter"));
    ASSERT_NE (meter, nullptr);
    // The widget is fed on a decibel scale, where 72 dB fill its whole length: -6.02 dB stands at
    // 65.98 / 72, about 0.916, while the editor's own level for the same frame is the linear 0.5.
    EXPECT_NEAR (meter->getLevel(), (72.0f - 6.02f) / 72.0f, 0.001f);

    // Once the level is below what the meter can show, the fall ends at zero.
    for (int tick = 0; tick < 60; ++tick)
        editor->timerCallback();

    // Exact equality is intended: a fall by a ratio alone would approach zero without reaching it,
    // so the level has to be set to zero at the lower end.
    EXPECT_EQ (editor->getMeterLevel(), 0.0f);
    EXPECT_EQ (meter->getLevel(), 0.0f);
}

//==============================================================================
struct GenerateCase
{
    const char* typed;
    // Counted from 1, as the combo box reports it: 1 is 24, 2 is 25, 3 is 30 and 4 is 29.97
    // drop-frame.
    double comboItem;
    const char* fieldAfter;
    // The first timecode expected in the generated audio itself, not just in the field.
    Timecode start;
    double framesPerSecond;
    const char* rateText;
};

TEST_F (EditorTest, GenerateStartsFromTheTypedOffsetAtTheChosenRate)
{
    // Typed numbers fill the timecode from the right, so 2.15.12 means 2 minutes, 15 seconds and
    // 12 frames. Each part is limited by itself, and the frames by the chosen rate: 0.29 becomes
    // frame 23 at 24 FPS but stays 29 at 29.97. Ten minutes is a valid drop-frame start, since
    // every tenth minute keeps its frames 00 and 01.
    const GenerateCase cases[] = {
        { "2.15.12", 2.0, "00:02:15:12", { 0, 2, 15, 12 }, 25.0, "25 FPS" },
        { "", 1.0, "", { 0, 0, 0, 0 }, 24.0, "24 FPS" },
        { "1:2:3:4", 3.0, "01:02:03:04", { 1, 2, 3, 4 }, 30.0, "30 FPS" },
        { "99:99:99:99", 2.0, "23:59:59:24", { 23, 59, 59, 24 }, 25.0, "25 FPS" },
        { "0.29", 1.0, "00:00:00:23", { 0, 0, 0, 23 }, 24.0, "24 FPS" },
        { "0.29", 4.0, "00:00:00:29", { 0, 0, 0, 29 }, 29.97, "30 Drop" },
        { "10.0.0", 4.0, "00:10:00:00", { 0, 10, 0, 0 }, 29.97, "30 Drop" },
    };

    for (const auto& c : cases)
    {
        startAfresh();
        field().setText (c.typed, juce::dontSendNotification);
        // The rate has to be chosen before Generate is pressed, because it decides the highest
        // frame number the typed offset may keep.
        report ("cmb_GenFPS", c.comboItem);
        report ("btn_Generate", 1.0);

        EXPECT_EQ (field().getText(), c.fieldAfter) << c.typed;
        ASSERT_TRUE (rig().processor.generating.load()) << c.typed;

        rig().runSilence (3 * 48000);
        editor->timerCallback();

        // The decoder is given the length of one frame in samples, for example 48000 / 25 = 1920.
        // An exact start frame at the front of the list shows that no frame is lost when
        // generating begins.
        const auto frames = parseFrames (rig().out0, sampleRate / c.framesPerSecond);
        ASSERT_FALSE (frames.empty()) << c.typed;
        EXPECT_EQ (frames.front().timecode, c.start) << c.typed;
        EXPECT_EQ (rig().out1, rig().out0) << c.typed;
        EXPECT_EQ (labelText ("lbl_FPS"), c.rateText) << c.typed;

        report ("btn_Generate", 0.0);
        EXPECT_FALSE (rig().processor.generating.load()) << c.typed;
        EXPECT_EQ (field().getText(), c.fieldAfter) << c.typed;

        // The output buffer keeps growing, so its size now marks where the stop happened. The
        // first 2048 samples after it are left out, which gives the output time to end; from there
        // on each sample must be exactly zero.
        const auto generated = rig().out0.size();
        rig().runSilence (4096);
        EXPECT_TRUE (std::all_of (rig().out0.begin() + (long) generated + 2048, rig().out0.end(),
                                  [] (float s) { return s == 0.0f; }))
            << c.typed;
    }
}

// Uses a processor of its own that was never prepared, unlike the one in the rig, so there is no
// running audio to generate into.
TEST_F (EditorTest, GenerateWithoutARunningDeviceLeavesTheButtonOnGenerate)
{
    PluginProjectAudioProcessor unprepared;
    std::unique_ptr<PluginProjectAudioProcessorEditor> idle (
        dynamic_cast<PluginProjectAudioProcessorEditor*> (unprepared.createEditor()));
    auto* button = dynamic_cast<juce::Button*> (findById (*idle->getPluginUI(), "btn_Generate"));
    ASSERT_NE (button, nullptr);

    // A real click passes through the button's own toggling, so the state checked below shows that
    // the button was set back after the start was refused.
    clickCentre (*button);

    EXPECT_FALSE (unprepared.generating.load());
    EXPECT_FALSE (button->getToggleState());
    EXPECT_EQ (idle->getPluginUI()->findTextEditor ("fld_StartOffset")->getText(), "00:00:00:00");
}

struct ReturnCase
{
    const char* typed;
    const char* shown;
};

// Leaves the field through both paths that complete an entry. The numbers fill from the right as
// they do for Generate: 10 means ten frames and 2.0 means two seconds.
TEST_F (EditorTest, ReturnAndFocusLossNormaliseTheOffsetWithoutStarting)
{
    const ReturnCase cases[] = { { "10", "00:00:00:10" }, { "", "00:00:00:00" }, { "2.0", "00:00:02:00" } };

    for (const auto& c : cases)
    {
        field().setText (c.typed, juce::dontSendNotification);
        field().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages();
        EXPECT_EQ (field().getText(), c.shown) << c.typed;

        // The raw text is put back first, so that the focus loss has to normalise it by itself and
        // cannot pass on the result of the Return key.
        field().setText (c.typed, juce::dontSendNotification);
        field().focusLost (juce::Component::focusChangedByMouseClick);
        pumpMessages();
        EXPECT_EQ (field().getText(), c.shown) << c.typed;
    }

    EXPECT_FALSE (rig().processor.generating.load());
}

TEST_F (EditorTest, RockerSwitchesQuarterFramesToFullFramesFromTheNextBlock)
{
    auto* rocker = dynamic_cast<juce::Button*> (findById (ui(), "btn_MTC_Type"));
    ASSERT_NE (rocker, nullptr);

    // Quarter frames need a detected rate, which the wrap after frame 24 gives early on.
    const auto signal = encodeLtc (25.0, { 0, 0, 10, 15 }, 60);
    // Must be a multiple of the 512-sample block, because the callback compares block positions
    // for equality. At 51200 samples, a little over one second, the wrap at frame 24 lies well
    // behind and more than a second of signal is still to come.
    const juce::int64 switchAt = 100 * 512;

    rig().run (signal, signal, [&] (juce::int64 position) {
        if (position == switchAt)
            clickCentre (*rocker);
    });

    EXPECT_TRUE (rig().processor.sendFullFrame.load());

    int quarterBefore = 0, quarterAfter = 0, fullBefore = 0, fullAfter = 0;

    // An event exactly at the switch position counts as after it. No quarter frames at all on that
    // side therefore means that the block starting there already uses the new mode.
    for (const auto& e : rig().quarterFrames())
        ++(e.position < switchAt ? quarterBefore : quarterAfter);

    for (const auto& e : rig().fullFrames())
        ++(e.position < switchAt ? fullBefore : fullAfter);

    // Before the switch only the full frame that announces the lock.
    EXPECT_GT (quarterBefore, 8);
    EXPECT_EQ (fullBefore, 1);
    EXPECT_EQ (quarterAfter, 0);
    EXPECT_GT (fullAfter, 10);

    clickCentre (*rocker);
    EXPECT_FALSE (rig().processor.sendFullFrame.load());
}

TEST_F (EditorTest, ComboAndLogoReachTheEngineAndTheWebSite)
{
    struct ComboCase
    {
        double item;
        int index;
    };

    // The reported item is cut down to a whole number and then lowered by one: 2.9 becomes item 2
    // and index 1, where rounding would have given index 2.
    for (const auto& c : { ComboCase { 1.0, 0 }, ComboCase { 4.0, 3 }, ComboCase { 2.9, 1 } })
    {
        report ("cmb_GenFPS", c.item);
        EXPECT_EQ (rig().processor.generatorRateIndex.load(), c.index) << c.item;
    }

    // An unknown ID must pass without effect, while the logo opens the site for either value,
    // which makes two entries from the two reports. The rate index is still 1 from the last combo
    // case, so none of these reports touched it.
    report ("unknown_control", 1.0);
    report ("btn_About", 0.0);
    report ("btn_About", 1.0);

    ASSERT_EQ (opened.size(), 2);
    EXPECT_EQ (opened[0], TICKLANE_MAKER_URL);
    EXPECT_EQ (rig().processor.generatorRateIndex.load(), 1);
    EXPECT_FALSE (rig().processor.generating.load());
}

//==============================================================================
struct ScaleCase
{
    // The scale is the smaller of width / 1024 and height / 512, and the spare space is split
    // evenly. At 1536 by 512 that is a scale of 1 and (1536 - 1024) / 2 = 256 pixels on each side;
    // at 512 by 512 it is 0.5 with 128 pixels above and below.
    int width, height;
    float scale;
    juce::Rectangle<int> layoutArea;
};

TEST_F (EditorTest, ScalesTheLayoutToFitAndLetterBoxesIt)
{
    const ScaleCase cases[] = {
        { 1536, 512, 1.0f, { 256, 0, 1024, 512 } },
        { 2048, 1024, 2.0f, { 0, 0, 2048, 1024 } },
        { 1024, 1024, 1.0f, { 0, 256, 1024, 512 } },
        { 512, 512, 0.5f, { 0, 128, 512, 256 } },
        { 1024, 512, 1.0f, { 0, 0, 1024, 512 } },
    };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);

        EXPECT_EQ (ui().getTransform().mat00, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ (ui().getTransform().mat11, c.scale) << c.width << "x" << c.height;
        // The layout keeps its design width at each size; only the transform enlarges or shrinks
        // it. That is why the visible area is read with getBoundsInParent, which includes the
        // transform.
        EXPECT_EQ (ui().getWidth(), 1024) << c.width << "x" << c.height;
        EXPECT_EQ (ui().getBoundsInParent(), c.layoutArea) << c.width << "x" << c.height;

        const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Picks the middle of the left bar if there is one, otherwise the middle of the top bar.
        // When the layout fills the editor there is no bar, and the point is not used.
        const auto bar = c.layoutArea.getX() > 0 ? juce::Point<int> (c.layoutArea.getX() / 2, c.height / 2)
                                                 : juce::Point<int> (c.width / 2, c.layoutArea.getY() / 2);

        if (c.layoutArea != editor->getLocalBounds())
        {
            EXPECT_EQ (snapshot.getPixelAt (bar.x, bar.y), juce::Colour (0xFF000000)) << c.width << "x" << c.height;
        }

        // Inside the layout, below the tab bar, the main page's own colour shows.
        const auto inside = c.layoutArea.getRelativePoint (0.5f, 0.97f);
        EXPECT_EQ (snapshot.getPixelAt (inside.x, inside.y), juce::Colour (0xFF404044)) << c.width << "x" << c.height;
    }

    // An empty editor has no meaningful scale, so this checks that passing through that size
    // leaves nothing behind that spoils the next ordinary one.
    editor->setSize (0, 0);
    editor->setSize (1024, 512);
    EXPECT_EQ (ui().getBoundsInParent(), editor->getLocalBounds());
}

//==============================================================================
TEST_F (EditorTest, PutsTheSyncSettingsOnAPageOfTheirOwn)
{
    auto* page = ui().findPage ("panel_sync");
    ASSERT_NE (page, nullptr);
    auto* sync = editor->getSyncSettings();
    ASSERT_NE (sync, nullptr);
    EXPECT_EQ (sync->getParentComponent(), page);

    // The tab is looked up by its name, so the test does not depend on which other pages the
    // layout or the kind of application adds.
    const auto index = ui().tabs->getTabNames().indexOf ("Sync");
    ASSERT_GE (index, 0);
    EXPECT_EQ (ui().getPage (index), page);
    ui().tabs->setCurrentTabIndex (index);
    pumpMessages();

    // Below the 30-pixel tab bar the page has the window inside the host's one-pixel edge,
    // and every group fits there.
    EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (1, 30, 1022, 481));
    EXPECT_EQ (sync->getBounds(), page->getLocalBounds());
    EXPECT_TRUE (sync->groupsFit());
    EXPECT_EQ (ui().tabs->getCurrentContentComponent(), page);
    EXPECT_TRUE (page->isVisible());

    // As the app shows it, for a look by eye: the path is printed.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ticklane-gallery");
    folder.createDirectory();
    Gallery::save (*editor, folder, "sync_page", 1.0f);
    const auto file = folder.getChildFile ("sync_page.png");
    // The image is read back from the saved file, so the pixel checks below also confirm that the
    // gallery picture was written correctly.
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (image.isValid()) << file.getFullPathName();
    EXPECT_EQ (image.getBounds(), editor->getLocalBounds());

    // Converts the field's bounds to editor coordinates. These equal image pixels because the
    // picture was saved at a scale of 1.
    const auto field = editor->getLocalArea (&sync->getFreewheelField(), sync->getFreewheelField().getLocalBounds());
    EXPECT_EQ (image.getPixelAt (field.getRight() - 8, field.getCentreY()), juce::Colour (SyncSettingsComponent::fieldColour));
    EXPECT_EQ (image.getPixelAt (1000, 495), juce::Colour (0xFF404044));

    // The group's title is drawn on its frame: light pixels where the text is.
    const auto group = editor->getLocalArea (sync->getGroups()[0], sync->getGroups()[0]->getLocalBounds());
    // Counts pixels brighter than 0.8 in a strip of 110 by 16 at the top left of the frame. A
    // count above a modest limit tolerates differences in font rendering between systems.
    int lightPixels = 0;

    for (int x = group.getX() + 10; x < group.getX() + 120; ++x)
        for (int y = group.getY(); y < group.getY() + 16; ++y)
            lightPixels += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;

    EXPECT_GT (lightPixels, 40);

    // A layout without the panel has no sync page.
    editor->buildUserInterface ("<Product Width=\"1024\" Height=\"512\"><MainWindow><Panel ID=\"p\" Name=\"Only\"/></MainWindow></Product>");
    EXPECT_EQ (editor->getSyncSettings(), nullptr);
}

// The timer and the control callback must work when the widgets they normally read and write do
// not exist. One editor is rebuilt with each layout in turn, on a single prepared rig.
TEST (EditorWithoutLayout, SkipsEveryMissingWidget)
{
    Rig rig;
    std::unique_ptr<PluginProjectAudioProcessorEditor> editor (
        dynamic_cast<PluginProjectAudioProcessorEditor*> (rig.processor.createEditor()));

    for (auto* layout : { "", "<Product Width=\"1024\" Height=\"512\"><MainWindow><Panel ID=\"p\" Name=\"Only\"/></MainWindow></Product>" })
    {
        editor->buildUserInterface (layout);
        auto& ui = *editor->getPluginUI();
        EXPECT_EQ (ui.findTextEditor ("fld_StartOffset"), nullptr);

        // The first tick after this sees a new frame and the second sees none, so both ways
        // through the timer run without labels or meter.
        rig.processor.currentTimecode.frames = 5;
        editor->timerCallback();
        editor->timerCallback();

        ASSERT_TRUE (ui.onValueChanged);
        // Generate has to start and stop the engine even with no offset field to read from, and
        // whatever product code is passed.
        ui.onValueChanged ({}, "btn_Generate", 1.0);
        EXPECT_TRUE (rig.processor.generating.load());
        ui.onValueChanged ({}, "btn_Generate", 0.0);
        EXPECT_FALSE (rig.processor.generating.load());
        rig.processor.currentTimecode.frames = 0;
    }
}

} // namespace
