#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A clickable picture: one image stretched over the whole component at a fixed opacity.

    It has no pressed, hover or toggle look. Make it inert with
    setInterceptsMouseClicks (false, false); clicks then reach whatever lies below.
*/
class SingleFrameImgButton : public juce::Component
{
public:
    SingleFrameImgButton (const juce::Image& imageToShow, float opacityToUse);

    //==============================================================================
    /** Called on a click with any mouse button; a press that turns into a drag is no click. */
    std::function<void()> onClick;

    const juce::Image& getImage() const noexcept { return image; }
    float getOpacity() const noexcept { return opacity; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    //==============================================================================
    juce::Image image;
    float opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleFrameImgButton)
};
