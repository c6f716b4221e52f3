/*
 * Draws one image over its bounds and calls onClick when a press is released without having moved
 * significantly.
 */
#include "SingleFrameImgButton.h"

SingleFrameImgButton::SingleFrameImgButton (const juce::Image& imageToShow, float opacityToUse)
    : image (imageToShow),
      opacity (opacityToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SingleFrameImgButton::paint (juce::Graphics& g)
{
    // Without a valid image nothing is drawn, but the component still takes clicks and calls
    // onClick.
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (opacity);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void SingleFrameImgButton::mouseUp (const juce::MouseEvent& e)
{
    // Not mouseWasDraggedSinceMouseDown(): that is also true for a slow, deliberate click.
    if (e.source.hasMovedSignificantlySincePressed())
        return;

    if (onClick != nullptr)
        onClick();
}
