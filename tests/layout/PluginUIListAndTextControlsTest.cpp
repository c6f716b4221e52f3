/*
 * Describes keyboards, slide selectors, tables, text fields, HTML views and slide menus as XML,
 * builds them onto a page and checks what the attributes turned into. A test calls `build` first,
 * then fetches its controls by identifier with `control`, because nothing exists to look up before
 * that. Values travel two ways: `ui.setValueById` pushes one into a control, and `log` collects
 * what the controls report outward. A pushed value must move the control without adding to the
 * log. Selector snaps run on the message loop, so tests that start one pump messages until it has
 * finished.
 */
#include "LayoutTestSupport.h"
#include "support/MessagePump.h"

#include "controls/MidiKeyboardWithOverlays.h"
#include "controls/ZelImageSlideSelector.h"
#include "controls/ZelSlideMenu.h"
#include "controls/ZelTableList.h"
#include "textviews/TextFieldWithLabel.h"
#include "textviews/ZelHtmlTextEdit.h"

using namespace LayoutTest;

namespace
{
//==============================================================================
class PluginUIListAndTextControls : public OnePageFixture
{
protected:
    // Makes a mouse event by hand so that a test can call a component's mouse methods directly. A
    // negative x in `down` means no separate press position, and the event then counts as pressed
    // at `p`. For a drag, pass the real press: `p` at 10 with `down` at 60 gives a movement of 50
    // pixels to the left.
    juce::MouseEvent mouse (juce::Component& c, juce::Point<float> p, bool wasDragged = false,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                            juce::Point<float> down = { -1.0f, -1.0f })
    {
        const auto now = juce::Time::getCurrentTime();
        // The press and the event share one time stamp, so no time passes between them, and the
        // click count is fixed at 1.
        return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, down.x < 0 ? p : down, now, 1, wasDragged };
    }

    // Finds out by trying whether the table allows multiple selection: it selects row 0, adds row
    // 2 and counts. A table limited to one selected row drops row 0 and gives 1, not 2. The probe
    // overwrites the row count and leaves the table with no rows and no selection, so don't call
    // it on a table whose contents still matter.
    static bool keepsSeveralRowsSelected (ZelTableList& table)
    {
        table.setNumRows (3);
        table.getTable().selectRow (0);
        // The last argument, false, asks to keep the rows already selected. With true, row 0 would
        // be dropped in every mode and the probe could not tell the modes apart.
        table.getTable().selectRow (2, true, false);
        const auto several = table.getTable().getNumSelectedRows() == 2;
        // The result is taken before this clean-up, which would otherwise bring the count to 0.
        table.getTable().deselectAllRows();
        table.setNumRows (0);
        return several;
    }
};

//==============================================================================
struct KeyboardCase
{
    // Pasted unchanged into the Keyboard element, and printed when an expectation fails so that
    // the case can be recognised.
    const char* attributes;
    // The values expected after limiting, not the ones written in the attributes.
    int start, end, channel;
    float keyWidth;
};
// Notes are limited to 0 to 127 and channels to 1 to 16, so -5, 300 and 99 become 0, 127 and 16.
// An end below the start is raised to it: 80 and 20 give 80 and 80. Without VisibleNotes a key is
// 20 pixels wide. VisibleNotes="0" counts as one key across the 300 pixels, and 9999 is cut to
// 128, which gives 300 / 128 = 2.34375.
const KeyboardCase keyboardCases[] = {
    { "StartNote=\"36\" EndNote=\"96\" Channel=\"10\"", 36, 96, 10, 20.0f },
    { "", 0, 0, 1, 20.0f },
    { "StartNote=\"-5\" EndNote=\"300\" Channel=\"99\"", 0, 127, 16, 20.0f },
    { "StartNote=\"80\" EndNote=\"20\" Channel=\"-3\"", 80, 80, 1, 20.0f },
    { "StartNote=\"0\" EndNote=\"127\" VisibleNotes=\"0\"", 0, 127, 1, 300.0f },
    { "StartNote=\"0\" EndNote=\"127\" VisibleNotes=\"9999\"", 0, 127, 1, 2.34375f },
};

