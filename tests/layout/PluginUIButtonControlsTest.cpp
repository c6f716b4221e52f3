/*
 * Builds small pages from XML text and checks the buttons, switches, combo boxes, labels,
 * backgrounds and shadows that result. A test builds its page, fetches a control by ID, reads what
 * the attributes set, then clicks the control or pushes a value into it. A click has to add to the
 * fixture's report log, while a pushed value has to change the control and leave the log alone.
 * The log is not cleared between steps, so an expected list holds the reports since the build, in
 * order. The table-driven tests make a fresh interface for each row instead.
 */
#include "LayoutTestSupport.h"

#include "controls/ImgToggleButton.h"
#include "controls/SingleFrameImgButton.h"
#include "controls/ZelCustomComboBox.h"
#include "controls/ZelDropShadower.h"
#include "controls/ZelRockerSwitch.h"
#include "controls/ZelSquareButton2.h"

using namespace LayoutTest;

namespace
{
//==============================================================================
using PluginUIButtonControls = OnePageFixture;

//==============================================================================
TEST_F (PluginUIButtonControls, SquareButtonsLatchOrReportEveryClick)
{
    // The first button gives no ButtonType and must come out as type 0, which latches. The second
    // asks for Momentary and starts with Default 1, so the clicks below can show that its state
    // does not alternate.
    build ("<Parameter ID=\"latch\" Type=\"SquareButton\" Label=\"Gen\" Width=\"200\" Height=\"60\">"
           "<SquareButton Color=\"0xFF808880\" TextOff=\"GENERATE\" TextOn=\"STOP\"/></Parameter>"
           "<Parameter ID=\"push\" Type=\"SquareButton\" Label=\"Tap\" PosY=\"100\" Width=\"100\" Height=\"40\" Default=\"1\">"
           "<SquareButton ButtonType=\"Momentary\" Disabled=\"no\"/></Parameter>");

    auto& latch = control<ZelSquareButton2> ("latch");
    auto& push = control<ZelSquareButton2> ("push");
    EXPECT_EQ (latch.getButtonType(), 0);
    EXPECT_EQ (push.getButtonType(), 1);
    EXPECT_EQ (latch.getName(), "Gen");
    EXPECT_EQ (latch.getTextOff(), "GENERATE");
    EXPECT_EQ (latch.getTextOn(), "STOP");
    // With no TextOff given, the button face falls back to the Label text.
    EXPECT_EQ (push.getTextOff(), "Tap");
    EXPECT_EQ (latch.findColour (juce::TextButton::buttonColourId).getARGB(), 0xFF808880u);
    EXPECT_TRUE (push.isEnabled());

    click (latch);
    click (latch);
    click (push);
    click (push);

    // The latching button alternates 1, 0 from its off state. The momentary one reports 0 for both
    // clicks, so a listener must treat the report itself as the event and not read the value as a
    // state.
    EXPECT_EQ (idsAndValues(), (Reports { { "latch", 1.0 }, { "latch", 0.0 }, { "push", 0.0 }, { "push", 0.0 } }));
    EXPECT_EQ (ui.findLabel ("label_for_latch")->getText(), "Gen");
    // Tap already shows on the button face, so a caption would repeat it.
    EXPECT_EQ (ui.findLabel ("label_for_push"), nullptr);
}

struct SquareCaptionCase
{
    const char* label;
    const char* textOff;
    const char* textOn;
    // LabelPosition value; when this is empty the attribute is left out of the XML altogether,
    // which tests the default placement.
    const char* position;
    // True only in the rows that supply a label, an off text and an on text.
    bool hasCaption;
    // Read only when hasCaption is true; the rows without a caption just carry false.
    bool above;
};
const SquareCaptionCase squareCaptionCases[] = {
    { "Name", "GENERATE", "STOP", "", true, true },
    { "Name", "GENERATE", "STOP", "Left", true, false },
    { "Name", "", "STOP", "", false, false },
    { "Name", "GENERATE", "", "", false, false },
    { "", "GENERATE", "STOP", "", false, false },
};

TEST_F (PluginUIButtonControls, SquareButtonsGetACaptionOnlyWithLabelAndBothTexts)
{
    for (const auto& c : squareCaptionCases)
    {
        // A new interface per row keeps the button and caption of one row from being found while
        // checking the next, since the rows share the ID b.
        TestUI fresh;
        const juce::String position (c.position);
        fresh.buildFromXml (onePage ("<Parameter ID=\"b\" Type=\"SquareButton\" Label=\"" + juce::String (c.label)
                                     + "\" PosX=\"300\" PosY=\"300\" Width=\"100\" Height=\"40\"><SquareButton TextOff=\""
                                     + c.textOff + "\" TextOn=\"" + c.textOn + "\""
                                     + (position.isEmpty() ? juce::String() : " LabelPosition=\"" + position + "\"")
                                     + "/></Parameter>"));

        auto* caption = fresh.findLabel ("label_for_b");
        // The row's texts are streamed because a failed ASSERT leaves the whole test, and the
        // message is then the only clue to which row stopped it.
        ASSERT_EQ (caption != nullptr, c.hasCaption) << c.label << "/" << c.textOff << "/" << c.textOn;

        if (caption != nullptr)
        {
            // A caption is either above or on the left, so one flag covers both placements.
            EXPECT_EQ (caption->isAttachedOnLeft(), ! c.above);
        }
    }
}

TEST_F (PluginUIButtonControls, RockerSwitchesStartFromDefaultAndReportTheirState)
{
    build ("<Parameter ID=\"rocker\" Type=\"RockerSwitch\" Label=\"MTC Send Type:\" LabelColor=\"0xFFC8C8CA\" PosX=\"10\" PosY=\"400\""
           " Width=\"100\" Height=\"30\" Shadow=\"0x80000000,4,2,2\"><RockerSwitch OnLabel=\"FF\" OffLabel=\"QF\" FullSize=\"true\""
           " SwitchColor=\"0xFFA0A0A0\" BackgroundColor=\"0xFF404040\" Style=\"Rounded\"/></Parameter>"
           "<Parameter ID=\"plain\" Type=\"RockerSwitch\" Default=\"1\"><RockerSwitch Style=\"oval\"/></Parameter>");

    auto& rocker = control<ZelRockerSwitch> ("rocker");
    EXPECT_EQ (rocker.getName(), "MTC Send Type:");
    EXPECT_EQ (rocker.getOnText(), "FF");
    EXPECT_EQ (rocker.getOffText(), "QF");
    EXPECT_TRUE (rocker.isFullSize());
    EXPECT_EQ (rocker.getBackgroundColour().getARGB(), 0xFF404040u);
    // Only the sign is checked, so the exact rounding may change without breaking this test. The
    // other rocker has to stay at exactly 0.
    EXPECT_GT (rocker.getCornerRadius(), 0.0f);
    EXPECT_FALSE (rocker.getToggleState());

    // This switch sets little beyond Default and Style, so the checks below pin the fallback
    // values: the ON text, a grey switch, a fully transparent background and square corners for
    // the style name oval.
    auto& plain = control<ZelRockerSwitch> ("plain");
    EXPECT_TRUE (plain.getToggleState());
    EXPECT_EQ (plain.getOnText(), "ON");
    EXPECT_EQ (plain.getSwitchColour().getARGB(), 0xFFA0A0A0u);
    EXPECT_EQ (plain.getBackgroundColour().getARGB(), 0u);
    EXPECT_EQ (plain.getCornerRadius(), 0.0f);
    EXPECT_EQ (ui.findLabel ("label_for_plain"), nullptr);

    auto* caption = ui.findLabel ("label_for_rocker");
    ASSERT_NE (caption, nullptr);
    EXPECT_FALSE (caption->isAttachedOnLeft());
    // The caption ends at y 400, exactly where the switch begins, so it sits on top of the control
    // without overlapping it.
    EXPECT_EQ (caption->getBottom(), 400);

    // A pushed value must not be reported back, or a host that echoes reports would loop.
    ui.setValueById ("rocker", 1.0);
    EXPECT_TRUE (rocker.getToggleState());
    EXPECT_TRUE (log.reports.empty());

    // The push left the switch on, so this click turns it off and reports 0. That shows the click
    // works from the pushed state and not from the one set at build time.
    click (rocker);
    EXPECT_EQ (idsAndValues(), (Reports { { "rocker", 0.0 } }));
}

TEST_F (PluginUIButtonControls, ImageButtonsLatchOrReportEveryClick)
{
    // The two buttons differ in the case of ButtonType. Latch is recognised, but the lower-case
    // latch is not and gives a button that does not latch.
    build ("<Parameter ID=\"latch\" Type=\"ImgButton\" Label=\"Mute\" PosX=\"5\" PosY=\"6\" Width=\"40\" Height=\"30\" Default=\"1\">"
           "<ImgButton ButtonImage=\"logo_Zel_680x219.png\" Frames=\"3\" ButtonType=\"Latch\" Action=\"Reversed\"/></Parameter>"
           "<Parameter ID=\"push\" Type=\"ImgButton\" Width=\"40\" Height=\"30\">"
           "<ImgButton ButtonImage=\"logo_Zel_680x219.png\" Frames=\"7\" ButtonType=\"latch\" Disabled=\"true\"/></Parameter>");

    auto& latch = control<ImgToggleButton> ("latch");
    auto& push = control<ImgToggleButton> ("push");

    EXPECT_EQ (latch.getName(), "Mute");
    EXPECT_EQ (latch.getBounds(), juce::Rectangle<int> (5, 6, 40, 30));
    EXPECT_TRUE (latch.isLatching());
    EXPECT_TRUE (latch.getToggleState());
    EXPECT_EQ (latch.getNumFrames(), 3);
    EXPECT_EQ (latch.getDisplayedFrame(), 0); // on and reversed: the first frame

    EXPECT_FALSE (push.isLatching());
    // The 7 frames asked for are not kept, while the 3 frames of the other button are.
    EXPECT_EQ (push.getNumFrames(), 2);
    EXPECT_TRUE (push.isEnabled()); // Disabled is not read for this type

    click (latch);
    click (latch);
    click (push);
    click (push);
    // The latching button starts on through Default 1, so its first click reports 0 and its second
    // 1. The other reports 0 each time.
    EXPECT_EQ (idsAndValues(), (Reports { { "latch", 0.0 }, { "latch", 1.0 }, { "push", 0.0 }, { "push", 0.0 } }));

    // Each push is the opposite of the current state, so both buttons must really change. A push
    // sets the toggle state even on the button that does not latch.
    ui.setValueById ("latch", 0.0);
    ui.setValueById ("push", 1.0);
    EXPECT_FALSE (latch.getToggleState());
    EXPECT_TRUE (push.getToggleState());
    // Still the four reports from the clicks, so neither push was reported.
    EXPECT_EQ (log.reports.size(), 4u);
}

TEST_F (PluginUIButtonControls, CustomComboBoxesReportPickedItemsButNotPushedOnes)
{
    build ("<Parameter ID=\"rate\" Type=\"CustomComboBox\" Label=\"Rate\" PosX=\"150\" PosY=\"400\" Width=\"180\" Height=\"30\" Default=\"1\">"
           "<CustomComboBox BackgroundColor=\"0xFF303030\" LabelBackgroundColor=\"0xFF202020\" TextColor=\"0xFFA0A0A0\""
           " OutlineColor=\"\" AnimationTime=\"150\" ItemWidth=\"200\" ItemHeight=\"26\">"
           "<Item ID=\"1\" Text=\"24\"/><Item ID=\"2\" Text=\"25\"/><Item ID=\"3\" Text=\"30\"/><Item ID=\"4\" Text=\"30 Drop Frame\"/>"
           "</CustomComboBox></Parameter>");

    auto& box = control<ZelCustomComboBox> ("rate");
    EXPECT_EQ (box.getName(), "Rate");
    EXPECT_EQ (box.getNumItems(), 4);
    // Default selects by item ID, not by position: 1 is the first item, whose text is 24.
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getText(), "24");
    // The text height follows ItemHeight, 26, and not the box height of 30.
    EXPECT_FLOAT_EQ (box.getFont().getHeight(), 26.0f);
    EXPECT_EQ (box.findColour (juce::Label::backgroundColourId).getARGB(), 0xFF202020u);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId).getARGB(), 0xFFA0A0A0u);
    EXPECT_EQ (box.getItem (0)->findColour (juce::Label::textColourId).getARGB(), 0xFFA0A0A0u);
    EXPECT_FALSE (box.isColourSpecified (juce::ComboBox::outlineColourId));

    // The fraction is dropped, not rounded: 4.9 selects ID 4. Rounding would give 5, which no item
    // has.
    ui.setValueById ("rate", 4.9);
    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (box.getText(), "30 Drop Frame");
    // Items are indexed from 0 while their IDs here start at 1, so ID 4 is item 3. The old
    // selection has to be cleared as well, or two items would look picked.
    EXPECT_TRUE (box.getItem (3)->isSelected);
    EXPECT_FALSE (box.getItem (0)->isSelected);
    EXPECT_TRUE (log.reports.empty());

    click (*box.getItem (2));
    // Item 2 reports its ID, 3. Neither its index nor its text, 30, is sent.
    EXPECT_EQ (idsAndValues(), (Reports { { "rate", 3.0 } }));
    EXPECT_EQ (box.getText(), "30");

    // Without a LabelPosition the caption sits to the left.
    auto* caption = ui.findLabel ("label_for_rate");
    ASSERT_NE (caption, nullptr);
    EXPECT_TRUE (caption->isAttachedOnLeft());
}

