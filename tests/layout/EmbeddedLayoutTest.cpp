/*
 * Builds the real interface from the XML embedded in the program and checks what the editor relies
 * on: tabs, identifiers, bounds, captions, values reported by user actions, and painted pixels.
 * The fixture loads the layout anew for each of its tests and records page changes. It shows the
 * Device Settings tab, while a separate test without the fixture builds a plain PluginUI and
 * expects that tab to be missing. The last test switches through the pages and writes a picture of
 * each to the temporary folder.
 */
#include "LayoutTestSupport.h"

#include "controls/SingleFrameImgButton.h"
#include "controls/ZelCustomComboBox.h"
#include "controls/ZelRockerSwitch.h"
#include "controls/ZelSquareButton2.h"
#include "controls/ZelVuMeter2.h"
#include "resources/EmbeddedAssets.h"

using namespace LayoutTest;

namespace
{
// Returns an empty string if the resource is not found. The fixture's page count check then ends
// the test before anything reads a page. The size is passed along because the data is a resource
// of known length.
juce::String embeddedLayout()
{
    int size = 0;
    const auto* data = EmbeddedAssets::findResource ("MainUI_xml", size);
    return data != nullptr ? juce::String (juce::CharPointer_UTF8 (data), (size_t) size) : juce::String();
}

class EmbeddedLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the layout is built, so page changes sent during the build are recorded too.
        // A test that counts changes has to clear the list first.
        ui.onPageChanged = [this] (int index) { pages.push_back (index); };
        ui.buildFromXml (embeddedLayout());
        // The tests index pages up to 4 directly, so a different number must stop them here rather
        // than let them use a page that does not exist.
        ASSERT_EQ (ui.getNumPages(), 5);
    }

    TestUI ui { true };
    std::vector<int> pages;
};

//==============================================================================
TEST_F (EmbeddedLayout, HasFiveTabsAndReportsPageChanges)
{
    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
    EXPECT_EQ (ui.productName, "Zel Plugin");
    EXPECT_EQ (ui.productCode, "");
    EXPECT_EQ (ui.tabs->getTabNames(), juce::StringArray ({ "Zel Ticklane", "Device Settings", "Sync", "Analysis", "Help / About" }));
    EXPECT_EQ (ui.tabs->getTabBarDepth(), 30);
    EXPECT_EQ (ui.tabs->getCurrentTabIndex(), 0);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (ui.tabs->getTabBackgroundColour (i).getARGB(), 0xFF404044u);

    // Drops whatever the build recorded, so that the list compared below holds only the change
    // caused by the click.
    pages.clear();
    click (*ui.tabs->getTabbedButtonBar().getTabButton (1));
    EXPECT_EQ (pages, std::vector<int> { 1 });
    EXPECT_EQ (ui.tabs->getCurrentContentComponent(), ui.getPage (1));
}

//==============================================================================
struct Expected
{
    // One row of the layout table. The type is held as a function, which lets controls of
    // unrelated classes share one array. The bounds are relative to the page, not to the whole
    // interface.
    const char* id;
    int page;
    std::function<bool (juce::Component*)> hasType;
    juce::Rectangle<int> bounds;
    const char* caption; // nullptr: no caption label
};

// Wraps a dynamic_cast as a predicate, so a class derived from T passes as well.
template <typename T>
std::function<bool (juce::Component*)> isA()
{
    return [] (juce::Component* c) { return dynamic_cast<T*> (c) != nullptr; };
}