TEST_F (PluginUIListAndTextControls, KeyboardSettingsStayInsideTheirRanges)
{
    juce::String parameters;

    // All the cases go onto one page under the identifiers k0, k1 and so on. The loop below
    // rebuilds the same names from the index, so both must count alike.
    for (int i = 0; i < (int) std::size (keyboardCases); ++i)
        parameters << "<Parameter ID=\"k" << i << "\" Type=\"Keyboard\" Width=\"300\" Height=\"60\"><Keyboard "
                   << keyboardCases[i].attributes << "/></Parameter>";

    build (parameters);

    for (int i = 0; i < (int) std::size (keyboardCases); ++i)
    {
        const auto& c = keyboardCases[i];
        auto& keys = control<MidiKeyboardWithOverlays> ("k" + juce::String (i));
        EXPECT_EQ (keys.getRangeStart(), c.start) << c.attributes;
        EXPECT_EQ (keys.getRangeEnd(), c.end) << c.attributes;
        EXPECT_EQ (keys.getMidiChannel(), c.channel) << c.attributes;
        // The mask has one bit per channel and channel 1 is bit 0. Channel 10 therefore gives 1 <<
        // 9, which is 512.
        EXPECT_EQ (keys.getMidiChannelsToDisplay(), 1 << (c.channel - 1));
        EXPECT_FLOAT_EQ (keys.getKeyWidth(), c.keyWidth) << c.attributes;
    }
}

TEST_F (PluginUIListAndTextControls, KeyboardColoursDeriveFromTheWhiteKeys)
{
    // Just the white key colour is given here; the pressed key and scroll button colours checked
    // below are worked out from it.
    build ("<Parameter ID=\"keys\" Type=\"Keyboard\" Width=\"300\" Height=\"60\">"
           "<Keyboard StartNote=\"0\" EndNote=\"127\" Channel=\"2\" WhiteColor=\"0xFFE0D0C0\" Scroll=\"yes\"/></Parameter>");

    auto& keys = control<MidiKeyboardWithOverlays> ("keys");
    const juce::Colour white (0xFFE0D0C0);
    EXPECT_EQ (keys.findColour (juce::MidiKeyboardComponent::whiteNoteColourId), white);
    // An alpha of zero makes the overlay invisible, so a key does not change when the pointer
    // passes over it.
    EXPECT_EQ (keys.findColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId).getARGB(), 0x00FFFFFFu);
    EXPECT_EQ (keys.findColour (juce::MidiKeyboardComponent::keyDownOverlayColourId), white.darker (0.4f));
    EXPECT_EQ (keys.findColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId),
               white.darker (0.4f).withAlpha (0.75f));
    // A proportion of 1 makes the black keys as long as the white ones.
    EXPECT_FLOAT_EQ (keys.getBlackNoteLengthProportion(), 1.0f);
    // Counts the visible child buttons, which are the two that scroll the keyboard. Notes 0 to 127
    // hold 75 white keys, and at 20 pixels each they need 1500 pixels, far more than the 300
    // available.
    int visibleButtons = 0;

    for (auto* child : keys.getChildren())
        visibleButtons += dynamic_cast<juce::Button*> (child) != nullptr && child->isVisible() ? 1 : 0;

    EXPECT_EQ (visibleButtons, 2);

    // Only a keyboard that scrolls can start anywhere but its lowest note.
    EXPECT_EQ (keys.getLowestVisibleKey(), 60);
}

