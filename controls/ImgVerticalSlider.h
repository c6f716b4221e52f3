#pragma once

#include "ZelLongPressSlider.h"

//==============================================================================
/** A vertical slider drawn from pictures: an optional background at the top-left corner and a
    thumb that travels from the bottom (lowest value) to the top (highest), optionally over a
    drop shadow.
*/
class ImgVerticalSlider : public ZelLongPressSlider
{
public:
    ImgVerticalSlider();

    //==============================================================================
    /** Sets the thumb; its travel is the component's height less the thumb's, so set the
        bounds first. An invalid image is ignored.
    */
    void setThumbImage (const juce::Image&);

    /** An invalid image is ignored. */
    void setBackgroundImage (const juce::Image&);

    /** Draws this shadow under the thumb, always fully opaque in its colour; its vertical
        offset counts from the thumb's position.
    */
    void setThumbShadow (const juce::DropShadow&);

    /** Where the thumb's top edge is drawn for the current value. */
    int getThumbY() const noexcept;

    int getTravel() const noexcept { return travel; }
    bool hasShadow() const noexcept { return hasThumbShadow; }
    const juce::DropShadow& getThumbShadow() const noexcept { return thumbShadow; }

    //==============================================================================
    juce::String getTextFromValue (double value) override;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    //==============================================================================
    juce::Image thumbImage;
    juce::Image backgroundImage;
    int travel = 0;
    juce::DropShadow thumbShadow { juce::Colour (0x90000000), 4, {} };
    bool hasThumbShadow = false;
    int shadowBaseOffsetY = 0;

    // The blurred thumb, made at the first paint after the thumb or the shadow changes: the
    // blur is far too slow to redo at every move of the thumb.
    juce::Image shadowCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImgVerticalSlider)
};
