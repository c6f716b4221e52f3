/*
 * Feeds small XML layouts to a TestUI and compares the JUCE components it builds with the expected
 * pages, tabs, bounds, colours, captions and click reports. The helpers product, panel and onePage
 * wrap a fragment in the surrounding elements, so a test spells out just the part it is about;
 * buildFromXml turns the text into components, which are then looked up by component ID. Switches
 * and listeners, such as hasSettingsPanel, onParameterSkipped and ReportLog, are set up before
 * buildFromXml so that they are in place while it runs. Where one rule has many variants, a table
 * of cases drives a loop that builds a new interface for each row.
 */
#include "LayoutTestSupport.h"

using namespace LayoutTest;

namespace
{
//==============================================================================
struct MalformedCase
{
    const char* name;
    // A juce::String, unlike the literals in the other case tables, because some texts are put
    // together at run time from repeated pieces.
    juce::String text;
    // Expected number of pages and also of tabs; the test compares both counts with this one
    // value.
    int pages;
    // Expected width of the whole interface after the build. It tells apart a text that was
    // refused, which leaves 0, from one whose root was applied although no page came of it.
    int width;
};

// The widths show how far each text gets. "no main window" has no pages but is 300 wide, so the
// root's size is applied even when there is nothing to put in it. "truncated utf-8" holds a
// complete Product of width 10 followed by bad bytes, yet expects 0: the text is refused as a
// whole, not read up to the damage. "root in other case" gives one page, since the root and main
// window are matched without regard to case.
std::vector<MalformedCase> malformedCases()
{
    // 20,000 levels of nesting, because code that recurses once per level would use up the stack.
    // The root around it asks for a width of 10 and the case expects 0, so the refusal has to come
    // before the root is applied.
    const auto deep = juce::String::repeatedString ("<Panel>", 20000) + juce::String::repeatedString ("</Panel>", 20000);
    // 200,000 characters, used as ID, name, number, colour and text at once. The page must still
    // be built, and the width of 1024 comes from the root that product() writes.
    const auto huge = juce::String::repeatedString ("0123456789", 20000);

    // The last row is well-formed XML with numbers outside the range of int or at the limits of
    // double. It must still give its page, while the root's negative Width ends up as 0.
    return {
        { "empty", "", 0, 0 },
        { "not xml", "this is no layout", 0, 0 },
        { "broken", "<Product Width=\"10\"><MainWindow><Panel ID=\"a\" Name=\"A\">", 0, 0 },
        { "wrong root", "<Layout Width=\"10\"><MainWindow><Panel ID=\"a\" Name=\"A\"/></MainWindow></Layout>", 0, 0 },
        { "root in other case", "<product Width=\"10\" Height=\"5\"><mainwindow><Panel ID=\"a\" Name=\"A\"/></mainwindow></product>", 1, 10 },
        { "no main window", "<Product Width=\"300\" Height=\"200\"><Panel ID=\"a\" Name=\"A\"/></Product>", 0, 300 },
        { "deep nesting", "<Product Width=\"10\"><MainWindow>" + deep + "</MainWindow></Product>", 0, 0 },
        { "entity loop", "<!DOCTYPE Product [<!ENTITY a \"&a;&a;\">]><Product Width=\"10\"><MainWindow>"
                         "<Panel ID=\"a\" Name=\"&a;\"/></MainWindow></Product>",
          0, 0 },
        { "broken utf-8", juce::String (juce::CharPointer_UTF8 ("<Product Width=\"10\"><MainWindow><Panel ID=\"a\" Name=\"\xff\xff\xff\">"
                                                                "</Panel></MainWindow></Product>\xff\xff")),
          0, 0 },
        { "truncated utf-8", juce::String (juce::CharPointer_UTF8 ("<Product Width=\"10\"><MainWindow/></Product>\xf0\xf0\xf0")), 0, 0 },
        { "instruction before text", "<?xml version=\"1.0\"?><Product Width=\"10\"><MainWindow><?pi?>text</MainWindow></Product>", 0, 0 },
        { "huge values", product (panel ("<Parameter ID=\"" + huge + "\" Type=\"Label\" Width=\"" + huge + "\" Height=\"" + huge + "\"><Label Color=\"" + huge + "\"/>" + huge + "</Parameter>", "ID=\"" + huge + "\" Name=\"" + huge + "\"")), 1, 1024 },
        { "absurd numbers", "<Product Width=\"-99999999999\" Height=\"1e308\"><MainWindow><Panel ID=\"a\" Name=\"A\">"
                            "<Parameter ID=\"s\" Type=\"Slider\" PosX=\"2147483647\" Width=\"-2147483648\" Min=\"-1e308\""
                            " Max=\"1e308\" Step=\"1e-308\" Default=\"nan\" LabelSize=\"1e30\"><Slider LabelWidth=\"2147483647\"/>"
                            "</Parameter><Parameter ID=\"c\" Type=\"ComboBox\" Default=\"1e300\"><ComboBox/></Parameter>"
                            "<Parameter ID=\"t\" Type=\"TextEditor\" Height=\"99999999\"><TextEditor MaxLength=\"-5\"/></Parameter>"
                            "</Panel></MainWindow></Product>",
          1, 0 },
    };
}

TEST (PluginUIBuilder, MalformedLayoutsNeverCrashAndBuildWhatIsReadable)
{
    // Each text gets a new interface, so no size or page left by one case can satisfy the next.
    // The case name is streamed into every check because the loop would otherwise not show which
    // text failed.
    for (const auto& c : malformedCases())
    {
        TestUI ui;
        ui.buildFromXml (c.text);
        EXPECT_EQ (ui.getNumPages(), c.pages) << c.name;
        EXPECT_EQ (ui.tabs->getNumTabs(), c.pages) << c.name;
        EXPECT_EQ (ui.getWidth(), c.width) << c.name;
    }
}

//==============================================================================
TEST (PluginUIBuilder, ProductSizeAndCodeAreTakenFromTheRoot)
{
    TestUI ui;
    // The 1024 by 512 size and the name "Test" are supplied by product(); its second argument
    // becomes the product code.
    ui.buildFromXml (product (panel ({}), "X1"));

    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
    EXPECT_EQ (ui.tabs->getBounds(), ui.getLocalBounds());
    EXPECT_EQ (ui.productCode, "X1");
    EXPECT_EQ (ui.productName, "Test");
}

// A tab bar with one tab offers no choice, so its depth drops to 0 and the page gains the space. A
// second page brings back a bar 30 pixels deep and moves the pages down by as much.
TEST (PluginUIBuilder, OnePageHidesTheTabBarAndTwoShowIt)
{
    TestUI single;
    single.buildFromXml (product (panel ({}, "ID=\"a\" Name=\"A\"")));
    EXPECT_EQ (single.tabs->getTabBarDepth(), 0);
    EXPECT_EQ (single.getPage (0)->getY(), 0);
    // 511 and not 512: JUCE's tabbed component keeps a one-pixel outline at the bottom, but none
    // on the side of the tab bar, which is why the page still starts at y 0.
    EXPECT_EQ (single.getPage (0)->getHeight(), 511);

    TestUI two;
    two.buildFromXml (product (panel ({}, "ID=\"a\" Name=\"A\"") + panel ({}, "ID=\"b\" Name=\"B\"")));
    EXPECT_EQ (two.tabs->getTabBarDepth(), 30);
    EXPECT_EQ (two.getPage (0)->getY(), 30);
    EXPECT_EQ (two.tabs->getTabNames(), juce::StringArray ({ "A", "B" }));
}

// A page uses its attributes in different places: the ID becomes the component's name, the Name
// goes into the tab and the description, and the Color becomes the tab's background.
TEST (PluginUIBuilder, PagesCarryTheirNameColourAndDescription)
{
    TestUI ui;
    ui.buildFromXml (product (panel ({}, "ID=\"main\" Name=\"Main\" Color=\"0xFF102030\"")
                              + panel ({}, "ID=\"other\" Name=\"Other\" Color=\"#FF0000\"")));

    // ASSERT rather than EXPECT, as the lines below dereference both pages; a failed ASSERT leaves
    // the test before a missing page can be touched.
    ASSERT_EQ (ui.getNumPages(), 2);
    EXPECT_EQ (ui.getPage (0)->getName(), "main");
    EXPECT_EQ (ui.getPage (0)->getDescription(), "Panel: Main");
    EXPECT_EQ (ui.tabs->getTabBackgroundColour (0).getARGB(), 0xFF102030u);
    // The hex digits are taken as the ARGB value as they stand. Six digits therefore leave the
    // alpha at 0: "#FF0000" becomes 0x00FF0000 and not an opaque red.
    EXPECT_EQ (ui.tabs->getTabBackgroundColour (1).getARGB(), 0x00FF0000u);
    EXPECT_EQ (ui.tabs->getTabContentComponent (1), ui.getPage (1));
}

// The tab text falls back from Name to ID and then to the position counted from 1, so the third
// panel, which has neither, becomes "Page 3". Leaving such a tab out would shift all later
// indices, and tab i would no longer show page i.
TEST (PluginUIBuilder, NamelessPanelsStillGetATabSoPagesAndTabsCorrespond)
{
    TestUI ui;
    ui.buildFromXml (product (panel ({}, "ID=\"a\" Name=\"A\"") + panel ({}, "ID=\"second\"") + panel ({}, "")));

    EXPECT_EQ (ui.tabs->getTabNames(), juce::StringArray ({ "A", "second", "Page 3" }));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (ui.tabs->getTabContentComponent (i), ui.getPage (i));
}

// Panel and Parameter must match in case, unlike the root, the main window and the configuration
// elements. A lower-case "parameter" or "panel" is passed over like the unknown element "Other",
// without stopping the build of its neighbours.
TEST (PluginUIBuilder, OnlyExactlyNamedPanelsAndParametersAreBuilt)
{
    TestUI ui;
    ui.buildFromXml (product (panel ("<parameter ID=\"x\" Type=\"Label\"><Label/></parameter>"
                                     "<Parameter ID=\"y\" Type=\"Label\"><Label/></Parameter>")
                              + "<panel ID=\"q\" Name=\"Q\"/><Other/>"));

    ASSERT_EQ (ui.getNumPages(), 1);
    EXPECT_EQ (allIds (*ui.getPage (0)), juce::StringArray ({ "y" }));
}

//==============================================================================
TEST (PluginUIBuilder, SettingsPanelIsLeftOutOfAPluginButBuiltStandalone)
{
    // The settings panel stands between two ordinary ones, so leaving it out also shows that the
    // pages after it close up without a gap in the tabs.
    const auto layout = product (panel ({}, "ID=\"main\" Name=\"Main\"")
                                 + panel ("<Parameter ID=\"lbl\" Type=\"Label\"><Label/></Parameter>",
                                          "ID=\"settings\" Name=\"Device Settings\" Color=\"0xFF404044\""
                                          " SpecialFunction=\"AudioMidiSettings\" ContentColor=\"0xFF323230\"")
                                 + panel ({}, "ID=\"help\" Name=\"Help\""));

    // The constructor argument says whether the interface runs standalone; false stands for a
    // plugin in a host.
    TestUI plugin (false);
    plugin.buildFromXml (layout);
    EXPECT_EQ (plugin.tabs->getTabNames(), juce::StringArray ({ "Main", "Help" }));
    // The settings component must not even be created in a plugin; hiding its tab alone would not
    // meet this check.
    EXPECT_EQ (plugin.settingsPanelsCreated, 0);

    TestUI app (true);
    app.buildFromXml (layout);
    ASSERT_EQ (app.tabs->getTabNames(), juce::StringArray ({ "Main", "Device Settings", "Help" }));

    // Index 1 is the settings page only because the tab names were asserted just before. The
    // viewport is child 0, the rearmost one, so the panel's own controls lie in front of it.
    auto* page = app.getPage (1);
    auto* viewport = dynamic_cast<juce::Viewport*> (page->getChildComponent (0));
    ASSERT_NE (viewport, nullptr);
    // The product's 1024 by 512 less a margin of 10 on each side: 1024 - 20 = 1004 and 512 - 20 =
    // 492. The depth of the tab bar does not enter into this.
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (10, 10, 1004, 492));
    EXPECT_FALSE (viewport->isVerticalScrollBarShown());
    EXPECT_FALSE (viewport->isHorizontalScrollBarShown());
    EXPECT_EQ (viewport->getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::all);

