#include "LayoutTestSupport.h"

#include "controls/ZelCustomComboBox.h"
#include "textviews/TextFieldWithLabel.h"

using namespace LayoutTest;

namespace
{
//==============================================================================
// The gallery layout uses every control type at least once, with pictures of its own beside it.
juce::File galleryFolder()
{
    return juce::File (TICKLANE_GALLERY_DIR);
}

/** The page a control lies on and the control, or -1 and nullptr. */
std::pair<int, juce::Component*> findOnPages (const PluginUI& ui, const juce::String& id)
{
    std::function<juce::Component*(juce::Component&)> search = [&] (juce::Component& parent) -> juce::Component* {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                return child;

            if (auto* found = search (*child))
                return found;
        }

        return nullptr;
    };

    for (int i = 0; i < ui.getNumPages(); ++i)
        if (auto* found = search (*ui.getPage (i)))
            return { i, found };

    return { -1, nullptr };
}

// The on-screen keyboard finds the key under the mouse only on a screen, so the gallery goes
// into a window on the private display this executable runs.
class GalleryLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui.setTopLeftPosition (20, 20);
        ui.addToDesktop (0);
        ui.onMidiMessage = [this] (const juce::MidiMessage& m) { midi.push_back (m); };
        ui.setResourceFolder (galleryFolder());
        ui.onParameterSkipped = [this] (const juce::String& id, const juce::String& reason) {
            skipped.add (id + ": " + reason);
        };

        ui.buildFromXml (galleryFolder().getChildFile ("GalleryLayout.xml").loadFileAsString());
        ASSERT_EQ (ui.getNumPages(), 3);
    }

    void TearDown() override
    {
        ui.removeFromDesktop();
    }

    TestUI ui;
    ReportLog log { ui };
    juce::StringArray skipped;
    std::vector<juce::MidiMessage> midi;
};

//==============================================================================
// What a user does to a control; each sends the events the framework would deliver.
enum class Action
{
    click,
    dragUp,
    dragDown,
    dragRight,
    swipeLeft,
    keyUp,
    keyDown,
    type,
    pickSecondItem,
    playD
};

/** A press at the centre, a move by the given distance and the release there. */
void drag (juce::Component& c, juce::Point<float> by)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> at, bool dragged) -> juce::MouseEvent {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre, now, 1, dragged };
    };

    c.mouseDown (event (centre, false));
    c.mouseDrag (event (centre + by, true));
    c.mouseUp (event (centre + by, true));
}

