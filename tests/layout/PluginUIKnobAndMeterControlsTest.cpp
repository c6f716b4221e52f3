/*
 * Checks knobs, sliders, pads, meters and other displays built from XML layouts. Tests on the
 * shared fixture build a page, read what the attributes set, push values by ID and then imitate a
 * drag or press. Pushed values must move the control silently, whereas user input must reach the
 * report log. The event helpers call the mouse handlers directly, so no window is needed. The last
 * two tests stand outside the fixture and rebuild an interface for each row, to cover pictures
 * that cannot be found and extreme attribute values.
 */
#include "LayoutTestSupport.h"

#include "controls/ImgAnimation.h"
#include "controls/ImgRotaryKnob.h"
#include "controls/ImgVerticalSlider.h"
#include "controls/NeedleVuMeter.h"
#include "controls/ZelCustomKnob.h"
#include "controls/ZelCustomSlider.h"
#include "controls/ZelDropShadower.h"
#include "controls/ZelPadXY.h"
#include "controls/ZelRealisticLED.h"
#include "controls/ZelVuMeter2.h"

#include <limits>

using namespace LayoutTest;

namespace
{
// The only pictures a layout can name are the embedded ones; the logo is 680 x 219.
const juce::String logo ("logo_Zel_680x219.png");

// Makes a left-button event whose event and original component are both c, so the positions are
// local to it. pressedAt is where the button went down, which a slider compares with the current
// position to measure a drag.
juce::MouseEvent pointer (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pressedAt, now, 1, dragged };
}

/** A drag from the centre by the given distance, released there. */
void drag (juce::Component& c, juce::Point<float> by)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    // The press has to come first, because a slider remembers its starting value there. The
    // release repeats the last drag position and so adds no movement of its own.
    c.mouseDown (pointer (c, centre, centre));
    c.mouseDrag (pointer (c, centre + by, centre, true));
    c.mouseUp (pointer (c, centre + by, centre, true));
}

//==============================================================================
using PluginUIKnobAndMeterControls = OnePageFixture;

//==============================================================================
TEST_F (PluginUIKnobAndMeterControls, ImageKnobsTurnOverTheirStripAndReportTheirValue)
{
    build ("<Parameter ID=\"knob\" Type=\"ImgKnob\" Label=\"Gain\" PosX=\"10\" PosY=\"20\" Width=\"60\" Height=\"70\""
           " Min=\"0\" Max=\"1\" Default=\"0.25\"><ImgKnob KnobImage=\""
           + logo + "\" Frames=\"3\" Action=\"Reversed\"/></Parameter>"
                    "<Parameter ID=\"off\" Type=\"ImgKnob\" Width=\"300\" Height=\"20\" Min=\"0\" Max=\"1\">"
                    "<ImgKnob KnobImage=\""
           + logo + "\" Disabled=\"yes\"/></Parameter>");

    auto& knob = control<ImgRotaryKnob> ("knob");
    EXPECT_EQ (knob.getName(), "Gain");
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (10, 20, 60, 70));
    EXPECT_EQ (knob.getNumFrames(), 3);
    // The strip is 219 high and holds 3 frames, 73 each. The second knob gives no Frames, so it
    // shows the whole picture as one frame of 219.
    EXPECT_EQ (knob.getFrameHeight(), 73);
    EXPECT_TRUE (knob.isReversed());
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);
    // Default serves twice: as the starting value and as the value a double click returns to.
    EXPECT_DOUBLE_EQ (knob.getDoubleClickReturnValue(), 0.25);
    // This is the distance in pixels that covers the full range. The small knob uses 128, and the
    // 300 wide one uses 300.
    EXPECT_EQ (knob.getMouseDragSensitivity(), 128);
    EXPECT_TRUE (knob.isEnabled());
    // An image knob takes its Label as a name only and gets no caption.
    EXPECT_EQ (ui.findLabel ("label_for_knob"), nullptr);

    auto& off = control<ImgRotaryKnob> ("off");
    EXPECT_FALSE (off.isEnabled());
    EXPECT_EQ (off.getNumFrames(), 1);
    EXPECT_EQ (off.getFrameHeight(), 219);
    EXPECT_FALSE (off.isReversed());
    EXPECT_EQ (off.getMouseDragSensitivity(), 300);

    ui.setValueById ("knob", 0.75);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.75);
    // A push beyond Max is held at the top of the range instead of being refused, and this leaves
    // the knob at 1.0 for the drag below.
    ui.setValueById ("knob", 7.0);
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0);
    EXPECT_TRUE (log.reports.empty());

    // Reversed: a drag up turns the picture forward and the value down.
    drag (knob, { 0.0f, -64.0f });
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // reported.
    ASSERT_FALSE (log.reports.empty());
    EXPECT_EQ (log.reports.back().id, "knob");
    EXPECT_DOUBLE_EQ (log.reports.back().value, 0.5);
    EXPECT_EQ (log.reports.back().code, "TL");
}

