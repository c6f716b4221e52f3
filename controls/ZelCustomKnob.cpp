/*
 * Draws a rotary knob from vector shapes by acting as its own look-and-feel: the slider base
 * handles the mouse and calls back into drawRotarySlider to paint. Colours sit in the
 * look-and-feel half and the caption in a plain member; the setters of both repaint. One helper
 * gives the disc radius to both the drawing and the shadow outline.
 */
#include "ZelCustomKnob.h"

namespace
{
// Small knobs would get a negative radius from the rim inset.
int knobRadius (int width, int height) noexcept
{
    // Integer halves, less 4 for the rim: a 60 by 40 area gives min(30, 20) - 4 = 16, a 6 by 6 one
    // gives -1 and so 0.
    return std::max (0, std::min (width / 2, height / 2) - 4);
}
} // namespace

//==============================================================================
ZelCustomKnob::ZelCustomKnob (const juce::String& name)
    : ZelLongPressSlider (name)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 1, 1);
    setMouseDragSensitivity (256);

    setLookAndFeelColour (juce::Slider::backgroundColourId, juce::Colour (0xFF404040));
    setLookAndFeelColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFF606060));
    setLookAndFeelColour (juce::Slider::thumbColourId, juce::Colour (0xFFABAB2A));

    setLookAndFeel (this);
}

ZelCustomKnob::~ZelCustomKnob()
{
    // The look-and-feel half is destroyed before the slider half, which must not point at it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void ZelCustomKnob::setLookAndFeelColour (int colourId, juce::Colour colour)
{
    // Both base classes have a setColour, hence the qualifier. The component's version would store
    // the colour where drawRotarySlider doesn't look.
    juce::LookAndFeel_V4::setColour (colourId, colour);
    repaint();
}

juce::Colour ZelCustomKnob::getLookAndFeelColour (int colourId) const
{
    return juce::LookAndFeel_V4::findColour (colourId);
}

void ZelCustomKnob::setCaption (const juce::String& newCaption)
{
    caption = newCaption;
    repaint();
}

juce::Path ZelCustomKnob::getShadowPath() const
{
    // Uses the size at the time of the call, so a shadow needs a new path after a resize.
    const auto r = knobRadius (getWidth(), getHeight());
    const auto cx = getWidth() / 2;
    const auto cy = getHeight() / 2;

    juce::Path outline;
    outline.addEllipse ((float) (cx - r), (float) (cy - r), (float) (2 * r), (float) (2 * r));
    return outline;
}

//==============================================================================
ZelCustomKnob::Geometry ZelCustomKnob::geometryFor (int x, int y, int width, int height, float pointerAngle)
{
    Geometry geometry;
    geometry.centre = { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    geometry.radius = knobRadius (width, height);

    const auto r = (float) geometry.radius;
    geometry.body = { geometry.centre.x - r, geometry.centre.y - r, 2.0f * r, 2.0f * r };

    // Built upright around the origin, from the rim inwards for 0.3 of the radius, then rotated
    // and only then moved to the centre; moving first would swing it around the origin. With r =
    // 16 it spans y from -16 to -11.2.
    geometry.pointer.addRectangle (-1.5f, -r, 3.0f, 0.3f * r);
    geometry.pointer.applyTransform (juce::AffineTransform::rotation (pointerAngle)
                                         .translated (geometry.centre.x, geometry.centre.y));
    return geometry;
}

void ZelCustomKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto geometry = geometryFor (x, y, width, height, angle);

    g.setColour (getLookAndFeelColour (juce::Slider::backgroundColourId));
    g.fillEllipse (geometry.body);

    // The constructor sets no caption colour, so the one from LookAndFeel_V4 applies until a
    // caller sets another.
    g.setColour (getLookAndFeelColour (juce::Slider::textBoxTextColourId));
    g.setFont (12.0f);
    const auto r = geometry.radius;
    g.drawText (caption, juce::Rectangle<int> ((int) (geometry.centre.x - (float) r), (int) (geometry.centre.y - (float) r), 2 * r, 2 * r),
                juce::Justification::centred, true);

    g.setColour (getLookAndFeelColour (juce::Slider::textBoxOutlineColourId));
    g.drawEllipse (geometry.body, 1.0f);

    g.setColour (getLookAndFeelColour (juce::Slider::thumbColourId));
    g.fillPath (geometry.pointer);
}
