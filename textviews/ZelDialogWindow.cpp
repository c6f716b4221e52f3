/*
 * Shows a message panel and runs its animation from one timer. showDialog() resets animationValue
 * and starts the timer for the two animated types, timerCallback() moves the value on, and paint()
 * draws the bar or the bob from it. Buttons and keys end in closeAndReport(), which closes and
 * then calls onClose, while an expired countdown goes straight to closeDialog().
 */
#include "ZelDialogWindow.h"

namespace
{
const juce::Colour titleStripColour { 0xFFA0A0A0 };
const juce::Colour textColour { 0xFFFAFAFA };
const juce::Colour countdownBarColour { 0x80FFFFFF };
constexpr int fadeOutMs = 150;
}

//==============================================================================
ZelDialogWindow::ZelDialogWindow()
{
    setSize (400, 200);
    // The panel listens to its own keys, which brings them to the keyPressed() overload that takes
    // the originating component.
    addKeyListener (this);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (okButton);
    addChildComponent (cancelButton);
    okButton.onClick = [this] { closeAndReport (true); };
    cancelButton.onClick = [this] { closeAndReport (false); };

    // Whole pixels per tick, so that a countdown ends exactly on the panel's right edge.
    animationStep = (float) (getWidth() / 150);
}

ZelDialogWindow::~ZelDialogWindow()
{
    stopTimer();
    removeKeyListener (this);
}

//==============================================================================
void ZelDialogWindow::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

void ZelDialogWindow::setMessage (const juce::String& newMessage)
{
    message = newMessage;
    repaint();
}

void ZelDialogWindow::setDialogType (int newType)
{
    // Changes what is drawn but does not start or stop the timer; that choice is made in
    // showDialog().
    dialogType = newType;
    animationValue = 0.0f;
    repaint();
}

void ZelDialogWindow::setBackgroundColour (juce::Colour newColour)
{
    backgroundColour = newColour;
    repaint();
}

void ZelDialogWindow::setCancelButtonVisible (bool shouldBeVisible)
{
    cancelButton.setVisible (shouldBeVisible);
    // OK's place depends on whether Cancel is visible, and a change of visibility alone does not
    // trigger a layout.
    resized();
}

void ZelDialogWindow::showDialog (int animationIntervalMs)
{
    // Drops a fade still running from an earlier close, without jumping to its end.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);

    animationValue = 0.0f;
    setVisible (true);
    toFront (true);

    // A plain dialog also stops a timer that an earlier animated showing may have left running.
    if (dialogType == countdown || dialogType == pendulum)
        startTimer (animationIntervalMs);
    else
        stopTimer();

    repaint();
}

void ZelDialogWindow::closeDialog()
{
    // Lets a background thread touch components; if the lock is not gained, the dialog is left as
    // it was.
    const juce::MessageManagerLock lock;

    if (! lock.lockWasGained())
        return;

    // Fades through a proxy image only while the panel is on screen; either way it ends hidden.
    juce::Desktop::getInstance().getAnimator().fadeOut (this, fadeOutMs);

    if (isCurrentlyModal())
        exitModalState (0);

    if (isTimerRunning())
        stopTimer();
}

void ZelDialogWindow::closeAndReport (bool confirmed)
{
    // Closing comes first, so a callback that shows the dialog again is not undone by it.
    closeDialog();

    if (onClose != nullptr)
        onClose (confirmed);
}

//==============================================================================
void ZelDialogWindow::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    g.setColour (titleStripColour);
    g.fillRoundedRectangle (2.0f, 2.0f, width - 4.0f, 30.0f, 5.0f);

    g.setColour (textColour);
    g.setFont (22.0f);
    g.drawText (title, 6, 4, getWidth() - 12, 30, juce::Justification::centredLeft, true);

    if (dialogType == pendulum)
    {
        // In a panel of 400 by 200 the bob hangs at (200, 180) when s is 0, and swings out to x
        // 160 or 240 at y 170 when s is -1 or 1. Squaring s makes it rise on both sides.
        const auto s = std::sin (animationValue);
        const juce::Point<float> bob ((0.2f * s + 1.0f) * width / 2.0f, (height - 20.0f) - 10.0f * s * s);

        g.drawLine (width / 2.0f, 100.0f, bob.x, bob.y, 5.0f);
        g.fillEllipse (juce::Rectangle<float> (40.0f, 40.0f).withCentre (bob));
    }
    else if (dialogType == countdown && width - animationValue > 0.0f)
    {
        // The bar shrinks from the right: at a value of 100 it is 300 wide in a panel of 400. It
        // is translucent, so the title stays readable beneath it.
        g.setColour (countdownBarColour);
        g.fillRoundedRectangle (2.0f, 2.0f, width - animationValue, 30.0f, 5.0f);
    }

    // Set again because the countdown bar has changed the colour.
    g.setColour (textColour);
    g.setFont (16.0f);
    g.drawMultiLineText (message, 10, 60, getWidth() - 20, juce::Justification::left);
}

void ZelDialogWindow::resized()
{
    // At a width of 400 Cancel spans 240 to 360 and OK 110 to 230; OK alone spans 270 to 390.
    const juce::Rectangle<int> cancelSlot (getWidth() - 160, getHeight() - 40, 120, 30);
    cancelButton.setBounds (cancelSlot);

    // Alone, OK sits at the right edge, clear of the pendulum's swing.
    okButton.setBounds (cancelButton.isVisible() ? cancelSlot.translated (-130, 0)
                                                 : cancelSlot.withX (getWidth() - 130));
}

void ZelDialogWindow::colourChanged()
{
    // Without this test the look-and-feel's default would replace a colour given to
    // setBackgroundColour().
    if (isColourSpecified (juce::AlertWindow::backgroundColourId))
        setBackgroundColour (findColour (juce::AlertWindow::backgroundColourId));
}

//==============================================================================
void ZelDialogWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr)
        e.eventComponent->toFront (true);

    if (draggable)
        dragger.startDraggingComponent (this, e);
}

void ZelDialogWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (draggable)
        dragger.dragComponent (this, e, nullptr);
}

bool ZelDialogWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();

    // Return or Escape held with Shift, Ctrl or Alt is ignored here.
    if (! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        if (key.isKeyCode (juce::KeyPress::returnKey))
            closeAndReport (true);
        else if (key.isKeyCode (juce::KeyPress::escapeKey))
            closeAndReport (false);
    }

    // Never consumed, so that other key listeners still see the key.
    return false;
}

void ZelDialogWindow::timerCallback()
{
    if (dialogType == countdown)
    {
        // At the constructor's width of 400 the step is 400 / 150 = 2 in whole numbers, so the bar
        // takes 200 ticks, about six seconds at the default interval.
        animationValue += animationStep;

        if (animationValue >= (float) getWidth())
        {
            stopTimer();
            closeDialog();
        }
    }
    else if (dialogType == pendulum)
    {
        animationValue += 0.2f;

        // Stepping back a full turn keeps the angle small without a visible jump, as the sine is
        // the same. One swing there and back takes about 31 ticks.
        if (animationValue > juce::MathConstants<float>::pi)
            animationValue -= juce::MathConstants<float>::twoPi;
    }

    repaint();
}
