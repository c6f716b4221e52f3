/*
 * Runs its own press and release handling in place of the framework's, and picks the frame to draw
 * from it. While a latch is at rest its frame follows the toggle state; during a press, and for a
 * momentary button, currentFrame decides. Frames are counted unmirrored throughout, and only
 * getDisplayedFrame applies the reversal.
 */
#include "ImgToggleButton.h"

#include "FilmStrip.h"

ImgToggleButton::ImgToggleButton (const juce::Image& strip, int frames, bool latch, bool isReversed)
    : isLatch (latch),
      reversed (isReversed),
      filmStrip (strip),
      numFrames (latch ? FilmStrip::usableFrameCount (frames) : 2),
      frameWidth (strip.getWidth()),
      frameHeight (strip.getHeight() / numFrames)
{
    // A keyboard click on a momentary button must click, not latch.
    setClickingTogglesState (isLatch);

    if (filmStrip.isValid())
        setSize (frameWidth, frameHeight);
}

//==============================================================================
int ImgToggleButton::restingFrame() const noexcept
{
    // Off is frame 0 and on is the last: 0 or 2 with three frames.
    return (numFrames - 1) * (getToggleState() ? 1 : 0);
}

int ImgToggleButton::getDisplayedFrame() const noexcept
{
    const auto frame = (isLatch && ! isPressed) ? restingFrame() : currentFrame;
    // With three frames reversed, a latch that is on rests at 2 and so draws frame 0.
    return reversed ? numFrames - 1 - frame : frame;
}

void ImgToggleButton::paint (juce::Graphics& g)
{
    // The toggle state may have been set from outside since the last release.
    if (isLatch && ! isPressed)
        currentFrame = restingFrame();

    const auto area = FilmStrip::frameArea (frameWidth, frameHeight, getDisplayedFrame(), numFrames);

    if (filmStrip.isValid() && ! area.isEmpty())
        g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(),
                     area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

//==============================================================================
void ImgToggleButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    isPressed = true;

    // A latch of two frames has no pressed look of its own: frame 1 is its on look.
    if (! (isLatch && numFrames < 3))
    {
        currentFrame = 1;
        repaint();
    }
}

void ImgToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick != nullptr)
            onRightClick (e);

        return;
    }

    // Cleared before the callbacks below, so that they already find the button released.
    isPressed = false;

    if (isLatch)
    {
        // The state must flip before restingFrame reads it. The synchronous notification means
        // that listeners have run by the time onRelease is called.
        setToggleState (! getToggleState(), juce::sendNotificationSync);
        currentFrame = restingFrame();
    }
    else
    {
        currentFrame = 0;

        if (onClick != nullptr)
            onClick();
    }

    if (onRelease != nullptr)
        onRelease (e);

    repaint();
}