TEST_F (EmbeddedLayout, EveryIdentifierHasItsTypeBoundsAndCaption)
{
    // Together with the captions found below, this has to name every direct child of a page that
    // has an identifier. Adding such a control to the layout without a row here makes the final
    // comparison fail.
    const Expected expected[] = {
        { "btn_About", 0, isA<SingleFrameImgButton>(), { 10, 10, 186, 60 }, nullptr },
        { "lbl_TC", 0, isA<juce::Label>(), { 10, 100, 900, 220 }, nullptr },
        { "lbl_FPS", 0, isA<juce::Label>(), { 30, 290, 150, 30 }, nullptr },
        { "vuMeter", 0, isA<ZelVuMeter2>(), { 940, 100, 40, 220 }, nullptr },
        { "lbl_dBFS", 0, isA<juce::Label>(), { 940, 325, 40, 18 }, nullptr },
        { "btn_MTC_Type", 0, isA<ZelRockerSwitch>(), { 10, 400, 100, 30 }, "MTC Send Type:" },
        { "cmb_GenFPS", 0, isA<ZelCustomComboBox>(), { 150, 400, 180, 30 }, "Generator Frame Rate:" },
        { "fld_StartOffset", 0, isA<juce::TextEditor>(), { 350, 400, 180, 30 }, "Start Offset:" },
        { "btn_Generate", 0, isA<ZelSquareButton2>(), { 775, 400, 200, 60 }, nullptr },
        { "text_Help", 4, [] (juce::Component* c) { return c != nullptr; }, { 5, 10, 1014, 498 }, nullptr },
    };

    juce::StringArray everyId;

    for (const auto& e : expected)
    {
        auto matches = childrenWithId (*ui.getPage (e.page), e.id);
        // Exactly one match is required: none would leave matches[0] without an element, and two
        // would make lookups by identifier ambiguous.
        ASSERT_EQ (matches.size(), 1) << e.id;
        EXPECT_TRUE (e.hasType (matches[0])) << e.id;
        EXPECT_EQ (matches[0]->getBounds(), e.bounds) << e.id;
        everyId.add (e.id);

        auto* caption = ui.findLabel (juce::String ("label_for_") + e.id);
        // Compares presence both ways, so a caption that turns up for a control listed without one
        // fails just as a missing one does.
        ASSERT_EQ (caption != nullptr, e.caption != nullptr) << e.id;

        if (caption != nullptr)
        {
            everyId.add (caption->getComponentID());
            EXPECT_EQ (caption->getText(), e.caption);
            EXPECT_EQ (caption->findColour (juce::Label::textColourId).getARGB(), 0xFFC8C8CAu);
            EXPECT_FALSE (caption->isAttachedOnLeft()) << e.id;
            // The caption sits directly on top of its control with the same left edge. For
            // btn_MTC_Type at (10, 400), the caption starts at x 10 and ends at y 400.
            EXPECT_EQ (caption->getBottom(), e.bounds.getY()) << e.id;
            EXPECT_EQ (caption->getX(), e.bounds.getX()) << e.id;
        }
    }

    // Collects the identifiers that were really built, to catch controls the table does not know.
    // Children without an identifier are passed over.
    juce::StringArray built;

    for (int i = 0; i < ui.getNumPages(); ++i)
        for (auto* child : ui.getPage (i)->getChildren())
            if (child->getComponentID().isNotEmpty())
                built.add (child->getComponentID());

    // Both lists are sorted the same way because page order and table order differ. Duplicates are
    // kept, so a repeated identifier also breaks the equality.
    built.sort (false);
    everyId.sort (false);
    EXPECT_EQ (built, everyId);
}

TEST_F (EmbeddedLayout, DisplayControlsAreSetUpForTheEditor)
{
    auto* timecode = ui.findLabel ("lbl_TC");
    ASSERT_NE (timecode, nullptr);
    EXPECT_EQ (timecode->getText(), "00:00:00:00");
    EXPECT_FLOAT_EQ (timecode->getFont().getHeight(), 216.0f);
    // A name other than the default typeface shows that the layout's display font was loaded and
    // not silently replaced.
    EXPECT_NE (timecode->getFont().getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_EQ (timecode->findColour (juce::Label::textColourId).getARGB(), 0xFFE01010u);

    EXPECT_TRUE (ui.findLabel ("lbl_FPS")->getFont().isBold());
    EXPECT_EQ (ui.findLabel ("lbl_FPS")->getText(), "");
    // The lookup goes by type as well as identifier: the offset field is a text editor, so asking
    // for a label of that name must find nothing.
    EXPECT_EQ (ui.findLabel ("fld_StartOffset"), nullptr);

    auto* offset = ui.findTextEditor ("fld_StartOffset");
    ASSERT_NE (offset, nullptr);
    EXPECT_EQ (offset->getText(), "00:00:00:00");
    EXPECT_FALSE (offset->isMultiLine());

    auto* caption = ui.findLabel ("label_for_btn_MTC_Type");
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "MTC Send Type:");
}

