#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** A round lamp with a glow and a highlight, sized by the component's width alone and drawn
    at its top-left. The pushed value sets its brightness, from a dim 0.4 up to 1.
*/
class ZelRealisticLED : public juce::Component
{
public:
    ZelRealisticLED();

    /** The hue and saturation of the lamp; takes effect at the next repaint. */
    void setLedColour (juce::Colour newColour) noexcept { ledColour = newColour; }
    juce::Colour getLedColour() const noexcept { return ledColour; }

    /** Below 0.4 (or not a number) the lamp stays at 0.4; above 1 it stays at 1. */
    void setBrightness (double value);
    float getBrightness() const noexcept { return brightness; }

    /** The lamp's colour at its present brightness. */
    juce::Colour getLitColour() const noexcept;

    /** The glow's blur radius: a quarter of the width at full brightness, at most 128. */
    int getGlowRadius() const noexcept;

    static constexpr int maxGlowRadius = 128;

    const juce::Path& getBodyPath() const noexcept { return bodyPath; }
    const juce::Path& getHighlightPath() const noexcept { return highlightPath; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    //==============================================================================
    float brightness = 0.4f;
    juce::Colour ledColour { 0xFFFF0000 };
    juce::Path bodyPath;
    juce::Path highlightPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelRealisticLED)
};
