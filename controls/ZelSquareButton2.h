#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A flat toggle button with a rounded face and centred text or icon.

    As a latch (type 0) each click flips the state; the face lights up while on and the text
    switches between the off and the on text. As a momentary button (type 1) the face stays
    plain; clicks are reported through the framework's onClick.
*/
class ZelSquareButton2 : public juce::ToggleButton
{
public:
    enum ButtonType
    {
        latch = 0,
        momentary = 1
    };

    ZelSquareButton2 (const juce::String& buttonName, int buttonType);

    //==============================================================================
    /** An empty on text means the off text is shown in both states. */
    void setTexts (const juce::String& newTextOff, const juce::String& newTextOn);
    void setIconImage (const juce::Image& newIcon);

    int getButtonType() const noexcept { return buttonType; }
    const juce::String& getTextOff() const noexcept { return textOff; }
    const juce::String& getTextOn() const noexcept { return textOn; }

    /** The text drawn for the current toggle state (drawn only when there is no icon). */
    const juce::String& getCurrentText() const noexcept;

    /** The colour the face is filled with in the current state. */
    juce::Colour getFaceColour() const;

    /** The outline handed to a drop shadower, in the button's own coordinates. */
    juce::Path getShadowPath() const;

protected:
    //==============================================================================
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    //==============================================================================
    int buttonType;
    juce::Image iconImage;
    juce::String textOn;
    juce::String textOff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelSquareButton2)
};

//==============================================================================
/** A plain push button with fixed colours, used for the dialog's OK and Cancel buttons.

    It handles its own clicks: a press that turns into a drag is not a click, and the
    framework's listeners and Button::onClick are never called.
*/
class SquareButton : public juce::Button
{
public:
    explicit SquareButton (const juce::String& name);

    //==============================================================================
    /** Called on every accepted click, after the latched state has flipped. */
    std::function<void()> onClick;

    /** A momentary button (the default) never latches. */
    void setMomentary (bool shouldBeMomentary) noexcept { isMomentary = shouldBeMomentary; }
    bool getMomentary() const noexcept { return isMomentary; }

    /** The latched state; only clicks on a non-momentary button change it. */
    bool isLatchedOn() const noexcept { return isOn; }

    void setTexts (const juce::String& newTextOff, const juce::String& newTextOn);
    void setIconImage (const juce::Image& newIcon);

    const juce::String& getCurrentText() const noexcept { return isOn ? textOn : textOff; }

    //==============================================================================
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    //==============================================================================
    bool isMomentary = true;
    bool isOn = false;
    juce::Image iconImage;
    juce::String textOn;
    juce::String textOff;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SquareButton)
};