    auto* settings = dynamic_cast<StubSettingsComponent*> (viewport->getViewedComponent());
    ASSERT_NE (settings, nullptr);
    // As wide as the viewport but 690 high against its 492, which leaves 690 - 492 = 198 pixels to
    // scroll vertically and none sideways.
    EXPECT_EQ (settings->getBounds(), juce::Rectangle<int> (0, 0, 1004, 690));

    // The colours are set on the look-and-feel that the settings component owns. The panel's Color
    // becomes the window background, and its ContentColor fills combo boxes, lists, menus and
    // buttons.
    auto& laf = settings->ownLookAndFeel;
    EXPECT_EQ (laf.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xFF404044u);

    // The casts give the list a single element type; the colour IDs come from different enums,
    // from which a braced list could not deduce one.
    for (auto id : { (int) juce::ComboBox::backgroundColourId, (int) juce::ListBox::backgroundColourId,
                     (int) juce::PopupMenu::backgroundColourId, (int) juce::TextButton::buttonColourId })
        EXPECT_EQ (laf.findColour (id).getARGB(), 0xFF323230u) << std::hex << id;

    // This layout does not ask for WithCloseButton, so no button may appear, while the label
    // declared inside the panel is still built beside the viewport.
    EXPECT_EQ (childrenWithId (*page, "btn_CloseAudioMidiSettingsPanel").size(), 0);
    EXPECT_NE (app.findLabel ("lbl"), nullptr);

