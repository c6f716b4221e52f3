/*
 * Times a press with a one-shot timer: mouseDown starts it when onLongPress is set, movement or
 * release stops it, and its expiry makes the call. Normal slider behaviour is left to
 * juce::Slider.
 */
#include "ZelLongPressSlider.h"

ZelLongPressSlider::ZelLongPressSlider (const juce::String& name)
    : juce::Slider (name)
{
}

ZelLongPressSlider::~ZelLongPressSlider()
{
    stopTimer();
}

//==============================================================================
void ZelLongPressSlider::mouseDown (const juce::MouseEvent& e)
{
    juce::Slider::mouseDown (e);

    if (onLongPress != nullptr)
        startTimer (longPressMs);
}

void ZelLongPressSlider::mouseDrag (const juce::MouseEvent& e)
{
    cancelLongPressIfMoved (e);

    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void ZelLongPressSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    stopTimer();
}

void ZelLongPressSlider::cancelLongPressIfMoved (const juce::MouseEvent& e)
{
    if (e.getOffsetFromDragStart() != juce::Point<int>())
        stopTimer();
}

void ZelLongPressSlider::timerCallback()
{
    // juce::Timer repeats, so it is stopped first and a press held on reports once.
    stopTimer();

    if (onLongPress != nullptr)
        onLongPress();
}
