/*
 * Draws a slider's value as one frame of the strip. The two proportion overrides mirror how drags
 * become values, while frameForValue mirrors the picture on its own, so a reversed knob still runs
 * towards its last frame when dragged up.
 */
#include "ImgRotaryKnob.h"

#include "FilmStrip.h"

ImgRotaryKnob::ImgRotaryKnob (const juce::Image& strip, int frames, bool isReversed)
    : filmStrip (strip),
      numFrames (FilmStrip::usableFrameCount (frames)),
      frameWidth (strip.getWidth()),
      frameHeight (strip.getHeight() / numFrames),
      reversed (isReversed)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderSnapsToMousePosition (false);
    setMouseDragSensitivity (128);
}

//==============================================================================
// Reversing mirrors the mapping inside the range, so that any range works, not only 0 to 1.
double ImgRotaryKnob::valueToProportionOfLength (double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength (value);
    return reversed ? 1.0 - proportion : proportion;
}

double ImgRotaryKnob::proportionOfLengthToValue (double proportion)
{
    // The flip comes before the base mapping here but after it above, which keeps the two inverse:
    // reversed on 0 to 10, value 2 gives 0.8 and 0.8 gives 2.
    return juce::Slider::proportionOfLengthToValue (reversed ? 1.0 - proportion : proportion);
}

juce::String ImgRotaryKnob::getTextFromValue (double)
{
    // The picture is the value's only display: pop-ups and screen readers get the suffix alone.
    return getTextValueSuffix();
}

//==============================================================================
int ImgRotaryKnob::frameForValue() const noexcept
{
    const auto minimum = getMinimum();
    const auto range = getMaximum() - minimum;

    // An empty range would divide by zero, so it shows the frame of its minimum.
    if (! (range > 0.0))
        return reversed ? numFrames - 1 : 0;

    auto proportion = (getValue() - minimum) / range;

    if (reversed)
        proportion = 1.0 - proportion;

    return juce::jlimit (0, numFrames - 1, FilmStrip::truncateToInt (proportion * (numFrames - 1)));
}

void ImgRotaryKnob::paint (juce::Graphics& g)
{
    if (! isEnabled())
        g.setOpacity (0.2f);

    // Refreshed only here, so getCurrentFrame reports the last painted frame.
    currentFrame = frameForValue();
    FilmStrip::drawFrame (g, filmStrip, FilmStrip::frameArea (frameWidth, frameHeight, currentFrame, numFrames));
}