    // The settings panel scrolls by dragging although it shows no scroll bar.
    viewport->setViewPosition (0, 100);
    // 100 lies within the 198 pixels of scroll range. With content no taller than the viewport,
    // JUCE would limit the position to 0 and this check would fail.
    EXPECT_EQ (viewport->getViewPositionY(), 100);
}

// Only the first settings panel gets the settings component. The second keeps its tab, so pages
// and tabs still correspond, but even its own label is left out. That differs from a panel for
// which no settings component can be had, where the controls are kept.
TEST (PluginUIBuilder, SecondSettingsPanelStaysEmptyWithItsTab)
{
    const auto settingsPanel = [] (const juce::String& id) {
        return panel ("<Parameter ID=\"lbl_" + id + "\" Type=\"Label\"><Label/></Parameter>",
                      "ID=\"" + id + "\" Name=\"" + id + "\" SpecialFunction=\"AudioMidiSettings\"");
    };

    TestUI app (true);
    app.buildFromXml (product (settingsPanel ("one") + settingsPanel ("two")));

    EXPECT_EQ (app.tabs->getTabNames(), juce::StringArray ({ "one", "two" }));
    EXPECT_EQ (app.settingsPanelsCreated, 1);
    EXPECT_NE (app.findLabel ("lbl_one"), nullptr);
    EXPECT_EQ (app.findLabel ("lbl_two"), nullptr);
    EXPECT_EQ (app.getPage (1)->getNumChildComponents(), 0);
}

TEST (PluginUIBuilder, SettingsPanelWithoutHolderStaysEmptyButKeepsItsControls)
{
    TestUI app (true);
    // Has to be set before the build, which is when the settings panel is asked for.
    app.hasSettingsPanel = false;
    app.buildFromXml (product (panel ("<Parameter ID=\"lbl\" Type=\"Label\"><Label/></Parameter>",
                                      "ID=\"s\" Name=\"S\" SpecialFunction=\"AudioMidiSettings\" WithCloseButton=\"true\"")));

    ASSERT_EQ (app.getNumPages(), 1);
    // The layout asks for a close button, but without a settings component there is nothing to
    // close, so the label is the one ID on the page.
    EXPECT_EQ (allIds (*app.getPage (0)), juce::StringArray ({ "lbl" }));
}

TEST (PluginUIBuilder, SettingsCloseButtonReportsItsClick)
{
    TestUI app (true);
    // The log is attached before the build and collects what the interface reports, here the ID
    // and value of the clicked control.
    ReportLog log (app);
    app.buildFromXml (product (panel ({}, "ID=\"s\" Name=\"S\" SpecialFunction=\"AudioMidiSettings\" WithCloseButton=\"yes\"")));

    auto* close = childAs<juce::TextButton> (*app.getPage (0), "btn_CloseAudioMidiSettingsPanel");
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "CLOSE");
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (10, 10, 80, 30));
    // The button starts at (10, 10), the same corner as the viewport. It must be the last child,
    // and so the frontmost, or the viewport would cover it and take its clicks.
    EXPECT_EQ (app.getPage (0)->getChildren().getLast(), close);

    click (*close);
    ASSERT_EQ (log.reports.size(), 1u);
    EXPECT_EQ (log.reports[0].id, "btn_CloseAudioMidiSettingsPanel");
    EXPECT_EQ (log.reports[0].value, 0.0);
}

