/*
 * Draws a two-position switch and animates its block on a click. A left-button release in
 * mouseUp() flips the toggle state, then sets slideTarget from the new state, resets slidePosition
 * to 0 and starts the timer, whose ticks carry the position to 1. A state change outside a press
 * or slide goes through buttonStateChanged(), which puts the block at its end at once. Painting
 * reads both values through getBlockX().
 */
#include "ZelRockerSwitch.h"

namespace
{
constexpr int narrowBodyWidth = 80;
constexpr int slideTimerMs = 33;
} // namespace

//==============================================================================
ZelRockerSwitch::ZelRockerSwitch (const juce::String& buttonName)
    : juce::ToggleButton (buttonName)
{
}

ZelRockerSwitch::~ZelRockerSwitch()
{
    stopTimer();
}

//==============================================================================
void ZelRockerSwitch::setCaptions (const juce::String& newOffText, const juce::String& newOnText)
{
    offText = newOffText;
    onText = newOnText;
    repaint();
}

void ZelRockerSwitch::setColours (juce::Colour background, juce::Colour switchColourToUse, juce::Colour textColourToUse)
{
    backgroundColour = background;
    switchColour = switchColourToUse;
    textColour = textColourToUse;
    repaint();
}

void ZelRockerSwitch::setStyle (int style)
{
    switch (style)
    {
        case 0: cornerRadius = 0.0f; break;
        case 1: cornerRadius = 7.0f; break;
        case 2: cornerRadius = 15.0f; break;
        default: break;
    }

    repaint();
}

void ZelRockerSwitch::setFullSize (bool shouldBeFullSize)
{
    fullSize = shouldBeFullSize;
    repaint();
}

// The path holds the height and corner radius of this moment, so fetch it again after a resize or
// setStyle().
juce::Path ZelRockerSwitch::getShadowPath() const
{
    juce::Path path;
    path.addRoundedRectangle (0.0f, 0.0f, (float) narrowBodyWidth, (float) getHeight(),
                              cornerRadius, cornerRadius, true, true, true, true);
    return path;
}

//==============================================================================
int ZelRockerSwitch::getBodyWidth() const noexcept
{
    return fullSize ? getWidth() : narrowBodyWidth;
}

int ZelRockerSwitch::getHalfWidth() const noexcept
{
    return fullSize ? getWidth() / 2 : narrowBodyWidth / 2;
}

// With the 80-pixel body, switching on moves the block from 0 to 40 (about 8.9 after the first
// step), and switching off moves it from 40 to 0.
float ZelRockerSwitch::getBlockX() const noexcept
{
    // The block starts over the caption it is leaving and travels by half a body width; at rest
    // (position 1) it covers the off caption when the target is 0 (on) and the on caption when
    // the target is 1 (off).
    return std::abs (slidePosition - slideTarget) * (float) getHalfWidth();
}

//==============================================================================
void ZelRockerSwitch::paint (juce::Graphics& g)
{
    const auto h = getHeight();
    const auto bodyW = getBodyWidth();
    const auto half = getHalfWidth();

    g.setFont (g.getCurrentFont().withHeight (juce::jmin (0.75f * (float) h, 15.0f)));

    const bool disabled = ! isEnabled();

    // The layer fades the finished picture as a whole, so overlapping parts don't show through
    // each other; it must be closed at the end of paint().
    if (disabled)
        g.beginTransparencyLayer (0.5f);

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, (float) bodyW, (float) h), cornerRadius);

    g.setColour (switchColour);

    // The 2-pixel line is centred on its path, so the 1-pixel inset keeps it inside the body.
    if (cornerRadius > 0.0f)
        g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, (float) bodyW - 2.0f, (float) h - 2.0f), cornerRadius, 2.0f);
    else
        g.drawRect (0, 0, bodyW, h, 1);

    g.drawText (onText, 0, 0, half, h, juce::Justification::centred, true);
    g.drawText (offText, half, 0, half, h, juce::Justification::centred, true);

    g.fillRoundedRectangle (juce::Rectangle<float> (getBlockX(), 0.0f, (float) half, (float) h), cornerRadius);

    if (disabled)
        g.endTransparencyLayer();
}

//==============================================================================
void ZelRockerSwitch::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
    {
        // A listener may delete the switch during the notification, so no member is touched
        // afterwards until this pointer has been checked.
        juce::Component::SafePointer<ZelRockerSwitch> safeThis (this);
        setToggleState (! getToggleState(), juce::sendNotification);

        if (safeThis == nullptr)
            return;

        slidePosition = 0.0f;
        // Read again after the listeners have run, so the block ends where they left the state.
        slideTarget = getToggleState() ? 0.0f : 1.0f;

        if (! isTimerRunning())
            startTimer (slideTimerMs);
    }

    // The framework's own release handling is bypassed, so leave the pressed state here;
    // otherwise a value pushed later would not move the block until the mouse left the switch.
    setState (isMouseOver() ? buttonOver : buttonNormal);
}

void ZelRockerSwitch::buttonStateChanged()
{
    // During a press mouseUp() will start the slide, and during a slide the timer owns the
    // position; snapping here would cut the animation off.
    if (getState() == buttonDown || isTimerRunning())
        return;

    slideTarget = getToggleState() ? 0.0f : 1.0f;
    slidePosition = 1.0f;
    repaint();
}

void ZelRockerSwitch::timerCallback()
{
    // Steps of 2/9 pass 1 on the fifth tick (1.11, clamped to 1), so a slide lasts about 165 ms.
    slidePosition += slideStep;

    if (slidePosition >= 1.0f)
    {
        slidePosition = 1.0f;
        stopTimer();
    }

    repaint();
}