//==============================================================================
TEST_F (PluginUIListAndTextControls, SelectorReportsItsFrameAsAFractionAndTakesPushedValuesQuietly)
{
    // The logo is 680 pixels wide: five frames of 136.
    build ("<Parameter ID=\"sel\" Type=\"ImgSlideSelector\" Label=\"Pick\" PosX=\"5\" PosY=\"6\" Width=\"136\" Height=\"219\">"
           "<ImgSlideSelector SlideImage=\"logo_Zel_680x219.png\" Frames=\"5\" ShowArrows=\"true\" ArrowColor=\"0xFF00FF00\"/></Parameter>");

    auto& selector = control<ZelImageSlideSelector> ("sel");
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (5, 6, 136, 219));
    EXPECT_EQ (selector.getName(), "Pick");
    EXPECT_EQ (selector.getNumFrames(), 5);
    EXPECT_TRUE (selector.isShowingArrows());
    EXPECT_EQ (selector.getArrowColour().getARGB(), 0xFF00FF00u);

    // Plays a drag from x = 60 to x = 10. The view is then put at 218 by hand, which fixes where
    // the release finds it. That lies between frame 1 at 136 and frame 2 at 272, closer to frame
    // 2. Frame 2 of 0 to 4 is reported as 2 / 4 = 0.5.
    selector.mouseDown (mouse (selector, { 60.0f, 100.0f }));
    selector.mouseDrag (mouse (selector, { 10.0f, 100.0f }, true, juce::ModifierKeys::leftButtonModifier, { 60.0f, 100.0f }));
    selector.setViewPosition (218, 0);
    selector.mouseUp (mouse (selector, { 10.0f, 100.0f }, true, juce::ModifierKeys::leftButtonModifier, { 60.0f, 100.0f }));
    EXPECT_EQ (log.idsAndValues(), (Reports { { "sel", 0.5 } }));

    // A pushed value is multiplied by the last frame index and cut down, not rounded: 0.99 * 4 =
    // 3.96 selects frame 3.
    ui.setValueById ("sel", 0.99);
    EXPECT_EQ (selector.getFrameIndex(), 3);
    // The index and the target change at once, while the view itself may still be sliding towards
    // them.
    EXPECT_EQ (selector.getTargetX(), 3 * 136);
    // Values above 1 count as 1, so 7.0 selects the last frame, 4.
    ui.setValueById ("sel", 7.0);
    EXPECT_EQ (selector.getFrameIndex(), 4);
    // The view position can be compared once the snap has ended; before that it may be anywhere
    // along the way.
    ASSERT_TRUE (pumpUntil ([&selector] { return ! selector.isSnapping(); }));
    EXPECT_EQ (selector.getViewPositionX(), 4 * 136);
    // The one report is still the one from the drag. Neither the two pushed values nor the end of
    // the snap added another.
    EXPECT_EQ (log.reports.size(), 1u);
}

TEST_F (PluginUIListAndTextControls, SelectorWithoutImageOrWithOneFrameStillBuildsAndReportsZero)
{
    build ("<Parameter ID=\"none\" Type=\"ImgSlideSelector\" Width=\"50\" Height=\"50\">"
           "<ImgSlideSelector SlideImage=\"missing.png\" Frames=\"3\" Mouse=\"false\"/></Parameter>"
           "<Parameter ID=\"one\" Type=\"ImgSlideSelector\" Width=\"680\" Height=\"219\">"
           "<ImgSlideSelector SlideImage=\"logo_Zel_680x219.png\" Frames=\"0\"/></Parameter>");

    auto& none = control<ZelImageSlideSelector> ("none");
    // Both start as true, so a false below must have come from the call.
    bool clicks = true, childClicks = true;
    none.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_FALSE (none.isShowingArrows());
    ui.setValueById ("none", 1.0);
    // The frame count comes from the attribute even when the picture can't be found: 1.0 * (3 - 1)
    // = 2.
    EXPECT_EQ (none.getFrameIndex(), 2);

    auto& one = control<ZelImageSlideSelector> ("one");
    // A count of 0 is raised to 1. The last index is then 0, which would be the divisor in frame /
    // (frames - 1), so this case has to report 0 without dividing.
    EXPECT_EQ (one.getNumFrames(), 1);
    ui.setValueById ("one", 1.0);
    EXPECT_EQ (one.getFrameIndex(), 0);

    // Calling an empty `std::function` throws, so the test stops here if the callback was not
    // connected.
    ASSERT_TRUE (one.onFrameChanged != nullptr);
    one.onFrameChanged (0);
    // The single entry comes from the direct call above. The values pushed into both selectors
    // left no trace.
    EXPECT_EQ (log.idsAndValues(), (Reports { { "one", 0.0 } }));
    // Lets snaps still under way run out before the controls are destroyed. The test expects
    // nothing of the result.
    pumpUntil ([&] { return ! none.isSnapping() && ! one.isSnapping(); });
}

