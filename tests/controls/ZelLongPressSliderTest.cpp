#include "controls/ImgRotaryKnob.h"
#include "controls/ImgVerticalSlider.h"
#include "controls/ZelLongPressSlider.h"
#include "FilmStripImages.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

using namespace FilmStripImages;

namespace
{
juce::MouseEvent pointer (juce::Component& c, juce::Point<float> at, juce::Point<float> pressedAt, bool dragged)
{
    return SyntheticMouse::event (c, at, pressedAt, dragged);
}

struct CountingListener : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override  { ++changes; }
    int changes = 0;
};

//==============================================================================
struct HoldCase { const char* what; juce::Point<float> movedBy; bool fires; };
const HoldCase holdCases[] = {
    { "held still (arrives as a drag without movement)", { 0.0f, 0.0f }, true },
    { "jitter below a pixel",                              { 0.4f, -0.3f }, true },
    { "one pixel sideways",                                { 1.0f, 0.0f }, false },
    { "one pixel up",                                      { 0.0f, -1.0f }, false },
};

TEST (ZelLongPressSlider, FiresAfterASecondHeldStillAndNotAfterAMove)
{
    for (const auto& c : holdCases)
    {
        ZelLongPressSlider slider;
        slider.setSize (100, 20);
        slider.setRange (0.0, 1.0);
        int calls = 0;
        slider.onLongPress = [&calls] { ++calls; };

        const juce::Point<float> at (50.0f, 10.0f);
        slider.mouseDown (pointer (slider, at, at, false));
        EXPECT_TRUE (slider.isLongPressPending()) << c.what;

        slider.mouseDrag (pointer (slider, at + c.movedBy, at, true));
        EXPECT_EQ (slider.isLongPressPending(), c.fires) << c.what;

        if (c.fires)
        {
            EXPECT_TRUE (pumpUntil ([&calls] { return calls > 0; })) << c.what;
        }
        else
        {
            pumpMessages (1100);
        }

        EXPECT_EQ (calls, c.fires ? 1 : 0) << c.what;
        EXPECT_FALSE (slider.isLongPressPending()) << c.what;

        slider.mouseUp (pointer (slider, at + c.movedBy, at, true));
    }
}

TEST (ZelLongPressSlider, AReleaseOrAMissingCallbackStartsNoLongPress)
{
    ZelLongPressSlider slider;
    slider.setSize (100, 20);
    slider.setRange (0.0, 1.0);
    const juce::Point<float> at (50.0f, 10.0f);

    slider.mouseDown (pointer (slider, at, at, false));
    EXPECT_FALSE (slider.isLongPressPending());
    slider.mouseUp (pointer (slider, at, at, false));

    int calls = 0;
    slider.onLongPress = [&calls] { ++calls; };
    slider.mouseDown (pointer (slider, at, at, false));
    slider.mouseUp (pointer (slider, at, at, false));
    EXPECT_FALSE (slider.isLongPressPending());

    pumpMessages (1100);
    EXPECT_EQ (calls, 0);
}

//==============================================================================
struct KnobFrameCase { int frames; double value; bool reversed; int shown; };
const KnobFrameCase knobFrameCases[] = {
    { 64, 0.5,  false, 31 },   // 31.5 truncated
    { 64, 0.0,  false, 0 },
    { 64, 1.0,  false, 63 },
    { 64, 0.0,  true,  63 },
    { 64, 1.0,  true,  0 },
    { 10, 0.5,  true,  4 },
    { 10, 0.99, false, 8 },
    { 0,  0.7,  false, 0 },    // no frame count: the whole strip is the one frame
    { 1,  1.0,  true,  0 },
};

TEST (ImgRotaryKnob, DrawsTheFrameTheValuePicks)
{
    for (const auto& c : knobFrameCases)
    {
        const auto stripFrames = std::max (1, c.frames);
        ImgRotaryKnob knob (numberedStrip (stripFrames, 6, 5), c.frames, c.reversed);
        knob.setSize (12, 12);
        knob.setValue (c.value, juce::dontSendNotification);

        EXPECT_EQ (knob.frameForValue(), c.shown) << c.frames << " frames at " << c.value;
        EXPECT_EQ (frameShownAt (knob, 3, 2), c.shown) << c.frames << " frames at " << c.value;
        EXPECT_EQ (knob.getCurrentFrame(), c.shown);

        // Natural size at the top-left: nothing outside one frame.
        EXPECT_EQ (frameShownAt (knob, 8, 2), -1);
        EXPECT_EQ (frameShownAt (knob, 3, 7), -1);
    }
}

TEST (ImgRotaryKnob, IsDrawnFaintWhenItOrItsParentIsDisabled)
{
    juce::Component parent;
    ImgRotaryKnob knob (numberedStrip (4, 6, 6), 4, false);
    parent.setSize (20, 20);
    parent.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 6, 6);

    EXPECT_EQ (knob.createComponentSnapshot ({ 0, 0, 6, 6 }, true, 1.0f).getPixelAt (2, 2).getAlpha(), 255);

    knob.setEnabled (false);
    EXPECT_NEAR (knob.createComponentSnapshot ({ 0, 0, 6, 6 }, true, 1.0f).getPixelAt (2, 2).getAlpha(), 51, 2);

    knob.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_NEAR (knob.createComponentSnapshot ({ 0, 0, 6, 6 }, true, 1.0f).getPixelAt (2, 2).getAlpha(), 51, 2);
}

