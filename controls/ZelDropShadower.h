#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** A soft drop shadow under one control.

    The shadower is a sibling of the control, larger than it by the blur radius on each side
    and placed directly behind it. It is positioned once, when it is made: it does not follow
    later moves or resizes of the control. It keeps the mouse clicks that land on its margin,
    so nothing below the shadow reacts to them.
*/
class ZelDropShadower : public juce::Component,
                        private juce::ComponentListener
{
public:
    /** Call this once the owner has its bounds and its parent. An empty shape gives a
        rectangular shadow; otherwise the shape is the owner's outline in its own coordinates.
    */
    ZelDropShadower (juce::Component* ownerToShadow, juce::Colour colour, int radius,
                     juce::Point<int> offset, juce::Path shape);
    ~ZelDropShadower() override;

    //==============================================================================
    const juce::DropShadow& getShadow() const noexcept { return shadow; }

    /** The outline the shadow is drawn for, in the shadower's own coordinates. */
    const juce::Path& getShadowPath() const noexcept { return shadowPath; }

    //==============================================================================
    void paint (juce::Graphics&) override;

private:
    //==============================================================================
    void componentVisibilityChanged (juce::Component&) override;

    juce::Component::SafePointer<juce::Component> owner;
    juce::DropShadow shadow;
    juce::Path shadowPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelDropShadower)
};