//==============================================================================
TEST_F (PluginUIListAndTextControls, TableTakesItsSettingsAndColumns)
{
    // Element names are matched with their case, so the lower-case column is passed over and takes
    // up no column number.
    build ("<Parameter ID=\"tbl\" Type=\"TableList\" PosX=\"10\" PosY=\"10\" Width=\"300\" Height=\"200\">"
           "<TableList HeaderHeight=\"24\" RowHeight=\"20\" AllowSelection=\"multi\" MobileStyle=\"true\""
           " BackgroundColor=\"0xFF102030\" ReadOnly=\"yes\">"
           "<Column Title=\"Name\" Width=\"100\" Sortable=\"true\"/>"
           "<column Title=\"Ignored\" Width=\"10\"/>"
           "<Column Title=\"Value\" Width=\"80\" ToolTip=\"the value\" ReadOnly=\"true\"/>"
           "</TableList></Parameter>");

    auto& table = control<ZelTableList> ("tbl");
    auto& header = table.getTable().getHeader();
    EXPECT_EQ (table.getBounds(), juce::Rectangle<int> (10, 10, 300, 200));
    EXPECT_EQ (header.getHeight(), 24);
    EXPECT_EQ (table.getTable().getRowHeight(), 20);
    // The XML gives no font size; with a row height of 20 the cell text is 14 high.
    EXPECT_FLOAT_EQ (table.getCellFont().getHeight(), 14.0f);
    EXPECT_TRUE (table.isSelectionEnabled());
    EXPECT_TRUE (keepsSeveralRowsSelected (table));
    EXPECT_TRUE (table.isMobileStyle());
    EXPECT_TRUE (table.isTableReadOnly());
    EXPECT_EQ (table.getTable().findColour (juce::ListBox::backgroundColourId).getARGB(), 0xFF102030u);

    // Passing true counts the visible columns alone.
    ASSERT_EQ (header.getNumColumns (true), 2);
    // Column identifiers start at 1 and follow the accepted columns. "Value" is therefore 2,
    // although it is the third element in the XML.
    EXPECT_EQ (header.getColumnName (1), "Name");
    EXPECT_EQ (header.getColumnWidth (1), 100);
    EXPECT_EQ (header.getColumnName (2), "Value");
    EXPECT_EQ (header.getColumnWidth (2), 80);
    // The second column has no Sortable attribute, so the table must not start out sorted by it.
    EXPECT_NE (header.getSortColumnId(), 2);
    EXPECT_EQ (table.getNumRows(), 0);

    // A table is given a value like other controls, and it must send none back.
    ui.setValueById ("tbl", 1.0);
    EXPECT_EQ (log.reports.size(), 0u);
}

struct SelectionCase
{
    const char* allowSelection;
    bool enabled, multiple;
};
// The words "single" and "multi" are matched whole and without regard to case. "Multiple" merely
// begins with one of them and so turns selection off, as do an empty text and "yes".
const SelectionCase selectionCases[] = {
    { "Single", true, false },
    { "SINGLE", true, false },
    { "Multi", true, true },
    { "", false, false },
    { "Multiple", false, false },
    { "yes", false, false },
};

TEST_F (PluginUIListAndTextControls, TableSelectionModeComesFromAllowSelection)
{
    juce::String parameters;

    for (int i = 0; i < (int) std::size (selectionCases); ++i)
        parameters << "<Parameter ID=\"t" << i << "\" Type=\"TableList\" Width=\"100\" Height=\"100\"><TableList AllowSelection=\""
                   << selectionCases[i].allowSelection << "\"/></Parameter>";

    build (parameters);

    for (int i = 0; i < (int) std::size (selectionCases); ++i)
    {
        auto& table = control<ZelTableList> ("t" + juce::String (i));
        EXPECT_EQ (table.isSelectionEnabled(), selectionCases[i].enabled) << selectionCases[i].allowSelection;
        EXPECT_EQ (keepsSeveralRowsSelected (table), selectionCases[i].multiple) << selectionCases[i].allowSelection;
        // These tables leave out the other attributes, so the loop also checks two defaults:
        // mobile style off and an opaque black background.
        EXPECT_FALSE (table.isMobileStyle());
        EXPECT_EQ (table.getTable().findColour (juce::ListBox::backgroundColourId).getARGB(), 0xFF000000u);
    }
}

//==============================================================================
TEST_F (PluginUIListAndTextControls, TextFieldIsPlacedAtItsPositionWithItsCaption)
{
    // Width is the width of the editor alone, and the caption's width is added to it: 60 + 150 =
    // 210 for the whole control.
    build ("<Parameter ID=\"name\" Type=\"TextField\" Label=\"Name:\" PosX=\"40\" PosY=\"50\" Width=\"150\" Height=\"26\">"
           "<TextField LabelWidth=\"60\"/></Parameter>");

    auto& field = control<TextFieldWithLabel> ("name");
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (40, 50, 210, 26));
    EXPECT_EQ (field.getLabel().getText(), "Name:");
    EXPECT_EQ (field.getEditor().getText(), "");
    // These bounds are relative to the field, so the editor starts where the 60-pixel caption
    // ends.
    EXPECT_EQ (field.getEditor().getBounds(), juce::Rectangle<int> (60, 0, 150, 26));
    EXPECT_EQ (field.getName(), "");
    // The editor and caption belong to the field itself. The lookups for plain text editors and
    // labels don't find them, and no separate "label_for_" label is made.
    EXPECT_EQ (ui.findTextEditor ("name"), nullptr);
    EXPECT_EQ (ui.findLabel ("label_for_name"), nullptr);
}

