#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** A two-axis pad: a handle picture dragged over a background picture. The handle's position
    gives x (0 at the left of its travel, 1 at the right) and y (0 at the top, 1 at the bottom).

    The handle's top-left corner travels from (marginX, marginY) to (maxX, maxY), where the
    far limits are the size less half the handle less twice the margin. A pad whose travel is
    empty (margins as large as the pad) reports 0.
*/
class ZelPadXY : public juce::Component
{
public:
    ZelPadXY (const juce::Image& background, const juce::Image& handle, int marginX, int marginY);

    //==============================================================================
    /** Called with x and y after every press, drag and release, moved or not. */
    std::function<void (float x, float y)> onValueChange;

    /** Called after a press or release has been handled. */
    std::function<void (const juce::MouseEvent&)> onMouseEvent;

    /** Places the handle for these values without calling onValueChange. */
    void setValues (float x, float y);

    //==============================================================================
    float getValueX() const noexcept { return valueX; }
    float getValueY() const noexcept { return valueY; }
    juce::Point<int> getHandlePosition() const noexcept { return { handleX, handleY }; }
    int getMaxX() const noexcept;
    int getMaxY() const noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    //==============================================================================
    void moveHandleTo (juce::Point<int> pointer);

    juce::Image backgroundImage;
    juce::Image handleImage;
    int handleX = 0, handleY = 0;
    float minValue = 0.0f, maxValue = 1.0f;
    juce::Rectangle<int> handleBounds;
    float valueX = 0.0f, valueY = 0.0f;
    int marginX, marginY;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelPadXY)
};