//==============================================================================
TEST_F (PluginUIButtonControls, PictureButtonsNeedTheirImageAndHyphensAreDroppedFromNames)
{
    // The first parameter names a picture that is not embedded. The second has a hyphen in its
    // file name, which must be dropped before the lookup for the name to match the logo.
    build ("<Parameter ID=\"missing\" Type=\"SingleImgButton\" Width=\"50\" Height=\"20\"><SingleImgButton ButtonImage=\"my-logo.png\"/></Parameter>"
           "<Parameter ID=\"hyphen\" Type=\"SingleImgButton\" Label=\"Logo\" Width=\"186\" Height=\"60\">"
           "<SingleImgButton ButtonImage=\"logo_Zel_-680x219.png\" Opacity=\"0.5\"/></Parameter>"
           "<Parameter ID=\"inert\" Type=\"SingleImgButton\" Width=\"50\" Height=\"20\"><SingleImgButton ButtonImage=\"logo_Zel_680x219.png\" Mouse=\"false\"/></Parameter>"
           "<Parameter ID=\"after\" Type=\"Label\" Width=\"50\" Height=\"20\"><Label/></Parameter>"
           "<Parameter ID=\"iconless\" Type=\"SquareButton\" Width=\"50\" Height=\"20\"><SquareButton ButtonImage=\"nothing.png\" TextOff=\"A\"/></Parameter>");

    // Only the picture button without its picture is left out, and the parameters after it are
    // still built. A SquareButton treats its picture as optional, so iconless stays.
    EXPECT_EQ (allIds (page()), juce::StringArray ({ "hyphen", "inert", "after", "iconless" }));

    auto& logo = control<SingleFrameImgButton> ("hyphen");
    EXPECT_EQ (logo.getImage().getWidth(), 680);
    EXPECT_EQ (logo.getImage().getHeight(), 219);
    EXPECT_FLOAT_EQ (logo.getOpacity(), 0.5f);
    EXPECT_EQ (logo.getName(), "Logo");

    // Both buttons show the same embedded image, decoded once.
    EXPECT_EQ (logo.getImage(), control<SingleFrameImgButton> ("inert").getImage());

    click (logo);
    EXPECT_EQ (idsAndValues(), (Reports { { "hyphen", 0.0 } }));

    // Both flags start true so that a false afterwards can only have been written by the call,
    // which fills the two by reference.
    bool clicks = true, childClicks = true;
    control<SingleFrameImgButton> ("inert").getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
}