TEST_F (PluginUIListAndTextControls, HtmlViewsShowTheirEmbeddedPageFromTheTop)
{
    build ("<Parameter ID=\"help\" Type=\"HtmlView\" PosX=\"5\" PosY=\"10\" Width=\"1014\" Height=\"300\">"
           "<HtmlView Color=\"0x00000000\" src=\"help.htm\"/></Parameter>"
           "<Parameter ID=\"none\" Type=\"HtmlView\" Width=\"100\" Height=\"100\"><HtmlView src=\"missing.htm\" Scroll=\"0\"/></Parameter>");

    auto& help = control<ZelHtmlTextEdit> ("help");
    EXPECT_EQ (help.getBounds(), juce::Rectangle<int> (5, 10, 1014, 300));
    EXPECT_TRUE (help.getTextEditor().getText().contains ("Generate the LTC Signal"));
    // Filling a text editor can leave the caret at the end and the view scrolled down with it. A
    // caret at 0 with nothing highlighted shows the page from its first line.
    EXPECT_EQ (help.getTextEditor().getCaretPosition(), 0);
    EXPECT_EQ (help.getTextEditor().getHighlightedRegion().getLength(), 0);
    EXPECT_TRUE (help.getTextEditor().areScrollbarsShown());
    // A fully transparent colour is kept as given and not mistaken for a missing one. The view
    // below gives no colour and gets opaque black.
    EXPECT_EQ (help.getTextEditor().findColour (juce::TextEditor::backgroundColourId).getARGB(), 0u);

    auto& none = control<ZelHtmlTextEdit> ("none");
    // A missing page still produces a control, with no text in it.
    EXPECT_TRUE (none.getTextEditor().getText().isEmpty());
    EXPECT_FALSE (none.getTextEditor().areScrollbarsShown());
    EXPECT_EQ (none.getTextEditor().findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF000000u);
}

//==============================================================================
TEST_F (PluginUIListAndTextControls, SlideMenuCoversTheWholeInterfaceAndStartsHidden)
{
    build ("<Parameter ID=\"menu\" Type=\"SlideMenu\" Label=\"Presets\" PosX=\"300\" PosY=\"100\" Width=\"240\" Height=\"400\">"
           "<SlideMenu Color=\"0xFF304050\" ItemHeight=\"24\" ItemSpacing=\"80\" AnimationTime=\"120\">"
           "<Item ID=\"1\" Text=\"Init\" Shortcut=\"F1\"/>"
           "<Item ID=\"0\" Text=\"--Factory\"/>"
           "<Item ID=\"-1\" Text=\"Warm\"/>"
           "<item ID=\"9\" Text=\"Ignored\"/>"
           "</SlideMenu></Parameter>");

    auto& menu = control<ZelSlideMenu> ("menu");
    // The component takes the whole 1024 by 512 interface, while Width and Height size the panel
    // inside it. PosX and PosY have no effect: the shown panel starts at 0, 0 and not at 300, 100.
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
    EXPECT_EQ (menu.getName(), "Presets");
    EXPECT_EQ (menu.getPanel().title, "Presets");
    EXPECT_FALSE (menu.isVisible());
    EXPECT_EQ (menu.getShownBounds(), juce::Rectangle<int> (0, 0, 240, 400));
    // The hidden panel waits just outside the left edge, at minus its own width, ready to slide in
    // to the shown bounds.
    EXPECT_EQ (menu.getPanel().getBounds(), juce::Rectangle<int> (-240, 0, 240, 400));
    EXPECT_EQ (menu.getMenuColour().getARGB(), 0xFF304050u);
    EXPECT_EQ (menu.getItemHeight(), 24);
    // The requested spacing of 80 is cut to 12, which is half the item height here.
    EXPECT_EQ (menu.getItemSpacing(), 12);
    EXPECT_EQ (menu.getAnimationTime(), 120);

    // The lower-case item is ignored. Identifiers of 0 and -1 do not keep an item out of the list.
    ASSERT_EQ (menu.getNumItems(), 3);
    EXPECT_EQ (menu.getItem (0)->getText(), "Init");
    // The item with two leading dashes becomes a separator, and the dashes are not part of its
    // text.
    EXPECT_NE (dynamic_cast<ZelSlideMenu::MenuSeparator*> (menu.getItem (1)), nullptr);
    EXPECT_EQ (menu.getItem (1)->getText(), "Factory");
}

