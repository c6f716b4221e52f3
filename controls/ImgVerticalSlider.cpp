#include "ImgVerticalSlider.h"

#include "FilmStrip.h"

ImgVerticalSlider::ImgVerticalSlider()
{
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderSnapsToMousePosition (false);
}

//==============================================================================
void ImgVerticalSlider::setThumbImage (const juce::Image& image)
{
    if (! image.isValid())
        return;

    thumbImage = image;
    shadowCache = {};
    travel = getHeight() - image.getHeight();

    // A thumb as tall as the slider has no travel, yet a drag still needs a distance to divide by.
    setMouseDragSensitivity (std::max (1, travel));
    repaint();
}

void ImgVerticalSlider::setBackgroundImage (const juce::Image& image)
{
    if (! image.isValid())
        return;

    backgroundImage = image;
    repaint();
}

void ImgVerticalSlider::setThumbShadow (const juce::DropShadow& shadow)
{
    thumbShadow = shadow;
    thumbShadow.colour = shadow.colour.withAlpha ((juce::uint8) 255);
    shadowBaseOffsetY = shadow.offset.y;
    hasThumbShadow = true;
    shadowCache = {};
    repaint();
}

int ImgVerticalSlider::getThumbY() const noexcept
{
    // The proportion along the range, so that a range other than 0 to 1 still keeps the thumb
    // on its track; for 0 to 1 it is the value itself.
    const auto range = getMaximum() - getMinimum();
    const auto proportion = range > 0.0 ? (getValue() - getMinimum()) / range : 0.0;
    return FilmStrip::truncateToInt (travel - travel * proportion);
}

juce::String ImgVerticalSlider::getTextFromValue (double)
{
    return getTextValueSuffix();
}

//==============================================================================
void ImgVerticalSlider::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    if (! thumbImage.isValid())
        return;

    const auto y = getThumbY();

    // The blur reads three pixels in a row, and a radius of 0 blurs nothing.
    if (hasThumbShadow && thumbShadow.radius > 0 && thumbImage.getWidth() > 2 && thumbImage.getHeight() > 2)
    {
        if (shadowCache.isNull())
        {
            shadowCache = juce::Image (juce::Image::ARGB, thumbImage.getWidth(), thumbImage.getHeight(), true);
            juce::Graphics cacheContext (shadowCache);
            juce::DropShadow (thumbShadow.colour, thumbShadow.radius, {}).drawForImage (cacheContext, thumbImage);
        }

        g.drawImageAt (shadowCache, thumbShadow.offset.x, y + shadowBaseOffsetY);
    }

    g.drawImageAt (thumbImage, 0, y);
}

void ImgVerticalSlider::mouseEnter (const juce::MouseEvent& e)
{
    ZelLongPressSlider::mouseEnter (e);
    toFront (true);
}

void ImgVerticalSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isDoubleClickReturnEnabled())
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
}
