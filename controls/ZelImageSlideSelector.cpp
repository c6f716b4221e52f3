/*
 * Scrolls a strip of pictures inside a viewport and keeps currentIndex on the one nearest to the
 * view. Swipes, arrow clicks and setFrameIndex share one timer, whose callback animates the strip
 * to the start of a frame. Moving the strip leads to visibleAreaChanged, which updates the index
 * and restarts the timer, so the strip settles once movement has stopped. userScrolled tells
 * swipes, which are reported through onFrameChanged, from steps made by arrows or by code.
 */
#include "ZelImageSlideSelector.h"

#include <cmath>

namespace
{
constexpr int arrowZone = 20;
constexpr int settleDelayMs = 300;
constexpr int stepDelayMs = 50;
constexpr int snapMs = 500;

// The framework's drag flag is also set by a press held for a moment without moving, which
// must still count as a click on an arrow.
bool movedSincePress (const juce::MouseEvent& e)
{
    return e.source.hasMovedSignificantlySincePressed() || e.getDistanceFromDragStart() > 4;
}
} // namespace

//==============================================================================
ZelImageSlideSelector::ZelImageSlideSelector (const juce::Image& stripImage, int frames)
    : numFrames (std::max (1, frames)),
      frameWidth (stripImage.getWidth() / numFrames),
      frameHeight (stripImage.getHeight())
{
    setSize (frameWidth, frameHeight);

    strip.setImage (stripImage, juce::RectanglePlacement::centred);
    strip.setBounds (0, 0, stripImage.getWidth(), stripImage.getHeight());
    // The strip is a member, so the viewport must not delete it.
    setViewedComponent (&strip, false);

    setScrollBarsShown (false, false, true, true);
    setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    // Presses land on the strip, a child, so the selector listens to nested components to receive
    // them.
    addMouseListener (this, true);
}

ZelImageSlideSelector::~ZelImageSlideSelector()
{
    // Letting go of the strip moves the view, which must not reach an owner that may be gone.
    onFrameChanged = nullptr;
    onClick = nullptr;
    stopTimer();
    snapAnimator.cancelAllAnimations (false);
    removeMouseListener (this);
    setViewedComponent (nullptr, false);
}

//==============================================================================
void ZelImageSlideSelector::setArrowColour (juce::Colour newColour)
{
    showArrows = true;
    arrowColour = newColour;
    repaint();
}

void ZelImageSlideSelector::setFrameIndex (int index)
{
    index = juce::jlimit (0, numFrames - 1, index);

    if (index == currentIndex)
        return;

    stepTo (index);
}

void ZelImageSlideSelector::stepTo (int index)
{
    currentIndex = index;
    targetX = index * getWidth();
    // Cleared so that frames passed during the slide are not reported as a swipe.
    userScrolled = false;
    startTimer (stepDelayMs);
    repaint();
}

//==============================================================================
void ZelImageSlideSelector::timerCallback()
{
    // juce::Timer repeats until stopped, and one snap is enough.
    stopTimer();

    if (snapAnimator.isAnimating())
        return;

    // Worked out again, as currentIndex or the width may have changed since stepTo. With a width
    // of 300, index 2 puts the strip at x = -600.
    targetX = getWidth() * currentIndex;
    snapAnimator.animateComponent (&strip, { -targetX, 0, strip.getWidth(), strip.getHeight() },
                                   1.0f, snapMs, false, 2.0, 0.0);
}

void ZelImageSlideSelector::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    // A view wider than one frame can scroll past the last frame's start; those positions
    // still mean the last frame.
    const auto c = getWidth() > 0 ? juce::jlimit (0, numFrames - 1, juce::roundToInt ((double) area.getX() / getWidth()))
                                  : 0;

    // With a width of 300, x = 140 still means frame 0 and x = 160 means frame 1.
    if (c != currentIndex)
    {
        currentIndex = c;
        repaint();

        if (userScrolled && onFrameChanged)
        {
            // Cleared before the call, so that changes the callback causes are not reported in
            // turn.
            userScrolled = false;
            onFrameChanged (c);
        }
    }

    stopTimer();

    // No snap while a drag still holds the strip; mouseUp starts the timer after the release.
    if (! isCurrentlyScrollingOnDrag())
        startTimer (settleDelayMs);
}

void ZelImageSlideSelector::paintOverChildren (juce::Graphics& g)
{
    if (! showArrows)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    juce::Path arrows;

    if (currentIndex < numFrames - 1)
        arrows.addArrow ({ w - (float) arrowZone, h / 2.0f, w, h / 2.0f }, 0.0f, h / 4.0f, (float) arrowZone);

    if (currentIndex >= 1)
        arrows.addArrow ({ (float) arrowZone, h / 2.0f, 0.0f, h / 2.0f }, 0.0f, h / 4.0f, (float) arrowZone);

    g.setColour (arrowColour);
    g.fillPath (arrows);
}

//==============================================================================
void ZelImageSlideSelector::mouseDown (const juce::MouseEvent&)
{
    // Stops the strip where it is, not at its target, so a drag can take over from there.
    snapAnimator.cancelAllAnimations (false);
}

void ZelImageSlideSelector::mouseDrag (const juce::MouseEvent&)
{
    userScrolled = true;
}

void ZelImageSlideSelector::mouseUp (const juce::MouseEvent& e)
{
    // The event may come from the strip, whose own x includes the scroll offset.
    const auto x = e.getEventRelativeTo (this).x;
    const bool doubleClick = e.getNumberOfClicks() >= 2;

    if (movedSincePress (e))
    {
        userScrolled = true;
        startTimer (settleDelayMs);
    }
    else if (x < arrowZone && currentIndex > 0)
    {
        // The first click of a double-click has already stepped once; the second goes on to the
        // end of the strip.
        stepTo (doubleClick ? 0 : currentIndex - 1);
    }
    else if (x > getWidth() - arrowZone && currentIndex < numFrames - 1)
    {
        stepTo (doubleClick ? numFrames - 1 : currentIndex + 1);
    }
    else if (onClick)
    {
        onClick (currentIndex);
    }
    else
    {
        userScrolled = true;
        startTimer (settleDelayMs);
    }
}