TEST_F (PluginUIListAndTextControls, SlideMenuDefaultsApplyWithoutAttributes)
{
    build ("<Parameter ID=\"menu\" Type=\"SlideMenu\" Width=\"200\" Height=\"300\"><SlideMenu/></Parameter>");

    auto& menu = control<ZelSlideMenu> ("menu");
    // With an empty SlideMenu element these are the values a layout gets, so changing a default
    // changes existing layouts.
    EXPECT_EQ (menu.getItemHeight(), 30);
    EXPECT_EQ (menu.getItemSpacing(), 0);
    EXPECT_EQ (menu.getAnimationTime(), 250);
    EXPECT_EQ (menu.getNumItems(), 0);
}

//==============================================================================
TEST_F (PluginUIListAndTextControls, AbsurdNumbersAreKeptInRange)
{
    juce::String items, columns;

    // 1100 is more than the limit of 1024 that menus and tables put on their entries, so the last
    // 76 of each must be dropped.
    for (int i = 0; i < 1100; ++i)
    {
        items << "<Item ID=\"" << i << "\" Text=\"i\"/>";
        // Widths alternate between huge and negative, so neighbouring columns test the upper and
        // the lower limit.
        columns << "<Column Title=\"c\" Width=\"" << (i % 2 == 0 ? "2000000000" : "-5") << "\"/>";
    }

    build ("<Parameter ID=\"menu\" Type=\"SlideMenu\" Width=\"-50\" Height=\"99999999\"><SlideMenu ItemHeight=\"2000000000\""
           " ItemSpacing=\"-7\" AnimationTime=\"999999999\">"
           + items + "</SlideMenu></Parameter>"
                     "<Parameter ID=\"tbl\" Type=\"TableList\" Width=\"100\" Height=\"100\"><TableList HeaderHeight=\"2000000000\""
                     " RowHeight=\"-2000000000\">"
           + columns + "</TableList></Parameter>"
                       "<Parameter ID=\"sel\" Type=\"ImgSlideSelector\" Width=\"10\" Height=\"10\"><ImgSlideSelector"
                       " SlideImage=\"logo_Zel_680x219.png\" Frames=\"2000000000\"/></Parameter>"
                       "<Parameter ID=\"txt\" Type=\"TextField\" Width=\"-10\" Height=\"-10\"><TextField LabelWidth=\"-99\"/></Parameter>");

    auto& menu = control<ZelSlideMenu> ("menu");
    EXPECT_EQ (menu.getNumItems(), 1024);
    EXPECT_LE (menu.getItemHeight(), 4096);
    EXPECT_EQ (menu.getItemSpacing(), 0);
    EXPECT_LE (menu.getAnimationTime(), 60000);
    // A negative size becomes 0, so the bounds never have a negative width.
    EXPECT_EQ (menu.getShownBounds().getWidth(), 0);

    auto& table = control<ZelTableList> ("tbl");
    auto& header = table.getTable().getHeader();
    EXPECT_EQ (header.getNumColumns (true), 1024);
    EXPECT_LE (header.getHeight(), 4096);
    EXPECT_EQ (table.getTable().getRowHeight(), 1);
    // Column 2 comes from i = 1, the first with a width of -5, which is raised to 1.
    EXPECT_EQ (header.getColumnWidth (2), 1);
    // Two widths of 2000000000 already overflow a 32-bit sum. With 512 wide columns the limit on
    // each must be low enough for the total to stay positive.
    EXPECT_GT (header.getTotalWidth(), 0);

    auto& selector = control<ZelImageSlideSelector> ("sel");
    EXPECT_LE (selector.getNumFrames(), 4096);
    // Converting 1e300 to an int is undefined in C++, so the value has to be limited while it is
    // still a double.
    ui.setValueById ("sel", 1e300);
    EXPECT_EQ (selector.getFrameIndex(), selector.getNumFrames() - 1);
    // NaN compares false with everything and can slip through a limit made of comparisons. It has
    // to end up as frame 0.
    ui.setValueById ("sel", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (selector.getFrameIndex(), 0);

    // The editor's -10 and the caption's -99 each count as 0, so their sum is 0 too.
    EXPECT_EQ (control<TextFieldWithLabel> ("txt").getWidth(), 0);
    pumpUntil ([&selector] { return ! selector.isSnapping(); });
}
} // namespace