//==============================================================================
struct SliderCase
{
    // The configuration element placed inside an otherwise fixed Parameter with PosX 10, PosY 50,
    // Width 200 and Height 30.
    const char* config;
    // The bounds of the slider itself, after any room for the caption has been taken off.
    juce::Rectangle<int> bounds;
    bool captionAbove;
    juce::Slider::SliderStyle style;
};
// A LabelWidth of 60 is cut from the left of a horizontal or IncDec slider: x is 10 + 60 = 70 and
// the width 200 - 60 = 140. ShowLabel "Top" moves the caption but still leaves that gap. A
// vertical slider ignores LabelWidth, keeps all 200 pixels and has its caption above. The last row
// shows that the element name may be in lower case but the Orientation value may not: "vertical"
// falls back to a horizontal slider.
const SliderCase sliderCases[] = {
    { "<Slider LabelWidth=\"60\"/>", { 70, 50, 140, 30 }, false, juce::Slider::LinearHorizontal },
    { "<Slider LabelWidth=\"60\" ShowLabel=\"Top\"/>", { 70, 50, 140, 30 }, true, juce::Slider::LinearHorizontal },
    { "<Slider LabelWidth=\"60\" Orientation=\"IncDec\" ShowLabel=\"top\"/>", { 70, 50, 140, 30 }, false, juce::Slider::IncDecButtons },
    { "<Slider LabelWidth=\"60\" Orientation=\"Vertical\"/>", { 10, 50, 200, 30 }, true, juce::Slider::LinearVertical },
    { "<slider Orientation=\"vertical\"/>", { 10, 50, 200, 30 }, false, juce::Slider::LinearHorizontal },
};

TEST (PluginUIBuilder, SliderBoundsLeaveRoomForTheCaption)
{
    for (const auto& c : sliderCases)
    {
        TestUI ui;
        ui.buildFromXml (onePage ("<Parameter ID=\"s\" Type=\"Slider\" Label=\"Gain\" PosX=\"10\" PosY=\"50\" Width=\"200\""
                                  " Height=\"30\" Min=\"0\" Max=\"10\" Step=\"0.5\" Default=\"2\">"
                                  + juce::String (c.config)
                                  + "</Parameter>"));

        auto* slider = childAs<juce::Slider> (*ui.getPage (0), "s");
        ASSERT_NE (slider, nullptr) << c.config;
        EXPECT_EQ (slider->getBounds(), c.bounds) << c.config;
        EXPECT_EQ (slider->getSliderStyle(), c.style) << c.config;
        EXPECT_EQ (slider->getValue(), 2.0);
        // The Default serves twice, as the starting value and as the value to which a double click
        // returns.
        EXPECT_EQ (slider->getDoubleClickReturnValue(), 2.0);
        EXPECT_EQ (slider->getName(), "Gain");

        auto* caption = ui.findLabel ("label_for_s");
        ASSERT_NE (caption, nullptr) << c.config;
        EXPECT_EQ (caption->getText(), "Gain");
        // The caption is attached to the slider, so JUCE places it against the slider's edge and
        // moves it along. The edge checks below therefore compare the two components and need no
        // fixed coordinates.
        EXPECT_EQ (caption->getAttachedComponent(), slider);
        EXPECT_EQ (caption->isAttachedOnLeft(), ! c.captionAbove) << c.config;

        if (c.captionAbove)
            EXPECT_EQ (caption->getBottom(), slider->getY()) << c.config;
        else
            EXPECT_EQ (caption->getRight(), slider->getX()) << c.config;
    }
}

// Slider "a" has no Step, so there is no interval from which to work out the decimals, and two are
// used: 0.123456 is shown as "0.12". A Step of 0.5 needs one decimal, which slider "b" gets.
TEST (PluginUIBuilder, SliderWithStepZeroShowsTwoDecimals)
{
    TestUI ui;
    ui.buildFromXml (onePage ("<Parameter ID=\"a\" Type=\"Slider\" Width=\"200\" Height=\"30\" Max=\"1\" Default=\"0.123456\"><Slider/></Parameter>"
                              "<Parameter ID=\"b\" Type=\"Slider\" Width=\"200\" Height=\"30\" Max=\"1\" Step=\"0.5\" Default=\"0.5\"><Slider/></Parameter>"));

    auto* fine = childAs<juce::Slider> (*ui.getPage (0), "a");
    auto* coarse = childAs<juce::Slider> (*ui.getPage (0), "b");
    ASSERT_TRUE (fine != nullptr && coarse != nullptr);
    EXPECT_EQ (fine->getNumDecimalPlacesToDisplay(), 2);
    EXPECT_EQ (fine->getTextFromValue (fine->getValue()), "0.12");
    EXPECT_EQ (coarse->getNumDecimalPlacesToDisplay(), 1);
}

//==============================================================================
struct CaptionCase
{
    // Starts in the middle of the Parameter's start tag: the test writes the shared attributes
    // before it and the closing tag after it. Each entry must therefore contain the ">" that ends
    // the start tag.
    const char* parameter;
    bool hasCaption;
    bool above;
};
// Sliders and combo boxes get a caption even when the Label is empty, but a text editor only when
// there is text to show. Buttons and groups draw their Label themselves, so a separate caption
// would show it twice. Combo boxes and editors have the caption above unless LabelPosition puts it
// on the left; sliders have it on the left by default.
const CaptionCase captionCases[] = {
    { "Type=\"Slider\" Label=\"\" Max=\"1\"><Slider/>", true, false },
    { "Type=\"ComboBox\" Label=\"\"><ComboBox/>", true, true },
    { "Type=\"ComboBox\" Label=\"Rate\"><ComboBox LabelPosition=\"Left\"/>", true, false },
    { "Type=\"TextEditor\" Label=\"Offset\"><TextEditor/>", true, true },
    { "Type=\"TextEditor\" Label=\"Offset\"><TextEditor LabelPosition=\"left\"/>", true, false },
    { "Type=\"TextEditor\" Label=\"\"><TextEditor/>", false, false },
    { "Type=\"TextButton\" Label=\"Go\"><TextButton/>", false, false },
    { "Type=\"ToggleButton\" Label=\"On\">", false, false },
    { "Type=\"RadioButton\" Label=\"A\"><RadioButton/>", false, false },
    { "Type=\"Group\" Label=\"Box\">", false, false },
};

