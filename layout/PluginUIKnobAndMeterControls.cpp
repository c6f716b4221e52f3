/*
 * Builds the controls that carry a continuous value, and the displays that only show one. Sliders
 * and knobs share setUpSlider and register PluginUI as their listener, while the XY pad reports
 * its two values through a callback. Meters, LEDs and animations get no callback here; they are
 * configured and kept in their member arrays. Where artwork is required, it is loaded before the
 * control is created, so a failed load leaves nothing behind on the page.
 */
#include "PluginUIBuildSupport.h"

#include "controls/ImgAnimation.h"
#include "controls/ImgRotaryKnob.h"
#include "controls/ImgVerticalSlider.h"
#include "controls/NeedleVuMeter.h"
#include "controls/ZelCustomKnob.h"
#include "controls/ZelCustomSlider.h"
#include "controls/ZelPadXY.h"
#include "controls/ZelRealisticLED.h"
#include "controls/ZelVuMeter2.h"

using namespace LayoutSyntax;
using namespace LayoutBuild;

namespace
{
// Gives the mouse travel in pixels for setUpSlider: the longer side, but at least 128. A 40 by 40
// knob gets 128, so its range isn't crossed in a few pixels, while a 60 by 300 slider gets 300.
int dragDistance (int width, int height)
{
    return std::max (128, std::max (width, height));
}
} // namespace

//==============================================================================
void PluginUI::buildSlider (juce::Component& page, const ParameterSpec& desc)
{
    const auto orientation = desc.text ("Orientation");
    const auto showLabel = desc.text ("ShowLabel");
    const auto labelWidth = coordinate (desc.integer ("LabelWidth"));

    auto& slider = *sliders.add (std::make_unique<juce::Slider>());
    page.addAndMakeVisible (slider);

    // Text other than "IncDec" or "Vertical" ends up as a horizontal slider.
    slider.setSliderStyle (orientation == "IncDec"         ? juce::Slider::IncDecButtons
                               : orientation == "Vertical" ? juce::Slider::LinearVertical
                                                           : juce::Slider::LinearHorizontal);
    slider.setComponentID (desc.id);
    slider.setName (desc.label);
    setUpSlider (slider, desc, dragDistance (desc.width, desc.height));

    // With a step of 0 JUCE has no interval from which to work out the decimals, so they are fixed
    // at two: 0.3333 is shown as 0.33.
    if (desc.step == 0.0)
        slider.setNumDecimalPlacesToDisplay (2);

    // Registering after setUpSlider keeps direct callbacks caused by that setup from reaching this
    // listener.
    slider.addListener (this);

    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0xFFFFFFFF));
    // A default-constructed colour is fully transparent, which hides the outline of the text box.
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour());
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xFF555555));
    slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xFF555555));
    slider.setLookAndFeel (&ownLookAndFeel);

    // A vertical slider takes the full bounds, has no text box and passes true for a top caption
    // whatever ShowLabel says. LabelWidth plays no part in this case.
    if (orientation == "Vertical")
    {
        slider.setBounds (desc.bounds());
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, desc.width, 30);
        addCaption (page, slider, desc, true);
    }
    else
    {
        // The label's width is taken from the left side. With x 10, width 200 and LabelWidth 60
        // the slider starts at 70 and is 140 wide, and its 40 pixel text box lies inside that.
        // IncDec sliders are laid out this way too.
        slider.setBounds (desc.x + labelWidth, desc.y, desc.width - labelWidth, desc.height);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, desc.height);
        addCaption (page, slider, desc, showLabel == "Top");
    }
}

void PluginUI::buildImageKnob (juce::Component& page, const ParameterSpec& desc)
{
    const auto strip = loadRequiredImage (desc, "KnobImage");

    if (! strip.isValid())
        return;

    auto& knob = addControl (imageKnobs, std::make_unique<ImgRotaryKnob> (strip, frameCount (desc.integer ("Frames")), desc.text ("Action") == "Reversed"),
                             page, desc, true);
    setUpSlider (knob, desc, dragDistance (desc.width, desc.height));
    knob.addListener (this);
    // A disabled knob stays visible and stops taking mouse input, but code can still set its
    // value.
    knob.setEnabled (! desc.boolean ("Disabled", false));
}

