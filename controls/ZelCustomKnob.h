#pragma once

#include "ZelLongPressSlider.h"

//==============================================================================
/** A vector-drawn rotary knob: a filled disc with a ring, a short pointer running in from the
    rim and an optional caption inside. It is its own look-and-feel, so its colours are set
    with setLookAndFeelColour() and survive whatever look-and-feel its parents use.
*/
class ZelCustomKnob : public ZelLongPressSlider,
                      public juce::LookAndFeel_V4
{
public:
    explicit ZelCustomKnob (const juce::String& name);
    ~ZelCustomKnob() override;

    //==============================================================================
    /** Slider::backgroundColourId fills the disc, textBoxOutlineColourId draws the ring,
        thumbColourId the pointer and textBoxTextColourId the caption.
    */
    void setLookAndFeelColour (int colourId, juce::Colour);
    juce::Colour getLookAndFeelColour (int colourId) const;

    void setCaption (const juce::String& newCaption);
    const juce::String& getCaption() const noexcept { return caption; }

    /** The disc's outline, for a drop shadower. */
    juce::Path getShadowPath() const;

    //==============================================================================
    /** Where the parts of a knob drawn into the given area go. */
    struct Geometry
    {
        juce::Point<float> centre;
        int radius = 0;
        juce::Rectangle<float> body;
        juce::Path pointer;
    };

    static Geometry geometryFor (int x, int y, int width, int height, float pointerAngle);

    //==============================================================================
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    //==============================================================================
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelCustomKnob)
};
