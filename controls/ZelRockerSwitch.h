#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A two-position toggle: a body with the on caption in its left half and the off caption in
    its right half, and a block that slides across to cover the caption of the inactive
    position. Its value is the toggle state; changes go out through the ordinary button
    listeners and onClick.
*/
class ZelRockerSwitch : public juce::ToggleButton,
                        private juce::Timer
{
public:
    explicit ZelRockerSwitch (const juce::String& buttonName);
    ~ZelRockerSwitch() override;

    //==============================================================================
    /** The off caption comes first; it is drawn in the right half. */
    void setCaptions (const juce::String& newOffText, const juce::String& newOnText);

    /** The text colour is kept but not drawn: both captions use the switch colour. */
    void setColours (juce::Colour background, juce::Colour switchColourToUse, juce::Colour textColourToUse);

    /** 0 = square corners, 1 = rounded, 2 = oval; anything else keeps the corners. */
    void setStyle (int style);

    /** Lets the body span the whole width instead of the leftmost 80 pixels. */
    void setFullSize (bool shouldBeFullSize);

    /** The body's outline (always 80 pixels wide) for a drop shadow. */
    juce::Path getShadowPath() const;

    //==============================================================================
    const juce::String& getOffText() const noexcept { return offText; }
    const juce::String& getOnText() const noexcept { return onText; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    juce::Colour getSwitchColour() const noexcept { return switchColour; }
    juce::Colour getTextColour() const noexcept { return textColour; }
    float getCornerRadius() const noexcept { return cornerRadius; }
    bool isFullSize() const noexcept { return fullSize; }

    /** Left edge of the sliding block, in pixels from the body's left edge. */
    float getBlockX() const noexcept;
    bool isSliding() const noexcept { return isTimerRunning(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonStateChanged() override;

private:
    //==============================================================================
    void timerCallback() override;
    int getBodyWidth() const noexcept;
    int getHalfWidth() const noexcept;

    //==============================================================================
    juce::String offText { "OFF" };
    juce::String onText { "ON" };
    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour switchColour { 0xffa0a0a0 };
    juce::Colour textColour { 0xff000000 };
    float cornerRadius = 0.0f;
    bool fullSize = false;
    float slidePosition = 0.0f;
    float slideStep = 2.0f / 9.0f;
    float slideTarget = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelRockerSwitch)
};