// Treats 128 as the ceiling of the drag distance, where the other slider builders here use it as
// the floor. A 30 by 80 slider gets 80, and a 30 by 300 one gets 128.
void PluginUI::buildImageSlider (juce::Component& page, const ParameterSpec& desc)
{
    const auto thumb = loadRequiredImage (desc, "SliderImage");

    if (! thumb.isValid())
        return;

    auto& slider = addControl (imageSliders, std::make_unique<ImgVerticalSlider>(), page, desc, true);
    slider.setThumbImage (thumb);

    // A slider with no size would have no distance to drag over.
    setUpSlider (slider, desc, juce::jlimit (1, 128, std::max (desc.width, desc.height)));
    slider.addListener (this);

    if (desc.has ("SliderBackground"))
        slider.setBackgroundImage (loadImage (desc.text ("SliderBackground")));

    // The shadow is given to the thumb instead of going through addShadow. The text only tells
    // whether a shadow was asked for; the values come from shadowFields, with a negative radius
    // raised to 0 and a large one cut to maxShadowRadius.
    if (desc.shadow.isNotEmpty())
    {
        const auto& f = desc.shadowFields;
        juce::DropShadow shadow;
        shadow.colour = f.colour;
        shadow.radius = juce::jlimit (0, maxShadowRadius, f.radius);
        shadow.offset = { coordinate (f.offset.x), coordinate (f.offset.y) };
        slider.setThumbShadow (shadow);
    }
}

void PluginUI::buildCustomSlider (juce::Component& page, const ParameterSpec& desc)
{
    // The size goes in through the constructor, with negative values raised to 0, so afterwards
    // the slider only needs to be moved into position.
    auto& slider = *sliders.add (std::make_unique<ZelCustomSlider> (std::max (0, desc.width), std::max (0, desc.height),
                                                                    desc.boolean ("MobileStyle", false)));
    page.addAndMakeVisible (slider);
    slider.setTopLeftPosition (desc.x, desc.y);
    slider.setComponentID (desc.id);
    slider.setName (desc.label);
    setUpSlider (slider, desc, dragDistance (desc.width, desc.height));
    slider.addListener (this);
    // The array holds plain sliders, so the derived type has to be restored to reach
    // setThumbColour.
    static_cast<ZelCustomSlider&> (slider).setThumbColour (desc.colour ("Color"));

    addShadow (slider, desc, {});

    if (desc.label.isNotEmpty())
        addCaption (page, slider, desc, desc.text ("LabelPosition", "Top") == "Top");
}

void PluginUI::buildCustomKnob (juce::Component& page, const ParameterSpec& desc)
{
    // Both references name the same object: the sliders array owns it as a juce::Slider, and knob
    // gives access to the members of ZelCustomKnob.
    auto& slider = *sliders.add (std::make_unique<ZelCustomKnob> (desc.id));
    auto& knob = static_cast<ZelCustomKnob&> (slider);
    page.addAndMakeVisible (knob);
    knob.setBounds (desc.bounds());
    knob.setComponentID (desc.id);
    knob.setName (desc.label);
    setUpSlider (knob, desc, dragDistance (desc.width, desc.height));
    knob.addListener (this);

    const std::pair<const char*, int> colours[] = {
        { "BackgroundColor", juce::Slider::backgroundColourId },
        { "OutlineColor", juce::Slider::textBoxOutlineColourId },
        { "NotchColor", juce::Slider::thumbColourId },
    };

    // These colours go through setLookAndFeelColour, not setColour, and only for attributes
    // present in the layout.
    for (const auto& [attribute, colourId] : colours)
        if (desc.has (attribute))
            knob.setLookAndFeelColour (colourId, desc.colour (attribute));

    if (desc.boolean ("ShowTextBox", false))
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, desc.width, 20);

    if (desc.has ("InnerLabel"))
        knob.setCaption (desc.text ("InnerLabel"));

    addShadow (knob, desc, knob.getShadowPath());

    if (desc.label.isNotEmpty())
    {
        addCaption (page, knob, desc, desc.text ("LabelPosition", "Top") == "Top");
        // Relies on addCaption having just appended its label to labels. Nothing that adds another
        // label may come between these two calls.
        labels.getLast()->setJustificationType (juce::Justification::centred);
    }
}