TEST_F (EmbeddedLayout, ControlsReportAsTheEditorExpects)
{
    // Collects the reports from here on. The order of the actions below matters, since the entries
    // are checked by position at the end.
    ReportLog log (ui);
    auto& page = *ui.getPage (0);

    auto* rate = childAs<ZelCustomComboBox> (page, "cmb_GenFPS");
    ASSERT_NE (rate, nullptr);
    EXPECT_EQ (rate->getSelectedId(), 1);
    // Items count from 0 while selected ids count from 1, so item 2 is id 3 and the report carries
    // 3.0.
    click (*rate->getItem (2));

    auto* generate = childAs<ZelSquareButton2> (page, "btn_Generate");
    ASSERT_NE (generate, nullptr);
    click (*generate);
    EXPECT_EQ (generate->getCurrentText(), "STOP");

    // Setting a value from the program must not be reported. The rocker goes to 1 silently, and
    // the click then turns it back, so its single report is 0.0.
    ui.setValueById ("btn_MTC_Type", 1.0);
    auto* rocker = childAs<ZelRockerSwitch> (page, "btn_MTC_Type");
    ASSERT_NE (rocker, nullptr);
    click (*rocker);

    // An amplitude of 0.001 is -60 dB, which the meter shows at about a sixth of its height. This
    // too must add nothing to the log.
    ui.setValueById ("vuMeter", 0.001);
    EXPECT_NEAR (childAs<ZelVuMeter2> (page, "vuMeter")->getLevel(), 0.1667f, 1.0e-4);

    // Three actions by the user, three reports. An extra one would mean that a value set by the
    // program was echoed back. It also guards the indexing below.
    ASSERT_EQ (log.reports.size(), 3u);
    EXPECT_EQ (log.reports[0].id, "cmb_GenFPS");
    EXPECT_EQ (log.reports[0].value, 3.0);
    EXPECT_EQ (log.reports[1].id, "btn_Generate");
    EXPECT_EQ (log.reports[1].value, 1.0);
    EXPECT_EQ (log.reports[2].id, "btn_MTC_Type");
    EXPECT_EQ (log.reports[2].value, 0.0);
}

TEST_F (EmbeddedLayout, SettingsPageShowsThePanelInAScrollingView)
{
    auto* viewport = dynamic_cast<juce::Viewport*> (ui.getPage (1)->getChildComponent (0));
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (10, 10, 1004, 492));
    ASSERT_NE (viewport->getViewedComponent(), nullptr);
    // The panel is as wide as the view but 690 high against 492, so it needs to scroll only
    // vertically.
    EXPECT_EQ (viewport->getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 1004, 690));
    EXPECT_EQ (childrenWithId (*ui.getPage (1), "btn_CloseAudioMidiSettingsPanel").size(), 0);
}

TEST_F (EmbeddedLayout, LeavesTheSyncPageEmptyForTheEditorToFill)
{
    auto* sync = ui.findPage ("panel_sync");
    ASSERT_NE (sync, nullptr);
    EXPECT_EQ (sync, ui.getPage (2));
    EXPECT_EQ (sync->getNumChildComponents(), 0);
    EXPECT_EQ (ui.findPage ("panel_device_settings"), ui.getPage (1));
    EXPECT_EQ (ui.findPage ("panel_main"), ui.getPage (0));
    // Pages are found by identifier, not by the title on the tab, and an empty identifier matches
    // no page.
    EXPECT_EQ (ui.findPage ("Sync"), nullptr);
    EXPECT_EQ (ui.findPage ({}), nullptr);
}

TEST (EmbeddedLayoutOutsideAnApp, LeavesOutTheSettingsPage)
{
    // The test program is no standalone application, so the real platform check applies.
    PluginUI ui;
    ui.setVisible (true);
    ui.buildFromXml (embeddedLayout());

    // With the settings tab left out, the later pages move up by one: Sync is at index 1 here but
    // at 2 in the fixture. Code that needs a certain page should look it up by identifier.
    EXPECT_EQ (ui.tabs->getTabNames(), juce::StringArray ({ "Zel Ticklane", "Sync", "Analysis", "Help / About" }));
    EXPECT_NE (ui.findLabel ("lbl_TC"), nullptr);
}

//==============================================================================
TEST_F (EmbeddedLayout, RendersEveryPage)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ticklane-layout");
    folder.createDirectory();

    for (int i = 0; i < ui.tabs->getNumTabs(); ++i)
    {
        ui.tabs->setCurrentTabIndex (i);
        // Lets the message loop run briefly so that work posted by the tab change is done before
        // the picture is taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        const auto snapshot = ui.createComponentSnapshot (ui.getLocalBounds());
        const auto file = folder.getChildFile ("page" + juce::String (i) + ".png");
        // A FileOutputStream on an existing file appends to it, so a picture from an earlier run
        // has to go first or the new one would land behind it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (snapshot, out));

        // The page colour shows below the tab bar, away from any control.
        EXPECT_EQ (snapshot.getPixelAt (1000, 495).getARGB(), 0xFF404044u) << "page " << i;
    }

    // The loop ends on the last tab, so the main page has to be brought back before its pixels are
    // read.
    ui.tabs->setCurrentTabIndex (0);
    // The snapshot covers the whole interface, so page coordinates move down by the 30 pixels of
    // the tab bar: the label at y 100 on its page starts at 130 here.
    const auto main = ui.createComponentSnapshot (ui.getLocalBounds());

    // The timecode display's dark face, inside the label (10, 130) .. (910, 350).
    EXPECT_EQ (main.getPixelAt (12, 132).getARGB(), 0xFF202020u);
    // The meter's background at its top (no level yet), inside (940, 130, 40, 220).
    EXPECT_EQ (main.getPixelAt (960, 140).getARGB(), 0xFF202020u);
}
} // namespace