TEST (ImgRotaryKnob, AReversedKnobTurnsItsPictureTheSameWayUnderTheMouse)
{
    for (const bool reversed : { false, true })
    {
        ImgRotaryKnob knob (numberedStrip (64, 4, 4), 64, reversed);
        knob.setSize (40, 40);
        knob.setValue (reversed ? 0.75 : 0.25, juce::dontSendNotification);
        const auto before = knob.frameForValue();

        // 128 pixels turn the whole range; up and right both turn the picture forward.
        const juce::Point<float> start (20.0f, 20.0f);
        knob.mouseDown (pointer (knob, start, start, false));
        knob.mouseDrag (pointer (knob, start + juce::Point<float> (32.0f, -32.0f), start, true));
        knob.mouseUp (pointer (knob, start + juce::Point<float> (32.0f, -32.0f), start, true));

        EXPECT_NEAR (knob.getValue(), reversed ? 0.25 : 0.75, 1.0e-9) << "reversed " << reversed;
        EXPECT_EQ (before, 15);
        EXPECT_EQ (knob.frameForValue(), 47) << "reversed " << reversed;
    }
}

TEST (ImgRotaryKnob, ShowsOnlyTheSuffixAsItsText)
{
    ImgRotaryKnob knob (numberedStrip (2, 4, 4), 2, false);
    knob.setValue (0.5, juce::dontSendNotification);
    EXPECT_EQ (knob.getTextFromValue (0.5), "");

    knob.setTextValueSuffix (" dB");
    EXPECT_EQ (knob.getTextFromValue (0.5), " dB");
}

//==============================================================================
struct ThumbCase { double value; int y; };
const ThumbCase thumbCases[] = {
    { 0.25, 120 }, { 0.0, 160 }, { 1.0, 0 }, { 0.5, 80 }, { 0.999, 0 },
};

TEST (ImgVerticalSlider, MovesItsThumbOverTheTravelLeftBelowIt)
{
    ImgVerticalSlider slider;
    slider.setSize (30, 200);
    slider.setThumbImage (solid (30, 40, frameColour (7)));
    EXPECT_EQ (slider.getTravel(), 160);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 160);

    for (const auto& c : thumbCases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (slider.getThumbY(), c.y) << c.value;
        EXPECT_EQ (frameShownAt (slider, 10, c.y), 7) << c.value;
        EXPECT_EQ (frameShownAt (slider, 10, c.y + 39), 7) << c.value;

        if (c.y > 0)
        {
            EXPECT_EQ (frameShownAt (slider, 10, c.y - 1), -1) << c.value;
        }
    }
}

TEST (ImgVerticalSlider, DrawsItsBackgroundUnderTheThumbAndIgnoresEmptyImages)
{
    ImgVerticalSlider slider;
    slider.setSize (30, 100);
    slider.setThumbImage ({});
    EXPECT_EQ (slider.getTravel(), 0);

    slider.setBackgroundImage (solid (20, 100, frameColour (3)));
    slider.setThumbImage (solid (30, 20, frameColour (9)));
    slider.setBackgroundImage ({});
    slider.setValue (1.0, juce::dontSendNotification);

    EXPECT_EQ (frameShownAt (slider, 5, 50), 3);
    EXPECT_EQ (frameShownAt (slider, 5, 10), 9);
    EXPECT_EQ (frameShownAt (slider, 25, 50), -1);
}

TEST (ImgVerticalSlider, DrawsAnOpaqueShadowThatFollowsTheThumb)
{
    ImgVerticalSlider slider;
    slider.setSize (40, 100);
    slider.setThumbImage (solid (20, 20, frameColour (5)));
    slider.setThumbShadow (juce::DropShadow (juce::Colour (0x40102030), 3, { 6, 4 }));

    EXPECT_TRUE (slider.hasShadow());
    EXPECT_EQ (slider.getThumbShadow().colour.getARGB(), 0xFF102030u);

    for (const double value : { 0.0, 1.0 })
    {
        slider.setValue (value, juce::dontSendNotification);
        const auto y = slider.getThumbY();
        const auto otherY = 80 - y;
        const auto snapshot = slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f);

        // Right of the thumb, inside the shadow's offset: the shadow, in its colour; where the
        // thumb is not, none.
        const auto shadow = snapshot.getPixelAt (23, y + 12);
        EXPECT_GT (shadow.getAlpha(), 100) << value;
        EXPECT_NEAR (shadow.getRed(), 0x10, 2) << value;
        EXPECT_NEAR (shadow.getBlue(), 0x30, 2) << value;
        EXPECT_EQ (snapshot.getPixelAt (23, otherY + 12).getAlpha(), 0) << value;
    }
}

TEST (ImgVerticalSlider, AThumbTallerThanTheSliderStillDrags)
{
    ImgVerticalSlider slider;
    slider.setSize (20, 30);
    slider.setThumbImage (solid (20, 50, frameColour (1)));

    EXPECT_EQ (slider.getTravel(), -20);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 1);

    const juce::Point<float> start (10.0f, 15.0f);
    slider.mouseDown (pointer (slider, start, start, false));
    slider.mouseDrag (pointer (slider, start + juce::Point<float> (0.0f, -5.0f), start, true));
    slider.mouseUp (pointer (slider, start + juce::Point<float> (0.0f, -5.0f), start, true));
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
}

TEST (ImgVerticalSlider, DoubleClickReturnsToTheDefaultAndReportsIt)
{
    ImgVerticalSlider slider;
    slider.setSize (30, 100);
    CountingListener listener;
    slider.addListener (&listener);

    slider.mouseDoubleClick (pointer (slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_EQ (listener.changes, 0);

    slider.setDoubleClickReturnValue (true, 0.3);
    slider.setValue (0.9, juce::dontSendNotification);
    slider.mouseDoubleClick (pointer (slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.3);
    EXPECT_EQ (listener.changes, 1);

    slider.removeListener (&listener);
}
} // namespace
