/*
 * Implements two flat buttons that differ in how they handle clicks. ZelSquareButton2 leaves
 * clicks and the toggle state to the framework and only chooses text and colours from that state.
 * SquareButton overrides mouseUp() to decide itself what counts as a click, keeps its own latched
 * flag and calls its own callback. Both fall back to the off text when the on text is empty, and
 * both repaint when their texts or icon change.
 */
#include "ZelSquareButton2.h"

namespace
{
// Used for the face of a disabled ZelSquareButton2 but for the text of a disabled SquareButton.
const juce::Colour disabledGrey { 0xFF808080 };
}

//==============================================================================
ZelSquareButton2::ZelSquareButton2 (const juce::String& buttonName, int type)
    : juce::ToggleButton (buttonName),
      buttonType (type),
      textOn (buttonName),
      textOff (buttonName)
{
    // The type affects only this cursor and the lit face; the text follows the toggle state in
    // both types.
    if (buttonType == momentary)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ZelSquareButton2::setTexts (const juce::String& newTextOff, const juce::String& newTextOn)
{
    textOff = newTextOff;
    textOn = newTextOn.isEmpty() ? newTextOff : newTextOn;
    repaint();
}

void ZelSquareButton2::setIconImage (const juce::Image& newIcon)
{
    iconImage = newIcon;
    repaint();
}

const juce::String& ZelSquareButton2::getCurrentText() const noexcept
{
    return getToggleState() ? textOn : textOff;
}

juce::Colour ZelSquareButton2::getFaceColour() const
{
    // Tested first, so a disabled latch looks grey even while it is on.
    if (! isEnabled())
        return disabledGrey;

    const auto face = findColour (juce::TextButton::buttonColourId);

    // The hue comes from the configured colour, while lightness and then saturation are replaced.
    // The order matters, as the second step works on the first one's result.
    if (buttonType == latch && getToggleState())
        return face.withLightness (0.75f).withSaturation (0.85f);

    return face;
}

juce::Path ZelSquareButton2::getShadowPath() const
{
    juce::Path path;
    // Built from the present size, so it must be fetched again after a resize.
    path.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(),
                              2.0f, 2.0f, true, true, true, true);
    return path;
}

void ZelSquareButton2::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();
    const auto face = getFaceColour();

    g.setColour (face);
    g.fillRoundedRectangle (bounds.toFloat(), 3.0f);

    if (iconImage.isValid())
    {
        // The face colour's alpha would otherwise carry over to the image and make the icon
        // translucent.
        g.setOpacity (1.0f);
        g.drawImage (iconImage, bounds.toFloat(), juce::RectanglePlacement::centred);
        return;
    }

    g.setColour (face.contrasting (1.0f));
    // 14 is the smallest size here: a 20-pixel button gets 14 rather than 12, a 40-pixel one gets
    // 24.
    g.setFont (juce::Font (juce::jmax (0.6f * (float) getHeight(), 14.0f)));
    g.drawFittedText (getCurrentText(), bounds, juce::Justification::centred, 1);
}

//==============================================================================
SquareButton::SquareButton (const juce::String& name)
    : juce::Button (name),
      textOn (name),
      textOff (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // With the focus, Return would go to the framework's click path, which this button does
    // not use; the keys belong to the component that holds the button (the dialog's Return
    // and Escape).
    setWantsKeyboardFocus (false);
}

void SquareButton::setTexts (const juce::String& newTextOff, const juce::String& newTextOn)
{
    textOff = newTextOff;
    textOn = newTextOn.isEmpty() ? newTextOff : newTextOn;
    repaint();
}

void SquareButton::setIconImage (const juce::Image& newIcon)
{
    iconImage = newIcon;
    repaint();
}

void SquareButton::mouseUp (const juce::MouseEvent& e)
{
    // The framework's own click path stays unused; only its hover/down bookkeeping is kept.
    setState (isMouseOver (true) ? buttonOver : buttonNormal);

    // Movement, not the framework's dragged flag, which a press held still for a while sets too.
    if (! isEnabled() || e.source.hasMovedSignificantlySincePressed())
        return;

    // Flipped before the callback, so onClick can read the new state through isLatchedOn().
    if (! isMomentary)
        isOn = ! isOn;

    juce::Component::SafePointer<SquareButton> safeThis (this);

    // This is the member declared in SquareButton, which hides the framework's member of the same
    // name.
    if (onClick != nullptr)
        onClick();

    // The callback may have deleted the button, e.g. by closing the window that owns it.
    if (safeThis != nullptr)
        repaint();
}

void SquareButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds();

    // The face depends on the latched state alone; being disabled changes only the text colour.
    g.setColour (isOn ? juce::Colour (0xFFFFFAFA) : juce::Colour (0xFF404244));
    g.fillRoundedRectangle (bounds.toFloat(), 2.0f);

    if (iconImage.isValid())
    {
        // The icon gets a square at the left or top end: 30 by 30 at the left of a 90 by 30
        // button. Unlike in ZelSquareButton2, the text is still drawn, centred over the whole
        // button.
        const auto side = juce::jmin (getWidth(), getHeight());
        g.drawImage (iconImage, juce::Rectangle<int> (side, side).toFloat(),
                     juce::RectanglePlacement::centred);
    }

    auto textColour = isOn ? juce::Colours::black : juce::Colours::white;

    if (! isEnabled())
        textColour = juce::Colour (disabledGrey);

    g.setColour (textColour);
    // Here 14 is the upper limit: a 20-pixel button gets 12, a 30-pixel one 14 rather than 18.
    g.setFont (juce::Font (juce::jmin (0.6f * (float) getHeight(), 14.0f)));
    g.drawFittedText (getCurrentText(), bounds, juce::Justification::centred, 1);
}
