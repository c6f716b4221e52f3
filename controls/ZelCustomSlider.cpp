/*
 * Paints a rounded track and thumb itself and, in mobile style, holds back drags until their
 * direction is known. The first movement beyond the threshold settles gestureState for the rest of
 * the press, and mouseUp clears it. Long-press timing and value changes stay with the base
 * classes. Track and thumb widths are fixed at construction, while the height is read on each
 * paint.
 */
#include "ZelCustomSlider.h"

ZelCustomSlider::ZelCustomSlider (int width, int height, bool isMobileStyle)
    : mobileStyle (isMobileStyle),
      trackWidth (width),
      thumbWidth (height - 4)
{
    setSize (width, height);
    setSliderStyle (juce::Slider::LinearHorizontal);
    // A press leaves the value where it is instead of jumping to the pointer.
    setSliderSnapsToMousePosition (false);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 1, height);
    setScrollWheelEnabled (false);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour());
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour());
}

//==============================================================================
void ZelCustomSlider::setThumbColour (juce::Colour newColour)
{
    thumbColour = newColour;
    repaint();
}

juce::Colour ZelCustomSlider::getTrackColour() const noexcept
{
    return juce::Colour ((juce::uint8) (thumbColour.getRed() / 2 / 2),
                         (juce::uint8) (thumbColour.getGreen() / 2 / 2),
                         (juce::uint8) (thumbColour.getBlue() / 2 / 2),
                         thumbColour.getAlpha());
}

float ZelCustomSlider::getThumbX() const noexcept
{
    const auto range = getMaximum() - getMinimum();

    // Written as a negation so that a range that is not a number also ends here.
    if (! (range > 0.0))
        return 2.0f;

    // Keeps 2 pixels free at each end. A 200 by 24 slider has a 20 pixel thumb and 176 pixels of
    // travel, so the middle value puts it at 90 and the maximum at 178.
    return (float) ((getValue() - getMinimum()) * (trackWidth - thumbWidth - 4) / range + 2.0);
}

//==============================================================================
void ZelCustomSlider::paint (juce::Graphics& g)
{
    const auto height = (float) getHeight();
    const auto width = (float) trackWidth;

    g.setColour (getTrackColour());
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 5.0f);

    g.setColour (thumbColour);

    // A slider under 5 pixels high has no room for a thumb inside its rim.
    if (thumbWidth > 0 && height > 4.0f)
        g.fillRoundedRectangle (getThumbX(), 2.0f, (float) thumbWidth, height - 4.0f, 5.0f);

    g.drawRoundedRectangle (0.0f, 0.0f, width, height, 5.0f, 1.0f);
}

void ZelCustomSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! mobileStyle)
    {
        ZelLongPressSlider::mouseDrag (e);
        return;
    }

    cancelLongPressIfMoved (e);

    if (gestureState == undecided)
    {
        const auto moved = e.getOffsetFromDragStart();

        // Vertical first: a swipe that is mostly a scroll must never nudge the value.
        if (std::abs (moved.y) > gestureThreshold)
        {
            gestureState = vertical;
            return;
        }

        if (std::abs (moved.x) <= gestureThreshold)
            return;

        gestureState = horizontal;
        // Set only now, so that an enclosing viewport can still scroll until the drag has proved
        // to be sideways.
        setViewportIgnoreDragFlag (true);
    }

    // Goes straight to juce::Slider, as the long press was dealt with above.
    if (gestureState == horizontal && isEnabled())
        juce::Slider::mouseDrag (e);
}

void ZelCustomSlider::mouseUp (const juce::MouseEvent& e)
{
    if (mobileStyle)
    {
        setViewportIgnoreDragFlag (false);
        gestureState = undecided;
    }

    ZelLongPressSlider::mouseUp (e);
}