TEST_F (PluginUIButtonControls, PageBackgroundsLieBehindEveryControl)
{
    // Page a has a picture that exists and one control. Page b has no controls and names a missing
    // picture, so any child found on it would have to come from the background.
    ui.buildFromXml (product (panel ("<Parameter ID=\"l\" Type=\"Label\" Width=\"10\" Height=\"10\"><Label/></Parameter>",
                                     "ID=\"a\" Name=\"A\" Background=\"logo_Zel_680x219.png\"")
                              + panel ({}, "ID=\"b\" Name=\"B\" Background=\"nothing.png\"")));

    // JUCE draws children in index order, so child 0 lies furthest back.
    auto* background = dynamic_cast<juce::ImageComponent*> (ui.getPage (0)->getChildComponent (0));
    ASSERT_NE (background, nullptr);
    // The background keeps the picture's own size and starts at the page corner; it is not
    // stretched.
    EXPECT_EQ (background->getBounds(), juce::Rectangle<int> (0, 0, 680, 219));
    EXPECT_EQ (background->getImage().getWidth(), 680);
    EXPECT_EQ (ui.getPage (0)->getChildComponent (1)->getComponentID(), "l");
    // A background that cannot be found adds no component, not even an empty one.
    EXPECT_EQ (ui.getPage (1)->getNumChildComponents(), 0);
}