void PluginUI::buildPadXY (juce::Component& page, const ParameterSpec& desc)
{
    // The background may be missing, but without a handle image the pad isn't built.
    const auto background = loadImage (desc.text ("BackgroundImage"));
    const auto handle = loadRequiredImage (desc, "KnobImage");

    if (! handle.isValid())
        return;

    auto& pad = addControl (xyPads, std::make_unique<ZelPadXY> (background, handle, coordinate (desc.integer ("MarginX")), coordinate (desc.integer ("MarginY"))),
                            page, desc, true);

    // One pad drives two parameters, so it reports under the X and Y IDs and not under desc.id.
    // Each callback sends both values, X first. The IDs are copied because the callback outlives
    // this call.
    pad.onValueChange = [this, idX = desc.text ("ParameterID_X"), idY = desc.text ("ParameterID_Y")] (float x, float y) {
        reportValue (idX, x);
        reportValue (idY, y);
    };

    // The pad starts in the middle of both axes; desc.defaultValue isn't used here.
    pad.setValues (0.5f, 0.5f);
}

void PluginUI::buildNeedleMeter (juce::Component& page, const ParameterSpec& desc)
{
    const auto background = loadImage (desc.text ("BackgroundImage"));
    const auto needle = loadRequiredImage (desc, "NeedleImage");

    if (! needle.isValid())
        return;

    // The needle is an image strip, so its frame count goes in together with the image.
    auto& meter = addControl (needleMeters, std::make_unique<NeedleVuMeter> (background, needle, frameCount (desc.integer ("Frames"))),
                              page, desc, true);
    meter.setLevel (0.0f);
}

void PluginUI::buildAnimation (juce::Component& page, const ParameterSpec& desc)
{
    const auto strip = loadRequiredImage (desc, "AnimationImage");

    if (! strip.isValid())
        return;

    auto& animation = addControl (animations, std::make_unique<ImgAnimation> (strip, frameCount (desc.integer ("Frames"))), page, desc, true);
    // Shows the start of the strip until a position is set from elsewhere.
    animation.setPosition (0.0f);
}

void PluginUI::buildLed (juce::Component& page, const ParameterSpec& desc)
{
    auto& led = addControl (leds, std::make_unique<ZelRealisticLED>(), page, desc, true);
    led.setLedColour (desc.colour ("Color"));
}

void PluginUI::buildBarMeter (juce::Component& page, const ParameterSpec& desc)
{
    auto& meter = addControl (barMeters, std::make_unique<ZelVuMeter2>(), page, desc, true);

    // Keeps each segment count between 0 and maxMeterSegments, so -3 becomes 0 and an oversized
    // number in the layout is cut down.
    const auto segments = [&desc] (const char* attribute) {
        return juce::jlimit (0, maxMeterSegments, desc.integer (attribute));
    };

    meter.setBackgroundColour (desc.colour ("Color"));
    meter.setSegments (segments ("Green"), segments ("Yellow"), segments ("Red"));
    meter.setLinearScale (desc.boolean ("LinearScale", false));
    meter.setReversed (desc.boolean ("Reversed", false));
    meter.setHoldPeak (desc.boolean ("HoldPeak", false));
    meter.setHoldTime (desc.integer ("HoldTime"));
    // The limits are read as whole numbers and only then converted to float.
    meter.setRange ((float) desc.integer ("dbMin"), (float) desc.integer ("dbMax"));
    meter.setRoundedStyle (desc.boolean ("RoundedStyle", false));
}