TEST_F (PluginUIKnobAndMeterControls, ImageSlidersTakeTheirPicturesAndShadow)
{
    build ("<Parameter ID=\"fader\" Type=\"ImgSlider\" Label=\"Level\" PosX=\"100\" PosY=\"10\" Width=\"680\" Height=\"300\""
           " Min=\"0\" Max=\"1\" Default=\"0.5\" Shadow=\"0x40102030,6,3,5\">"
           "<ImgSlider SliderImage=\""
           + logo + "\" SliderBackground=\"" + logo + "\"/></Parameter>"
                                                      "<Parameter ID=\"small\" Type=\"ImgSlider\" Width=\"20\" Height=\"100\" Min=\"0\" Max=\"1\">"
                                                      "<ImgSlider SliderImage=\""
           + logo + "\" SliderBackground=\"nothing.png\"/></Parameter>");

    auto& fader = control<ImgVerticalSlider> ("fader");
    EXPECT_EQ (fader.getName(), "Level");
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (100, 10, 680, 300));
    // The thumb picture is 219 high in a slider of 300, which leaves 81 pixels to move in.
    EXPECT_EQ (fader.getTravel(), 81);
    // Half of 81 is 40.5, cut to 40. Thumb y counts from the top, so the maximum value further
    // down gives 0.
    EXPECT_EQ (fader.getThumbY(), 40);
    EXPECT_EQ (fader.getMouseDragSensitivity(), 128);
    EXPECT_TRUE (fader.hasShadow());
    // The layout gives alpha 0x40, but the thumb shadow takes the colour fully opaque.
    EXPECT_EQ (fader.getThumbShadow().colour.getARGB(), 0xFF102030u);
    EXPECT_EQ (fader.getThumbShadow().radius, 6);
    EXPECT_EQ (fader.getThumbShadow().offset, juce::Point<int> (3, 5));

    // No ZelDropShadower: the slider draws its thumb's shadow itself.
    for (auto* child : page().getChildren())
        EXPECT_EQ (dynamic_cast<ZelDropShadower*> (child), nullptr);

    auto& small = control<ImgVerticalSlider> ("small");
    EXPECT_FALSE (small.hasShadow());
    EXPECT_EQ (small.getMouseDragSensitivity(), 100);
    // The second slider's background picture does not exist, yet nothing is listed as skipped:
    // only the thumb picture is required.
    EXPECT_EQ (skipped, juce::StringArray());

    ui.setValueById ("fader", 1.0);
    EXPECT_EQ (fader.getThumbY(), 0);
    EXPECT_TRUE (log.reports.empty());

    // A double click goes back to Default, 0.5, from the pushed 1.0. It is user input, so it is
    // reported, unlike the push.
    fader.mouseDoubleClick (pointer (fader, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_EQ (idsAndValues(), (Reports { { "fader", 0.5 } }));
}

TEST_F (PluginUIKnobAndMeterControls, CustomSlidersSizeThemselvesAndGetACaptionOnlyWithALabel)
{
    build ("<Parameter ID=\"s\" Type=\"CustomSlider\" Label=\"Drive\" LabelColor=\"0xFF112233\" PosX=\"300\" PosY=\"200\" Width=\"200\" Height=\"30\""
           " Min=\"0\" Max=\"1\" Default=\"0.5\"><CustomSlider Color=\"0xFF3060C0\" MobileStyle=\"true\" LabelPosition=\"Left\"/></Parameter>"
           "<Parameter ID=\"plain\" Type=\"CustomSlider\" PosY=\"300\" Width=\"100\" Height=\"20\" Min=\"0\" Max=\"10\">"
           "<CustomSlider/></Parameter>");

    auto& s = control<ZelCustomSlider> ("s");
    EXPECT_EQ (s.getBounds(), juce::Rectangle<int> (300, 200, 200, 30));
    EXPECT_EQ (s.getName(), "Drive");
    EXPECT_EQ (s.getThumbColour().getARGB(), 0xFF3060C0u);
    EXPECT_TRUE (s.isMobileStyle());
    // Here the drag distance for the full range equals the slider's width, which makes the drag
    // further down easy to work out.
    EXPECT_EQ (s.getMouseDragSensitivity(), 200);
    EXPECT_FLOAT_EQ (s.getThumbX(), 87.0f);

    auto* caption = ui.findLabel ("label_for_s");
    ASSERT_NE (caption, nullptr);
    EXPECT_TRUE (caption->isAttachedOnLeft());
    EXPECT_EQ (caption->getText(), "Drive");
    EXPECT_EQ (caption->findColour (juce::Label::textColourId).getARGB(), 0xFF112233u);

    auto& plain = control<ZelCustomSlider> ("plain");
    EXPECT_FALSE (plain.isMobileStyle());
    // Without a Color attribute the thumb colour stays at 0, fully transparent black.
    EXPECT_EQ (plain.getThumbColour().getARGB(), 0u);
    EXPECT_EQ (ui.findLabel ("label_for_plain"), nullptr);

    // Pushed values are in the parameter's own units: 2.5 on a range of 0 to 10 stays 2.5 and is
    // not taken as a fraction.
    ui.setValueById ("plain", 2.5);
    EXPECT_DOUBLE_EQ (plain.getValue(), 2.5);
    EXPECT_TRUE (log.reports.empty());

    drag (s, { 40.0f, 0.0f });
    ASSERT_FALSE (log.reports.empty());
    EXPECT_EQ (log.reports.back().id, "s");
    // 40 of 200 pixels is 0.2 of the range, added to the starting 0.5. The tolerance absorbs
    // rounding in the sum.
    EXPECT_NEAR (log.reports.back().value, 0.7, 1.0e-12);
}

TEST_F (PluginUIKnobAndMeterControls, CustomKnobsTakeTheirColoursTextBoxAndCentredCaption)
{
    // Two texts are in play: Label becomes the name and the caption outside the knob, while
    // InnerLabel is what getCaption() returns.
    build ("<Parameter ID=\"k\" Type=\"CustomKnob\" Label=\"Tone\" PosX=\"40\" PosY=\"60\" Width=\"80\" Height=\"100\""
           " Min=\"0\" Max=\"1\" Default=\"0.3\" Shadow=\"0x80000000,4\">"
           "<CustomKnob BackgroundColor=\"0xFF101010\" OutlineColor=\"\" NotchColor=\"0xFFFF8000\" ShowTextBox=\"true\" InnerLabel=\"HF\"/></Parameter>"
           "<Parameter ID=\"bare\" Type=\"CustomKnob\" Width=\"50\" Height=\"50\" Min=\"0\" Max=\"1\"><CustomKnob/></Parameter>");

    auto& k = control<ZelCustomKnob> ("k");
    EXPECT_EQ (k.getBounds(), juce::Rectangle<int> (40, 60, 80, 100));
    EXPECT_EQ (k.getName(), "Tone");
    EXPECT_EQ (k.getCaption(), "HF");
    EXPECT_EQ (k.getLookAndFeelColour (juce::Slider::backgroundColourId).getARGB(), 0xFF101010u);
    // An outline colour that gives no usable value leaves the default grey in place, just as the
    // missing background does on the bare knob.
    EXPECT_EQ (k.getLookAndFeelColour (juce::Slider::textBoxOutlineColourId).getARGB(), 0xFF606060u);
    EXPECT_EQ (k.getLookAndFeelColour (juce::Slider::thumbColourId).getARGB(), 0xFFFF8000u);
    EXPECT_EQ (k.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (k.getTextBoxHeight(), 20);
    // The text box takes the full knob width of 80 and a height of 20.
    EXPECT_EQ (k.getTextBoxWidth(), 80);
    EXPECT_TRUE (k.isTextBoxEditable());
    EXPECT_EQ (k.getMouseDragSensitivity(), 128);
    EXPECT_DOUBLE_EQ (k.getValue(), 0.3);

    auto* caption = ui.findLabel ("label_for_k");
    ASSERT_NE (caption, nullptr);
    EXPECT_FALSE (caption->isAttachedOnLeft());
    EXPECT_EQ (caption->getJustificationType(), juce::Justification (juce::Justification::centred));

    // Only the first knob asks for a shadow, so whichever one this search finds belongs to it.
    ZelDropShadower* shadow = nullptr;

    for (auto* child : page().getChildren())
        if (auto* s = dynamic_cast<ZelDropShadower*> (child))
            shadow = s;

    ASSERT_NE (shadow, nullptr);
    // A path that is not empty means the shadow has been given an outline to follow, and does not
    // just rely on its bounds.
    EXPECT_FALSE (shadow->getShadowPath().isEmpty());

    auto& bare = control<ZelCustomKnob> ("bare");
    EXPECT_EQ (bare.getCaption(), "");
    EXPECT_EQ (bare.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (bare.getLookAndFeelColour (juce::Slider::backgroundColourId).getARGB(), 0xFF404040u);
    EXPECT_EQ (ui.findLabel ("label_for_bare"), nullptr);

    ui.setValueById ("bare", 0.9);
    EXPECT_DOUBLE_EQ (bare.getValue(), 0.9);
    EXPECT_TRUE (log.reports.empty());

    // 32 pixels up from 0.9 runs past the top of the range, so the value stops at 1.0. Exactly one
    // report is expected, as the release at the same spot changes nothing.
    drag (bare, { 0.0f, -32.0f });
    EXPECT_EQ (idsAndValues(), (Reports { { "bare", 1.0 } }));
}

TEST_F (PluginUIKnobAndMeterControls, PadsStartCentredAndReportXThenY)
{
    // The background picture is missing on purpose: it is optional, and the pad is still built
    // because its knob picture exists.
    build ("<Parameter ID=\"pad\" Type=\"PadXY\" Label=\"Pan\" PosX=\"10\" PosY=\"10\" Width=\"800\" Height=\"400\">"
           "<PadXY BackgroundImage=\"nothing.png\" KnobImage=\""
           + logo + "\" MarginX=\"10\" MarginY=\"5\""
                    " ParameterID_X=\"pan_x\" ParameterID_Y=\"pan_y\"/></Parameter>");

    auto& pad = control<ZelPadXY> ("pad");
    EXPECT_EQ (pad.getName(), "Pan");
    EXPECT_EQ (pad.getBounds(), juce::Rectangle<int> (10, 10, 800, 400));

    // Travel: x from 10 to 800 - 340 - 20 = 440, y from 5 to 400 - 109 - 10 = 281.
    EXPECT_EQ (pad.getHandlePosition(), juce::Point<int> (225, 143));
    // Centring the handle during the build is not user input. The centre itself is the middle of
    // each travel: (10 + 440) / 2 = 225 and (5 + 281) / 2 = 143.
    EXPECT_TRUE (log.reports.empty());

    // The press is beyond the right end of the travel and above its top, so both axes are clamped:
    // x reports 1.0 and y 0.0. Each axis reports under its own ID, x first.
    pad.mouseDown (pointer (pad, { 10.0f + 340.0f + 440.0f, 0.0f }, { 0.0f, 0.0f }));
    EXPECT_EQ (idsAndValues(), (Reports { { "pan_x", 1.0 }, { "pan_y", 0.0 } }));

    // Neither the pad's own ID nor an axis ID moves the handle: it stays at (440, 5), where the
    // press left it, and the report count does not grow.
    ui.setValueById ("pad", 0.0);
    ui.setValueById ("pan_x", 0.0);
    EXPECT_EQ (pad.getHandlePosition(), juce::Point<int> (440, 5));
    EXPECT_EQ (log.reports.size(), 2u);
}

struct BrightnessCase
{
    // Value given to setValueById, which may lie outside 0 to 1.
    double pushed;
    float brightness;
};
// Brightness is held between 0.4 and 1.0, so an LED never goes fully dark: 0.1 and -1.0 both give
// 0.4, 3.0 gives 1.0, and 0.7 passes through unchanged.
const BrightnessCase brightnessCases[] = {
    { 0.1, 0.4f },
    { 0.7, 0.7f },
    { 3.0, 1.0f },
    { -1.0, 0.4f },
};

TEST_F (PluginUIKnobAndMeterControls, DisplaysTakePushedValuesWithoutReporting)
{
    // The two LEDs share one ID on purpose, to show that a push reaches both of them.
    build ("<Parameter ID=\"needle\" Type=\"NeedleVuMeter\" Label=\"VU\" PosX=\"1\" PosY=\"2\" Width=\"680\" Height=\"219\">"
           "<NeedleVuMeter BackgroundImage=\""
           + logo + "\" NeedleImage=\"" + logo + "\" Frames=\"51\"/></Parameter>"
                                                 "<Parameter ID=\"anim\" Type=\"ImgAnimation\" Label=\"Spin\" Width=\"680\" Height=\"21\">"
                                                 "<ImgAnimation AnimationImage=\""
           + logo + "\" Frames=\"10\"/></Parameter>"
                    "<Parameter ID=\"led\" Type=\"LED\" Label=\"Clip\" PosX=\"600\" PosY=\"300\" Width=\"40\" Height=\"40\">"
                    "<LED Color=\"0xFF00FF00\"/></Parameter>"
                    "<Parameter ID=\"led\" Type=\"LED\" Width=\"20\" Height=\"20\"><LED/></Parameter>");

    auto& needle = control<NeedleVuMeter> ("needle");
    EXPECT_EQ (needle.getName(), "VU");
    EXPECT_EQ (needle.getBounds(), juce::Rectangle<int> (1, 2, 680, 219));
    EXPECT_EQ (needle.getNumFrames(), 51);
    EXPECT_EQ (needle.getCurrentFrame(), 0);

    auto& animation = control<ImgAnimation> ("anim");
    EXPECT_EQ (animation.getName(), "Spin");
    EXPECT_EQ (animation.getNumFrames(), 10);
    EXPECT_EQ (animation.getCurrentFrame(), 0);

    auto& led = control<ZelRealisticLED> ("led");
    EXPECT_EQ (led.getName(), "Clip");
    EXPECT_EQ (led.getLedColour().getARGB(), 0xFF00FF00u);
    EXPECT_FLOAT_EQ (led.getBrightness(), 0.4f);

    ui.setValueById ("needle", 0.5);
    // Frames run from 0 to 50, so 0.5 falls on frame 25 and 1.0 on the last one, 50.
    EXPECT_EQ (needle.getCurrentFrame(), 25);
    ui.setValueById ("needle", 1.0);
    EXPECT_EQ (needle.getCurrentFrame(), 50);

    ui.setValueById ("anim", 0.5);
    // With 10 frames the last index is 9, and half of that, 4.5, is cut to 4.
    EXPECT_EQ (animation.getCurrentFrame(), 4);
    ui.setValueById ("anim", 1.2);
    // The frame is limited to the last one, but the position keeps the pushed 1.2, so the two must
    // not be derived from each other.
    EXPECT_EQ (animation.getCurrentFrame(), 9);
    EXPECT_FLOAT_EQ (animation.getPosition(), 1.2f);

    // Looking up a control by ID gave the green LED, so the second one has to be taken from the
    // list of children with that ID.
    auto* second = dynamic_cast<ZelRealisticLED*> (childrenWithId (page(), "led")[1]);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getLedColour().getARGB(), 0u);

    for (const auto& c : brightnessCases)
    {
        ui.setValueById ("led", c.pushed);
        EXPECT_FLOAT_EQ (led.getBrightness(), c.brightness) << c.pushed;
        EXPECT_FLOAT_EQ (second->getBrightness(), c.brightness) << c.pushed;
    }

    EXPECT_TRUE (log.reports.empty());
}

struct MeterCase
{
    // A linear gain, not decibels.
    double pushed;
    // The share of the scale that is lit, from 0 to 1.
    float level;
};
// Gain becomes decibels and is then placed between -72 and 0. A gain of 0.001 is -60 dB, which is
// 12 of 72 steps up. A gain of 0.5 is about -6.02 dB, giving 65.98 / 72 = 0.9164. Gains of zero or
// less have no logarithm and give 0, and 2.0 is above the scale and stops at 1. The last row also
// sets the level that the wrong-case push below must leave alone.
const MeterCase meterCases[] = {
    { 0.001, 12.0f / 72.0f },
    { 0.0, 0.0f },
    { 2.0, 1.0f },
    { 1.0, 1.0f },
    { -1.0, 0.0f },
    { 0.5, 0.9164f },
};

TEST_F (PluginUIKnobAndMeterControls, BarMetersTakePushedGainsOnTheirDecibelScale)
{
    build ("<Parameter ID=\"vuMeter\" Type=\"vuMeter\" PosX=\"940\" PosY=\"100\" Width=\"40\" Height=\"220\" Max=\"1.0\">"
           "<vuMeter Color=\"0xFF202020\" Green=\"16\" Yellow=\"3\" Red=\"3\" dbMin=\"-72\" dbMax=\"0\" LinearScale=\"false\"/></Parameter>"
           "<Parameter ID=\"linear\" Type=\"vuMeter\" Width=\"10\" Height=\"100\"><vuMeter Green=\"2\" dbMin=\"-60\" LinearScale=\"yes\"/></Parameter>");

    auto& meter = control<ZelVuMeter2> ("vuMeter");
    // The sum of the three colour counts, 16 + 3 + 3.
    EXPECT_EQ (meter.getNumSegments(), 22);
    // Segments are numbered from the quiet end: 0 to 15 are green, so 16 is the first yellow one
    // and 18 the last.
    EXPECT_EQ (meter.getSegmentColour (16), meter.getSegmentColour (18));
    EXPECT_NE (meter.getSegmentColour (15), meter.getSegmentColour (16));

    for (const auto& c : meterCases)
    {
        ui.setValueById ("vuMeter", c.pushed);
        EXPECT_NEAR (meter.getLevel(), c.level, 1.0e-4) << "gain " << c.pushed;
    }

    // IDs are matched with their case. This push finds no control, so the level stays at 0.9164
    // from the last table row instead of going to 1.
    ui.setValueById ("VUMETER", 1.0);
    EXPECT_NEAR (meter.getLevel(), 0.9164f, 1.0e-4);

    ui.setValueById ("linear", 0.25);
    // On a linear scale the gain is the level itself, and dbMin plays no part. The value yes
    // counts as true here.
    EXPECT_FLOAT_EQ (control<ZelVuMeter2> ("linear").getLevel(), 0.25f);
    EXPECT_TRUE (log.reports.empty());
}

//==============================================================================
struct MissingImageCase
{
    const char* type;
    // The attribute that names the picture this type cannot be built without.
    const char* attribute;
};
const MissingImageCase missingImageCases[] = {
    { "ImgKnob", "KnobImage" },
    { "ImgButton", "ButtonImage" },
    { "ImgSlider", "SliderImage" },
    { "PadXY", "KnobImage" },
    { "NeedleVuMeter", "NeedleImage" },
    { "ImgAnimation", "AnimationImage" },
};

// Uses TEST instead of the fixture because each round needs its own interface and skip list. The
// suite has its own name since GoogleTest does not allow TEST and TEST_F to share one.
TEST (PluginUIKnobAndMeterControlsBuild, AMissingRequiredImageSkipsOnlyItsParameter)
{
    for (const auto& c : missingImageCases)
    {
        for (const juce::String fileName : { "my-knob.png", "" })
        {
            const juce::String type (c.type);
            TestUI ui;
            juce::StringArray skipped;
            // Has to be set before the build, because skipped parameters are reported while the
            // page is being built.
            ui.onParameterSkipped = [&skipped] (const juce::String& id, const juce::String& reason) { skipped.add (id + ": " + reason); };

            // The first parameter gets a valid BackgroundImage, to show that another picture does
            // not make up for the required one. The second has the same type with a valid picture
            // and must survive its neighbour being skipped.
            ui.buildFromXml (onePage ("<Parameter ID=\"gone\" Type=\"" + type + "\" Width=\"50\" Height=\"50\" Min=\"0\" Max=\"1\">"
                                                                                "<"
                                      + type + " " + c.attribute + "=\"" + fileName + "\" BackgroundImage=\"" + logo + "\"/></Parameter>"
                                                                                                                       "<Parameter ID=\"kept\" Type=\""
                                      + type + "\" Width=\"50\" Height=\"50\" Min=\"0\" Max=\"1\">"
                                               "<"
                                      + type + " " + c.attribute + "=\"" + logo + "\"/></Parameter>"));

            // Comparing the whole list checks the wording of the reason and also that nothing else
            // was skipped.
            EXPECT_EQ (skipped, juce::StringArray ({ "gone: missing image \"" + fileName + "\"" })) << c.type;
            EXPECT_EQ (allIds (*ui.getPage (0)), juce::StringArray ({ "kept" })) << c.type;
        }
    }
}

//==============================================================================
// Layout text is untrusted: none of these may crash, hang or allocate without bound, whether
// built, pushed to or drawn.
const char* const absurdParameters[] = {
    "Type=\"ImgKnob\" Width=\"-5\" Height=\"2147483647\" Min=\"0\" Max=\"1\"><ImgKnob KnobImage=\"LOGO\" Frames=\"2147483647\"/>",
    "Type=\"ImgKnob\" Width=\"40\" Height=\"40\" Min=\"0\" Max=\"1\"><ImgKnob KnobImage=\"LOGO\" Frames=\"-2147483648\" Action=\"Reversed\"/>",
    "Type=\"ImgButton\" Width=\"1e300\" Height=\"-1\"><ImgButton ButtonImage=\"LOGO\" Frames=\"99999999999\" ButtonType=\"Latch\"/>",
    "Type=\"ImgButton\" Width=\"40\" Height=\"40\"><ImgButton ButtonImage=\"LOGO\" Frames=\"-3\" Action=\"Reversed\"/>",
    "Type=\"ImgSlider\" Width=\"0\" Height=\"0\" Min=\"0\" Max=\"1\" Shadow=\"0xFF000000,2147483647,-2147483648,2147483647\">"
    "<ImgSlider SliderImage=\"LOGO\"/>",
    "Type=\"ImgSlider\" Width=\"30\" Height=\"-400\" Min=\"0\" Max=\"1\" Shadow=\"0xFF000000,-7\"><ImgSlider SliderImage=\"LOGO\"/>",
    "Type=\"CustomSlider\" Width=\"-100\" Height=\"-30\" Min=\"0\" Max=\"1\"><CustomSlider MobileStyle=\"yes\"/>",
    "Type=\"CustomSlider\" Width=\"3\" Height=\"2\" Min=\"0\" Max=\"1\"><CustomSlider/>",
    "Type=\"CustomKnob\" Width=\"2\" Height=\"-9\" Min=\"0\" Max=\"1\" Shadow=\"0xFF000000,5\"><CustomKnob ShowTextBox=\"1\"/>",
    "Type=\"PadXY\" Width=\"10\" Height=\"10\"><PadXY KnobImage=\"LOGO\" MarginX=\"2147483647\" MarginY=\"-2147483648\"/>",
    "Type=\"PadXY\" Width=\"2147483647\" Height=\"-2147483648\"><PadXY KnobImage=\"LOGO\" MarginX=\"-99\"/>",
    "Type=\"NeedleVuMeter\" Width=\"20\" Height=\"20\"><NeedleVuMeter NeedleImage=\"LOGO\" Frames=\"-1\"/>",
    "Type=\"NeedleVuMeter\" Width=\"20\" Height=\"20\"><NeedleVuMeter NeedleImage=\"LOGO\" Frames=\"1000000000\"/>",
    "Type=\"ImgAnimation\" Width=\"20\" Height=\"20\"><ImgAnimation AnimationImage=\"LOGO\" Frames=\"0\"/>",
    "Type=\"ImgAnimation\" Width=\"20\" Height=\"20\"><ImgAnimation AnimationImage=\"LOGO\" Frames=\"2147483647\"/>",
    "Type=\"LED\" Width=\"2147483647\" Height=\"1\"><LED Color=\"nonsense\"/>",
    "Type=\"LED\" Width=\"-40\" Height=\"40\"><LED/>",
};

TEST (PluginUIKnobAndMeterControlsBuild, AbsurdAttributesBuildSafelyAndDrawWithinBounds)
{
    // The ordinary ends of the range come first, then huge and infinite values. NaN matters most,
    // since every ordering comparison with it is false and it can slip through a limit written
    // with < or >.
    const double pushed[] = { 0.0, 1.0, -1.0e308, 1.0e308, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };

    for (const auto* parameter : absurdParameters)
    {
        // The table writes LOGO in place of the file name, so the picture is named in one place
        // only.
        const auto text = juce::String (parameter).replace ("LOGO", logo);
        SCOPED_TRACE (text);
        TestUI ui;
        ui.buildFromXml (onePage ("<Parameter ID=\"x\" " + text + "</Parameter>"));
        ASSERT_EQ (ui.getNumPages(), 1);

        auto* control = childAs<juce::Component> (*ui.getPage (0), "x");
        // Extreme values must be brought into range, not answered by leaving the control out.
        ASSERT_NE (control, nullptr) << text;
        // 1 << 20 is 1048576, far below the 2147483647 that some rows ask for.
        EXPECT_LE (control->getWidth(), 1 << 20) << text;
        EXPECT_LE (control->getHeight(), 1 << 20) << text;

        for (const auto value : pushed)
        {
            SCOPED_TRACE (value);
            ui.setValueById ("x", value);

            // Drawn through a small window, as a screen would clip it.
            juce::Image canvas (juce::Image::ARGB, 64, 64, true);
            juce::Graphics g (canvas);
            // Paints the control and its children without a window. It is done after each push,
            // because a bad value may only cause harm when a frame or position is worked out for
            // drawing.
            control->paintEntireComponent (g, true);
        }

        // A pad has two values, so it needs a press of its own to show what it reports.
        if (auto* pad = dynamic_cast<ZelPadXY*> (control))
        {
            float x = -1.0f, y = -1.0f;
            // The handle can be larger than the pad, as in the 10 x 10 row, which leaves no room
            // to travel. Dividing by such a travel could give infinity or NaN, and these variables
            // catch it.
            pad->onValueChange = [&] (float newX, float newY) { x = newX; y = newY; };
            LayoutTest::click (*pad);
            EXPECT_TRUE (std::isfinite (x) && std::isfinite (y)) << text;
        }
    }
}
} // namespace