TEST_F (PluginUIButtonControls, LabelsUseEmbeddedFonts)
{
    build ("<Parameter ID=\"lcd\" Type=\"Label\" Width=\"900\" Height=\"220\"><Label FontFace=\"LCD7segment.ttf\"/>00:00:00:00</Parameter>"
           "<Parameter ID=\"plain\" Type=\"Label\" Width=\"900\" Height=\"220\"><Label FontFace=\"missing.ttf\"/></Parameter>");

    const auto lcd = ui.findLabel ("lcd")->getFont();
    const auto plain = ui.findLabel ("plain")->getFont();
    // The font height comes from the label height: 220 gives 216, whichever face is used.
    EXPECT_FLOAT_EQ (lcd.getHeight(), 216.0f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 216.0f);
    // Differing typeface names show that the embedded face was really loaded, because an unknown
    // font file falls back to the default face checked on the next line.
    EXPECT_NE (lcd.getTypefacePtr()->getName(), plain.getTypefacePtr()->getName());
    EXPECT_EQ (plain.getTypefaceName(), juce::Font().getTypefaceName());
}

//==============================================================================
struct ShadowCase
{
    const char* type;
    // The type's own element, placed inside the Parameter. The picture types name the logo here
    // because they are skipped without it.
    const char* config;
    // Whether a separate ZelDropShadower is expected. False does not rule out a control that
    // paints a shadow itself.
    bool shadowed;
};
// The rows all get the same Shadow attribute, so the difference comes from the type alone.
const ShadowCase shadowCases[] = {
    { "TextButton", "<TextButton/>", true },
    { "TextEditor", "<TextEditor/>", true },
    { "CustomComboBox", "<CustomComboBox/>", true },
    { "SquareButton", "<SquareButton/>", true },
    { "RockerSwitch", "<RockerSwitch/>", true },
    { "Label", "<Label/>", false },
    { "ComboBox", "<ComboBox/>", false },
    { "ToggleButton", "", false },
    { "vuMeter", "<vuMeter/>", false },
    { "CustomSlider", "<CustomSlider/>", true },
    { "CustomKnob", "<CustomKnob/>", true },
    { "ImgSlider", "<ImgSlider SliderImage=\"logo_Zel_680x219.png\"/>", false },
    { "ImgKnob", "<ImgKnob KnobImage=\"logo_Zel_680x219.png\"/>", false },
    { "ImgButton", "<ImgButton ButtonImage=\"logo_Zel_680x219.png\"/>", false },
    { "PadXY", "<PadXY KnobImage=\"logo_Zel_680x219.png\"/>", false },
    { "NeedleVuMeter", "<NeedleVuMeter NeedleImage=\"logo_Zel_680x219.png\"/>", false },
    { "ImgAnimation", "<ImgAnimation AnimationImage=\"logo_Zel_680x219.png\"/>", false },
    { "LED", "<LED/>", false },
};