TEST (PluginUIBuilder, CaptionsAreAttachedOnlyWhereTheTypeWantsThem)
{
    for (const auto& c : captionCases)
    {
        TestUI ui;
        // The position of 200, 200 leaves space above and to the left of the control for a caption
        // on either side.
        ui.buildFromXml (onePage ("<Parameter ID=\"c\" LabelColor=\"0xFF00FF00\" LabelSize=\"20\" PosX=\"200\" PosY=\"200\""
                                  " Width=\"100\" Height=\"30\" "
                                  + juce::String (c.parameter) + "</Parameter>"));

        auto* control = childAs<juce::Component> (*ui.getPage (0), "c");
        ASSERT_NE (control, nullptr) << c.parameter;

        auto* caption = ui.findLabel ("label_for_c");
        // Compares presence with expectation in both directions, so an unwanted caption fails as
        // well as a missing one. Rows without a caption then skip the remaining checks, which
        // would dereference null.
        ASSERT_EQ (caption != nullptr, c.hasCaption) << c.parameter;

        if (caption == nullptr)
            continue;

        // A caption is known by its component ID, "label_for_" followed by the control's ID; its
        // name stays empty.
        EXPECT_EQ (caption->getName(), "");
        EXPECT_EQ (caption->getAttachedComponent(), control);
        EXPECT_EQ (caption->isAttachedOnLeft(), ! c.above) << c.parameter;
        EXPECT_EQ (caption->findColour (juce::Label::textColourId).getARGB(), 0xFF00FF00u);
        EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 20.0f);
        // The caption is a sibling of its control on the page, not a child of it, as it lies
        // outside the control's bounds.
        EXPECT_EQ (caption->getParentComponent(), ui.getPage (0));
    }
}

// Applies when neither LabelColor nor LabelSize is given.
TEST (PluginUIBuilder, CaptionsDefaultToWhiteFifteenPixelText)
{
    TestUI ui;
    ui.buildFromXml (onePage ("<Parameter ID=\"c\" Type=\"ComboBox\" Label=\"Rate\" Width=\"100\" Height=\"30\"><ComboBox/></Parameter>"));

    auto* caption = ui.findLabel ("label_for_c");
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->findColour (juce::Label::textColourId).getARGB(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 15.0f);
}

//==============================================================================
TEST (PluginUIBuilder, UnnamedLabelsAreNumberedByTheLabelsMadeBeforeThem)
{
    TestUI ui;
    // The number counts all labels made so far, captions included. The first label takes 0, the
    // combo box's caption uses up 1 although it is called "label_for_c", and the second label
    // becomes 2. An empty ID counts as no ID.
    ui.buildFromXml (onePage ("<Parameter Type=\"Label\" Width=\"50\" Height=\"20\"><Label/>first</Parameter>"
                              "<Parameter ID=\"c\" Type=\"ComboBox\" Width=\"50\" Height=\"20\"><ComboBox/></Parameter>"
                              "<Parameter ID=\"\" Type=\"Label\" Width=\"50\" Height=\"20\"><Label/>second</Parameter>"));

    ASSERT_NE (ui.findLabel ("_unnamed_label_0"), nullptr);
    EXPECT_EQ (ui.findLabel ("_unnamed_label_0")->getText(), "first");
    EXPECT_EQ (ui.findLabel ("_unnamed_label_0")->getName(), "_unnamed_label_0");
    ASSERT_NE (ui.findLabel ("_unnamed_label_2"), nullptr);
    EXPECT_EQ (ui.findLabel ("_unnamed_label_2")->getText(), "second");
    EXPECT_EQ (ui.findLabel ("_unnamed_label_1"), nullptr);
}

TEST (PluginUIBuilder, LabelsTakeTheirTextFontColoursAndJustification)
{
    TestUI ui;
    // The text is spread over the lines around the element, with tabs and spaces in it. Line
    // breaks, tabs and outer spaces must go, even the tab in the middle, to leave "12:34:56". The
    // words in Style and Justify are understood in any of the cases used here.
    ui.buildFromXml (onePage ("<Parameter ID=\"l\" Type=\"Label\" PosX=\"5\" PosY=\"6\" Width=\"300\" Height=\"40\">\n"
                              "  <label Color=\"0xFFE01010\" BackgroundColor=\"0xFF202020\" Style=\"bold ITALIC\" Justify=\"centered\"/>\n"
                              "\t 12:34\t:56 \n</Parameter>"
                              "<Parameter ID=\"tiny\" Type=\"Label\" Height=\"4\"><Label Style=\"\"/></Parameter>"));

    auto* label = ui.findLabel ("l");
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "12:34:56");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (5, 6, 300, 40));
    // The font height follows from the label's height, as no size is given: 36 for a label 40
    // high. It does not fall below 8, which the label "tiny" gets although it is only 4 high.
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 36.0f);
    EXPECT_TRUE (label->getFont().isBold());
    EXPECT_TRUE (label->getFont().isItalic());
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0xFFE01010u);
    EXPECT_EQ (label->findColour (juce::Label::backgroundColourId).getARGB(), 0xFF202020u);
    // Both start as true, so the check can pass only if the label really reports false. A plain
    // label lets clicks through to whatever lies beneath it.
    bool clicks = true, childClicks = true;
    label->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    auto* tiny = ui.findLabel ("tiny");
    ASSERT_NE (tiny, nullptr);
    EXPECT_FLOAT_EQ (tiny->getFont().getHeight(), 8.0f);
    EXPECT_EQ (tiny->getJustificationType(), juce::Justification::centredLeft);
}

