/*
 * Maps a handle's position on a pad to a pair of values and back. setValues goes from values to
 * pixels without calling onValueChange; the mouse handlers go from pixels to values through
 * moveHandleTo, which does call it. Both directions share the margins and the getMaxX and getMaxY
 * limits, so a change to one mapping needs the same change in the other.
 */
#include "ZelPadXY.h"

#include "FilmStrip.h"

namespace
{
// The handle's place along one axis for a value. It stays on its travel, as under the pointer,
// whatever the value: an empty travel keeps it at the margin, and so does a value that is not a number.
int placeOnAxis (float value, float minValue, float maxValue, int margin, int maxPosition) noexcept
{
    const auto travel = maxPosition - margin;

    if (travel <= 0)
        return margin;

    // With margin 10, maxPosition 110 and values from 0 to 1, a value of 0.25 gives 100 * 0.25 +
    // 10 = 35.
    const auto position = FilmStrip::truncateToInt ((double) travel * (value - minValue) / (maxValue - minValue) + margin);
    return juce::jlimit (margin, maxPosition, position);
}

float valueOnAxis (int position, float minValue, float maxValue, int margin, int maxPosition) noexcept
{
    const auto travel = maxPosition - margin;

    if (travel <= 0)
        return minValue;

    // The inverse of placeOnAxis: in the same example, position 35 gives 25 * 1 / 100 = 0.25.
    return (float) (position - margin) * (maxValue - minValue) / (float) travel + minValue;
}

int clampToTravel (int position, int margin, int maxPosition) noexcept
{
    return position < margin ? margin : std::min (maxPosition, position);
}
} // namespace

//==============================================================================
ZelPadXY::ZelPadXY (const juce::Image& background, const juce::Image& handle, int newMarginX, int newMarginY)
    : backgroundImage (background),
      handleImage (handle),
      handleBounds (0, 0, handle.getWidth(), handle.getHeight()),
      marginX (newMarginX),
      marginY (newMarginY)
{
}

//==============================================================================
int ZelPadXY::getMaxX() const noexcept
{
    // Limits the handle's left edge and depends on the current size, so the pad needs its bounds
    // before setValues can place the handle.
    return getWidth() - handleBounds.getWidth() / 2 - 2 * marginX;
}

int ZelPadXY::getMaxY() const noexcept
{
    return getHeight() - handleBounds.getHeight() / 2 - 2 * marginY;
}

void ZelPadXY::setValues (float x, float y)
{
    // Kept as passed in, even when out of range; only the handle's place is limited.
    valueX = x;
    valueY = y;
    handleX = placeOnAxis (x, minValue, maxValue, marginX, getMaxX());
    handleY = placeOnAxis (y, minValue, maxValue, marginY, getMaxY());
    repaint();
}

//==============================================================================
void ZelPadXY::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    if (handleImage.isValid())
        g.drawImageAt (handleImage, handleX, handleY);
}

void ZelPadXY::moveHandleTo (juce::Point<int> pointer)
{
    const auto maxX = getMaxX();
    const auto maxY = getMaxY();

    // Puts the handle's middle under the pointer: with a 20 pixel handle, a press at 50 gives a
    // left edge of 40.
    handleX = clampToTravel (pointer.x - handleBounds.getWidth() / 2 - handleBounds.getX(), marginX, maxX);
    handleY = clampToTravel (pointer.y - handleBounds.getHeight() / 2 - handleBounds.getY(), marginY, maxY);
    repaint();

    // Taken from the limited position, not from the pointer.
    valueX = valueOnAxis (handleX, minValue, maxValue, marginX, maxX);
    valueY = valueOnAxis (handleY, minValue, maxValue, marginY, maxY);

    if (onValueChange != nullptr)
        onValueChange (valueX, valueY);
}

void ZelPadXY::mouseDown (const juce::MouseEvent& e)
{
    // Done first, so that onMouseEvent finds the new values in place.
    moveHandleTo (e.getPosition());

    if (onMouseEvent != nullptr)
        onMouseEvent (e);
}

void ZelPadXY::mouseDrag (const juce::MouseEvent& e)
{
    moveHandleTo (e.getPosition());
}

void ZelPadXY::mouseUp (const juce::MouseEvent& e)
{
    moveHandleTo (e.getPosition());

    if (onMouseEvent != nullptr)
        onMouseEvent (e);
}