TEST_F (PluginUIButtonControls, ShadowsLieDirectlyBehindTheTypesThatDrawThem)
{
    for (const auto& c : shadowCases)
    {
        TestUI fresh;
        fresh.buildFromXml (onePage ("<Parameter ID=\"c\" Type=\"" + juce::String (c.type) + "\" PosX=\"50\" PosY=\"40\" Width=\"100\""
                                                                                             " Height=\"30\" Min=\"0\" Max=\"1\" Shadow=\"0x80000000,10,2,2\">"
                                     + c.config + "</Parameter>"));

        const auto& children = fresh.getPage (0)->getChildren();
        const auto controlIndex = children.indexOf (childAs<juce::Component> (*fresh.getPage (0), "c"));
        // indexOf gives -1 for a control that was not built, and the position check below would
        // then compare against a meaningless index.
        ASSERT_GE (controlIndex, 0) << c.type;

        ZelDropShadower* shadow = nullptr;

        for (auto* child : children)
            if (auto* s = dynamic_cast<ZelDropShadower*> (child))
                shadow = s;

        ASSERT_EQ (shadow != nullptr, c.shadowed) << c.type;

        if (shadow == nullptr)
            continue;

        // One index lower means directly behind, so no other child can slip between a control and
        // its shadow.
        EXPECT_EQ (children.indexOf (shadow), controlIndex - 1) << c.type;
        // The control's bounds grown by the radius and then moved by the offset: x is 50 - 10 + 2
        // = 42, y is 40 - 10 + 2 = 32, and the size is 100 + 20 by 30 + 20.
        EXPECT_EQ (shadow->getBounds(), juce::Rectangle<int> (42, 32, 120, 50)) << c.type;
        EXPECT_EQ (shadow->getShadow().colour.getARGB(), 0x80000000u);
        EXPECT_EQ (shadow->getShadow().radius, 10);
    }
}

TEST_F (PluginUIButtonControls, AShadowWithTwoFieldsHasNoOffset)
{
    build ("<Parameter ID=\"b\" Type=\"TextButton\" PosX=\"50\" PosY=\"40\" Width=\"100\" Height=\"30\" Shadow=\"0x80000000,10\"><TextButton/></Parameter>");

    // The shadow is child 0 because it goes in behind the button, the only control on this page.
    auto* shadow = dynamic_cast<ZelDropShadower*> (page().getChildComponent (0));
    ASSERT_NE (shadow, nullptr);
    EXPECT_EQ (shadow->getShadow().offset, juce::Point<int>());
    // With radius 10 and no offset the shadow spreads evenly: x is 50 - 10 = 40 and y is 40 - 10 =
    // 30.
    EXPECT_EQ (shadow->getBounds(), juce::Rectangle<int> (40, 30, 120, 50));
}
} // namespace