TEST (PluginUIBuilder, ClickableLabelsReportClicksInsteadOfEditing)
{
    TestUI ui;
    ReportLog log (ui);
    ui.buildFromXml (onePage ("<Parameter ID=\"link\" Type=\"Label\" Width=\"100\" Height=\"20\"><Label Mouse=\"true\"/>Visit</Parameter>"));

    auto* label = dynamic_cast<PluginUI::ClickableLabel*> (ui.findLabel ("link"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // JUCE would open its text editor on a click once a label is editable. Switching this on
    // before the click shows that a clickable label reports and does not start editing.
    label->setEditable (true);

    click (*label);
    ASSERT_EQ (log.reports.size(), 1u);
    EXPECT_EQ (log.reports[0].code, "TL");
    EXPECT_EQ (log.reports[0].id, "link");
    EXPECT_EQ (log.reports[0].value, 0.0);
    EXPECT_FALSE (label->isBeingEdited());
}

//==============================================================================
TEST (PluginUIBuilder, TextEditorsAreConfiguredFromTheirElement)
{
    TestUI ui;
    // Three editors cover a restricted single line, the defaults and read-only. The second has no
    // Multiline attribute and is multi-line all the same, so a single line has to be asked for.
    ui.buildFromXml (onePage ("<Parameter ID=\"single\" Type=\"TextEditor\" Width=\"180\" Height=\"30\">"
                              "<TextEditor Color=\"0xFF202020\" TextColor=\"0xFFA0A0A0\" Multiline=\"false\""
                              " InputRestriction=\"0123456789:.\" MaxLength=\"11\"/>00:00:00:00</Parameter>"
                              "<Parameter ID=\"multi\" Type=\"TextEditor\" Width=\"180\" Height=\"100\">"
                              "<TextEditor Color=\"0xFFFFFFFF\"/>line</Parameter>"
                              "<Parameter ID=\"ro\" Type=\"TextEditor\" Width=\"180\" Height=\"100\"><TextEditor ReadOnly=\"1\"/></Parameter>"));

    auto* single = ui.findTextEditor ("single");
    ASSERT_NE (single, nullptr);
    EXPECT_EQ (ui.findLabel ("single"), nullptr);
    EXPECT_EQ (single->getText(), "00:00:00:00");
    EXPECT_EQ (single->getName(), "single");
    EXPECT_FALSE (single->isMultiLine());
    EXPECT_FALSE (single->isReadOnly());
    EXPECT_EQ (single->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0xFF202020u);
    EXPECT_EQ (single->findColour (juce::TextEditor::textColourId).getARGB(), 0xFFA0A0A0u);
    EXPECT_FLOAT_EQ (single->getFont().getHeight(), 24.0f);
    EXPECT_EQ (single->getLeftIndent(), 4);
    EXPECT_EQ (single->getTopIndent(), 2);

    // The initial "00:00:00:00" already fills the 11 characters that MaxLength allows, so the
    // field is emptied before anything can be inserted.
    single->setText ({});
    single->insertTextAtCaret ("12ab:34.5678901234");
    // The letters are filtered out first, leaving "12:34.5678901234", and the result is then cut
    // to 11 characters. Counting "a" and "b" towards the limit would end the text two characters
    // earlier.
    EXPECT_EQ (single->getText(), "12:34.56789");

    auto* multi = ui.findTextEditor ("multi");
    ASSERT_NE (multi, nullptr);
    EXPECT_TRUE (multi->isMultiLine());
    EXPECT_TRUE (multi->getReturnKeyStartsNewLine());
    // No TextColor is given, so the text colour is chosen to contrast with the background: black
    // on white.
    EXPECT_EQ (multi->findColour (juce::TextEditor::textColourId).getARGB(), 0xFF000000u);

    auto* readOnly = ui.findTextEditor ("ro");
    ASSERT_NE (readOnly, nullptr);
    EXPECT_TRUE (readOnly->isReadOnly());
    // A read-only editor has no use for the return key, so new lines are switched on only for the
    // editable multi-line field.
    EXPECT_FALSE (readOnly->getReturnKeyStartsNewLine());
    // Transparent background by default, so the text is drawn in its contrasting colour.
    EXPECT_EQ (readOnly->findColour (juce::TextEditor::backgroundColourId).getARGB(), 0u);
}

//==============================================================================
TEST (PluginUIBuilder, GroupsTakeTheCaptionColourAndADarkerOutline)
{
    TestUI ui;
    ui.buildFromXml (onePage ("<Parameter ID=\"g\" Type=\"Group\" Label=\"Sync\" LabelColor=\"0xFFC8C8CA\" PosX=\"1\" PosY=\"2\" Width=\"300\" Height=\"200\"/>"));

    auto* group = childAs<juce::GroupComponent> (*ui.getPage (0), "g");
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->getText(), "Sync");
    EXPECT_EQ (group->getName(), "g");
    EXPECT_EQ (group->getBounds(), juce::Rectangle<int> (1, 2, 300, 200));
    EXPECT_EQ (group->findColour (juce::GroupComponent::textColourId).getARGB(), 0xFFC8C8CAu);
    EXPECT_EQ (group->findColour (juce::GroupComponent::outlineColourId), juce::Colour (0xFFC8C8CA).darker (0.8f));
    // JUCE's darker() divides each channel by 1 plus the amount: 0xC8 is 200, and 200 / 1.8 is 111
    // after truncation. This pins the result as a number, beside the comparison with JUCE's own
    // function above.
    EXPECT_EQ (group->findColour (juce::GroupComponent::outlineColourId).getRed(), (juce::uint8) (0xC8 / 1.8));
}

//==============================================================================
TEST (PluginUIBuilder, RestrictionsLeaveNothingBehind)
{
    TestUI app (true);
    // The expectations take the platform to be Windows. One matching word in ShowIf is enough, so
    // "Mac Windows" passes, and "Win" is accepted as well as "Windows". HideIf overrules ShowIf:
    // "noapp" matches Windows but is dropped because this interface is standalone.
    app.buildFromXml (onePage ("<Parameter ID=\"mac\" Type=\"Label\"><Restriction ShowIf=\"Mac\"/><Label/></Parameter>"
                               "<Parameter ID=\"both\" Type=\"Label\"><restriction ShowIf=\"Mac Windows\"/><Label/></Parameter>"
                               "<Parameter ID=\"noapp\" Type=\"ComboBox\" Label=\"x\"><Restriction ShowIf=\"Windows\" HideIf=\"Standalone\"/><ComboBox/></Parameter>"
                               "<Parameter ID=\"win\" Type=\"Label\"><Restriction ShowIf=\"Win\"/><Label/></Parameter>"));

    EXPECT_EQ (allIds (*app.getPage (0)), juce::StringArray ({ "both", "win" }));
    // A dropped control must take its caption with it, or a stray text would remain on the page.
    EXPECT_EQ (app.findLabel ("label_for_noapp"), nullptr);

    TestUI plugin (false);
    plugin.buildFromXml (onePage ("<Parameter ID=\"noapp\" Type=\"ComboBox\" Label=\"x\"><Restriction ShowIf=\"Windows\" HideIf=\"Standalone\"/><ComboBox/></Parameter>"));
    // The same parameter is built in a plugin, where HideIf does not match. The control is added
    // first and its caption after it.
    EXPECT_EQ (allIds (*plugin.getPage (0)), juce::StringArray ({ "noapp", "label_for_noapp" }));
}

TEST (PluginUIBuilder, EverySkippedParameterIsReportedWithItsReasonOnlyWhenAsked)
{
    // One parameter for each reason to skip: an excluding restriction, an unknown type, a missing
    // configuration element and a missing image. The fifth is valid and shows that the build
    // carries on after each of them.
    const auto layout = onePage ("<Parameter ID=\"mac\" Type=\"Label\"><Restriction ShowIf=\"Mac\"/><Label/></Parameter>"
                                 "<Parameter ID=\"odd\" Type=\"Sprocket\"><Sprocket/></Parameter>"
                                 "<Parameter ID=\"bare\" Type=\"Slider\"/>"
                                 "<Parameter ID=\"logo\" Type=\"SingleImgButton\"><SingleImgButton ButtonImage=\"nothing.png\"/></Parameter>"
                                 "<Parameter ID=\"fine\" Type=\"Label\"><Label/></Parameter>");
    // Declared before the interface because the callback captures it by reference; it is then
    // destroyed after the interface that holds the callback.
    juce::StringArray skipped;

    TestUI ui (true);
    ui.onParameterSkipped = [&skipped] (const juce::String& id, const juce::String& reason) { skipped.add (id + ": " + reason); };
    ui.buildFromXml (layout);

    // Compares the exact wording and also the order, which follows the layout. Each parameter is
    // reported once.
    EXPECT_EQ (skipped, juce::StringArray ({ "mac: its Restriction (ShowIf \"Mac\", HideIf \"\") excludes it here", "odd: unknown Type \"Sprocket\"", "bare: Type \"Slider\" has no <Slider> configuration element", "logo: missing image \"nothing.png\"" }));
    EXPECT_EQ (allIds (*ui.getPage (0)), juce::StringArray ({ "fine" }));

    // Without a callback the same parameters are skipped and the page comes out the same.
    TestUI silent (true);
    silent.buildFromXml (layout);
    EXPECT_EQ (allIds (*silent.getPage (0)), juce::StringArray ({ "fine" }));
}

TEST (PluginUIBuilder, TypesAreCaseSensitiveButConfigurationElementsAreNot)
{
    TestUI ui;
    // "lower" fails on its Type although its element would match, while "upper" is built from an
    // element in capitals. "bare" has a valid Type but lacks its element; "toggle" is built
    // without one, since a ToggleButton does not need it.
    ui.buildFromXml (onePage ("<Parameter ID=\"lower\" Type=\"label\"><label/>x</Parameter>"
                              "<Parameter ID=\"upper\" Type=\"Label\"><LABEL/>y</Parameter>"
                              "<Parameter ID=\"unknown\" Type=\"Knob\"><Knob/></Parameter>"
                              "<Parameter ID=\"bare\" Type=\"Label\">z</Parameter>"
                              "<Parameter ID=\"toggle\" Type=\"ToggleButton\" Label=\"On\"/>"));

    EXPECT_EQ (allIds (*ui.getPage (0)), juce::StringArray ({ "upper", "toggle" }));
    EXPECT_EQ (ui.findLabel ("upper")->getText(), "y");
}

TEST (PluginUIBuilder, LaterControlsLieOnTopInTheirPage)
{
    TestUI ui;
    ui.buildFromXml (onePage ("<Parameter ID=\"a\" Type=\"TextButton\" Width=\"10\" Height=\"10\"><TextButton/></Parameter>"
                              "<Parameter ID=\"b\" Type=\"ToggleButton\" Width=\"10\" Height=\"10\"/>"));

    // JUCE paints children in list order, so a later one covers an earlier one. The count of 2
    // also shows that neither button brought a caption with it.
    const auto& children = ui.getPage (0)->getChildren();
    ASSERT_EQ (children.size(), 2);
    EXPECT_EQ (children[0]->getComponentID(), "a");
    EXPECT_EQ (children[1]->getComponentID(), "b");
    EXPECT_TRUE (children[0]->isVisible() && children[1]->isVisible());
}

//==============================================================================
TEST (PluginUIBuilder, RendersTheFrameworkControlsWithTheirCaptions)
{
    TestUI ui;
    ui.buildFromXml (product (panel (
        "<Parameter ID=\"g\" Type=\"Group\" Label=\"Transport\" LabelColor=\"0xFFC8C8CA\" PosX=\"10\" PosY=\"10\" Width=\"480\" Height=\"220\"/>"
        "<Parameter ID=\"h\" Type=\"Slider\" Label=\"Gain\" PosX=\"30\" PosY=\"40\" Width=\"300\" Height=\"30\" Max=\"1\" Default=\"0.25\"><Slider LabelWidth=\"60\"/></Parameter>"
        "<Parameter ID=\"v\" Type=\"Slider\" Label=\"Trim\" PosX=\"400\" PosY=\"60\" Width=\"40\" Height=\"150\" Max=\"10\" Step=\"1\" Default=\"7\"><Slider Orientation=\"Vertical\"/></Parameter>"
        "<Parameter ID=\"i\" Type=\"Slider\" Label=\"Bars\" PosX=\"30\" PosY=\"90\" Width=\"200\" Height=\"26\" Min=\"1\" Max=\"16\" Step=\"1\" Default=\"4\"><Slider Orientation=\"IncDec\" LabelWidth=\"60\"/></Parameter>"
        "<Parameter ID=\"c\" Type=\"ComboBox\" Label=\"Rate\" PosX=\"30\" PosY=\"160\" Width=\"150\" Height=\"26\" Default=\"2\"><ComboBox><Item ID=\"1\" Text=\"24\"/><Item ID=\"2\" Text=\"25\"/></ComboBox></Parameter>"
        "<Parameter ID=\"t\" Type=\"ToggleButton\" Label=\"Loop\" PosX=\"200\" PosY=\"160\" Width=\"90\" Height=\"26\" Default=\"1\"/>"
        "<Parameter ID=\"r1\" Type=\"RadioButton\" Label=\"QF\" PosX=\"30\" PosY=\"260\" Width=\"60\" Height=\"26\" Default=\"1\"><RadioButton GroupID=\"1\" Edge=\"Left\" OnColor=\"0xFFE0A030\" OffColor=\"0xFF303030\"/></Parameter>"
        "<Parameter ID=\"r2\" Type=\"RadioButton\" Label=\"FF\" PosX=\"90\" PosY=\"260\" Width=\"60\" Height=\"26\"><RadioButton GroupID=\"1\" Edge=\"Right\" OnColor=\"0xFFE0A030\" OffColor=\"0xFF303030\"/></Parameter>"
        "<Parameter ID=\"b\" Type=\"TextButton\" Label=\"Locate\" PosX=\"200\" PosY=\"260\" Width=\"100\" Height=\"26\" Shadow=\"0xC0000000,6,3,3\"><TextButton Color=\"0xFF3050A0\"/></Parameter>"
        "<Parameter ID=\"e\" Type=\"TextEditor\" Label=\"Notes\" PosX=\"80\" PosY=\"320\" Width=\"220\" Height=\"60\"><TextEditor Color=\"0xFF202020\" LabelPosition=\"Left\"/>Reel 3, take 2</Parameter>"
        "<Parameter ID=\"l\" Type=\"Label\" PosX=\"320\" PosY=\"320\" Width=\"170\" Height=\"30\"><Label Color=\"0xFFE01010\" BackgroundColor=\"0xFF202020\" Justify=\"Centered\" Style=\"Bold\"/>01:00:00:00</Parameter>",
        "ID=\"p\" Name=\"Page\" Color=\"0xFF404044\"")));

    // The snapshot takes only the top left 500 by 400 pixels, which hold all the controls. With a
    // single page the tab bar has no depth, so it does not push the picture down.
    const auto snapshot = ui.createComponentSnapshot ({ 0, 0, 500, 400 });
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ticklane-layout");
    folder.createDirectory();
    const auto file = folder.getChildFile ("framework-controls.png");
    // JUCE's FileOutputStream appends to an existing file, so a picture from an earlier run has to
    // be deleted or the new one would be written after it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));

    // The text button's face (shaded a little by the look-and-feel), the label's background
    // and the page between them.
    const auto face = snapshot.getPixelAt (250, 273);
    // The point (250, 273) is the middle of the button, which starts at (200, 260) and measures
    // 100 by 26. Each channel may differ by 16 from the configured 0xFF3050A0.
    EXPECT_NEAR (face.getRed(), 0x30, 16);
    EXPECT_NEAR (face.getGreen(), 0x50, 16);
    EXPECT_NEAR (face.getBlue(), 0xA0, 16);
    // Two pixels inside the label's top left corner, clear of its centred text. Flat backgrounds
    // are compared exactly, unlike the button's shaded face.
    EXPECT_EQ (snapshot.getPixelAt (322, 322).getARGB(), 0xFF202020u);
    // Right of the label, which ends at x 490, and below all controls, but still inside the 500 by
    // 400 snapshot.
    EXPECT_EQ (snapshot.getPixelAt (495, 395).getARGB(), 0xFF404044u);
}

//==============================================================================
TEST (PluginUIBuilder, DestroyingTheInterfaceLeavesNoLookAndFeelInUse)
{
    // JUCE asserts (and the test fails) when a look-and-feel dies while a component still
    // uses it; sliders and combo boxes hold this interface's own look-and-feel.
    auto ui = std::make_unique<TestUI> (true);
    // Combines controls that have captions with a settings panel whose component brings a
    // look-and-feel of its own, so that several users of look-and-feels are taken down together.
    ui->buildFromXml (product (panel ("<Parameter ID=\"s\" Type=\"Slider\" Label=\"S\" Max=\"1\"><Slider/></Parameter>"
                                      "<Parameter ID=\"c\" Type=\"ComboBox\" Label=\"C\"><ComboBox><Item ID=\"1\" Text=\"A\"/></ComboBox></Parameter>"
                                      "<Parameter ID=\"t\" Type=\"TextEditor\" Label=\"T\"><TextEditor/></Parameter>")
                               + panel ({}, "ID=\"s\" Name=\"S\" SpecialFunction=\"AudioMidiSettings\"")));

    // A SafePointer becomes null when its component is deleted. Plain pointers would dangle after
    // the reset and could not show whether the page and the caption were destroyed.
    juce::Component::SafePointer<juce::Component> page (ui->getPage (0));
    juce::Component::SafePointer<juce::Component> caption (ui->findLabel ("label_for_s"));
    ASSERT_TRUE (page != nullptr && caption != nullptr);

    // Destroys the interface inside the test, while the pointers can still be examined. Both must
    // then be null, which shows that no component outlives the interface it belongs to.
    ui.reset();
    EXPECT_EQ (page, nullptr);
    EXPECT_EQ (caption, nullptr);
}
} // namespace