void perform (Action action, juce::Component& control)
{
    switch (action)
    {
        case Action::click: click (control); break;
        case Action::dragUp: drag (control, { 0.0f, -32.0f }); break;
        case Action::dragDown: drag (control, { 0.0f, 32.0f }); break;
        case Action::dragRight: drag (control, { 50.0f, 0.0f }); break;
        case Action::keyUp: control.keyPressed (juce::KeyPress (juce::KeyPress::upKey)); break;
        case Action::keyDown: control.keyPressed (juce::KeyPress (juce::KeyPress::downKey)); break;
        case Action::type:
        {
            // A labelled text field takes the keys in its editor.
            auto* editor = dynamic_cast<juce::TextEditor*> (&control);

            for (int i = 0; editor == nullptr && i < control.getNumChildComponents(); ++i)
                editor = dynamic_cast<juce::TextEditor*> (control.getChildComponent (i));

            if (editor != nullptr)
                editor->keyPressed (juce::KeyPress ('!', {}, '!'));
            break;
        }

        case Action::swipeLeft:
            // The finger drags the strip; the view follows it (as the framework's drag-to-scroll
            // does) and lets go 1.2 pictures along.
            if (auto* selector = dynamic_cast<juce::Viewport*> (&control))
            {
                const auto centre = control.getLocalBounds().getCentre().toFloat();
                control.mouseDown (LayoutTest::mouseEventAt (control, centre));
                control.mouseDrag (LayoutTest::mouseEventAt (control, centre - juce::Point<float> (30.0f, 0.0f)));
                selector->setViewPosition (control.getWidth() * 6 / 5, 0);
                control.mouseUp (LayoutTest::mouseEventAt (control, centre - juce::Point<float> (30.0f, 0.0f)));
            }
            break;

        case Action::playD:
            if (auto* keys = dynamic_cast<juce::MidiKeyboardComponent*> (&control))
            {
                // The D above middle C (middle C lies under the scroll button), low on the key,
                // below the black keys beside it.
                const auto key = keys->getRectangleForKey (62);
                const auto e = LayoutTest::mouseEventAt (control, { key.getCentreX(), key.getY() + 0.9f * key.getHeight() });
                control.mouseDown (e);
                control.mouseUp (e);
            }
            break;

        case Action::pickSecondItem:
            if (auto* box = dynamic_cast<ZelCustomComboBox*> (&control))
                click (*box->getItem (1));
            break;
    }

    // Some controls tell their listeners asynchronously.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

struct Drive
{
    const char* id;
    Action action;
    Reports expected; // sorted by identifier
};

const Drive drives[] = {
    { "grp_buttons", Action::click, {} },
    { "btn_square", Action::click, { { "btn_square", 1.0 } } },
    { "btn_logo", Action::click, { { "btn_logo", 0.0 } } },
    { "tgl_loop", Action::click, { { "tgl_loop", 1.0 } } },
    { "rad_b", Action::click, { { "rad_a", 0.0 }, { "rad_b", 1.0 } } },
    { "btn_reset", Action::click, { { "btn_reset", 0.0 } } },
    { "rck_mode", Action::click, { { "rck_mode", 1.0 } } },
    { "cmb_rate", Action::keyDown, { { "cmb_rate", 3.0 } } },
    { "ccb_mode", Action::pickSecondItem, { { "ccb_mode", 2.0 } } },
    { "lbl_click", Action::click, { { "lbl_click", 0.0 } } },
    { "lbl_lcd", Action::click, {} },
    { "txt_name", Action::type, {} },
    { "sld_level", Action::keyUp, { { "sld_level", 5.5 } } },
    { "sld_trim", Action::keyDown, { { "sld_trim", -0.12 } } },
    { "vu_level", Action::click, {} },
    { "btn_lamp", Action::click, { { "btn_lamp", 1.0 } } },
    // Knobs and sliders turn a full range over 128 pixels, or over their width when longer.
    { "knob_gain", Action::dragUp, { { "knob_gain", 0.75 } } },
    { "knob_pan", Action::dragUp, { { "knob_pan", 0.5 } } },
    { "isl_fader", Action::dragDown, { { "isl_fader", 0.5 } } },
    { "csl_mix", Action::dragRight, { { "csl_mix", 0.5 } } },
    // The handle (24 pixels) centres under the pointer and travels 148 pixels; press and
    // release each report both axes.
    { "pad_xy", Action::click, { { "pad_x", 68.0 / 148.0 }, { "pad_x", 68.0 / 148.0 }, { "pad_y", 68.0 / 148.0 }, { "pad_y", 68.0 / 148.0 } } },
    { "ndl_level", Action::click, {} },
    { "led_sync", Action::click, {} },
    { "anim_busy", Action::click, {} },
    { "sel_shape", Action::swipeLeft, { { "sel_shape", 1.0 / 3.0 } } },
    { "kbd", Action::playD, {} }, // notes go to onMidiMessage, checked below
    { "tbl_takes", Action::click, {} },
    { "fld_take", Action::type, {} },
    { "menu_main", Action::click, {} },
    { "html_notes", Action::click, {} },
};

TEST_F (GalleryLayout, EachControlReportsItsIdentifierAndValueAfterAUserAction)
{
    for (const auto& drive : drives)
    {
        SCOPED_TRACE (drive.id);
        const auto [page, control] = findOnPages (ui, drive.id);
        ASSERT_NE (control, nullptr);

        // A user acts on the page that is shown.
        ui.tabs->setCurrentTabIndex (page);
        log.reports.clear();
        perform (drive.action, *control);

        auto reports = log.idsAndValues();
        std::sort (reports.begin(), reports.end());
        ASSERT_EQ (reports.size(), drive.expected.size());

        for (size_t i = 0; i < reports.size(); ++i)
        {
            EXPECT_EQ (reports[i].first, drive.expected[i].first);
            EXPECT_NEAR (reports[i].second, drive.expected[i].second, 1e-6); // the pad counts in floats
        }

        for (const auto& report : log.reports)
            EXPECT_EQ (report.code, "GAL");
    }

    // The note with the velocity of where on the key it was pressed, then its release, on
    // channel 1.
    ASSERT_EQ (midi.size(), 2u);
    EXPECT_TRUE (midi[0].isNoteOn());
    EXPECT_EQ (midi[0].getRawData()[0], 0x90);
    EXPECT_EQ (midi[0].getNoteNumber(), 62);
    EXPECT_TRUE (midi[1].isNoteOff());
    EXPECT_EQ (midi[1].getRawData()[0], 0x80);
    EXPECT_EQ (midi[1].getNoteNumber(), 62);

    // The text editors report nothing: the host reads what was typed.
    EXPECT_EQ (ui.findTextEditor ("txt_name")->getText().removeCharacters ("!"), "Ticklane");
    EXPECT_TRUE (ui.findTextEditor ("txt_name")->getText().containsChar ('!'));
    auto* field = dynamic_cast<TextFieldWithLabel*> (findOnPages (ui, "fld_take").second);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getEditor().getText(), "!");

    // Closing the menu left a delayed hide (its 250 ms slide) waiting for the message loop;
    // let it run rather than leave its timer behind when the test ends.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

TEST_F (GalleryLayout, UsesEveryControlTypeAndTakesItsPicturesFromItsOwnFolder)
{
    const auto layout = juce::XmlDocument::parse (galleryFolder().getChildFile ("GalleryLayout.xml"));
    ASSERT_NE (layout, nullptr);

    juce::StringArray types;

    for (auto* panel : layout->getChildByName ("MainWindow")->getChildIterator())
        for (auto* parameter : panel->getChildIterator())
            types.addIfNotAlreadyThere (parameter->getStringAttribute ("Type"));

    juce::StringArray everyType { "Group", "ImgKnob", "ImgButton", "SquareButton", "SingleImgButton", "ImgSlider", "Slider",
                                  "CustomSlider", "CustomKnob", "ComboBox", "CustomComboBox", "ToggleButton", "RadioButton",
                                  "TextButton", "Label", "PadXY", "NeedleVuMeter", "Keyboard", "HtmlView", "TableList",
                                  "ImgSlideSelector", "TextField", "TextEditor", "vuMeter", "ImgAnimation", "SlideMenu",
                                  "RockerSwitch", "LED" };
    ASSERT_EQ (everyType.size(), 28);
    types.sort (false);
    everyType.sort (false);
    EXPECT_EQ (types, everyType);

    EXPECT_TRUE (skipped.isEmpty()) << skipped.joinIntoString ("\n");

    // The logo exists only beside the layout, the display font only among the embedded files.
    auto* logo = findOnPages (ui, "btn_logo").second;
    ASSERT_NE (logo, nullptr);
    EXPECT_EQ (logo->getBounds(), juce::Rectangle<int> (200, 56, 140, 44));
    EXPECT_NE (ui.findLabel ("lbl_lcd")->getFont().getTypefaceName(), juce::Font().getTypefaceName());
}
} // namespace
