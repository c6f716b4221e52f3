/*
 * Checks how a film-strip knob turns its value into a frame, draws it, follows the mouse and gives
 * its text. Frames are recognised by the colour of a pixel in a snapshot, so the computed frame
 * and the drawn one are tested separately. Values are set without notification, and mouse events
 * are passed straight to the handlers.
 */
#include "controls/ImgRotaryKnob.h"
#include "FilmStripImages.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

using namespace FilmStripImages;

namespace
{
//==============================================================================
struct KnobFrameCase
{
    int frames;
    double value;
    bool reversed;
    int shown;
};
// The frame is the value times the last index, truncated; reversed, one minus the value is used.
// With 10 frames, 0.99 * 9 = 8.91 gives 8, and 0.5 reversed gives 4.5 and so 4.
const KnobFrameCase knobFrameCases[] = {
    { 64, 0.5, false, 31 }, // 31.5 truncated
    { 64, 0.0, false, 0 },
    { 64, 1.0, false, 63 },
    { 64, 0.0, true, 63 },
    { 64, 1.0, true, 0 },
    { 10, 0.5, true, 4 },
    { 10, 0.99, false, 8 },
    { 0, 0.7, false, 0 }, // no frame count: the whole strip is the one frame
    { 1, 1.0, true, 0 },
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

// Faint means an opacity of 0.2: 255 * 0.2 = 51, with a tolerance of 2 for rounding.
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

    // The knob itself is enabled again, so only the parent can cause the faint drawing here.
    knob.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_NEAR (knob.createComponentSnapshot ({ 0, 0, 6, 6 }, true, 1.0f).getPixelAt (2, 2).getAlpha(), 51, 2);
}

// The drag adds 32 pixels right and 32 up, 64 of 128, so the value moves by 0.5: up from 0.25 or,
// reversed, down from 0.75. Either way the picture goes from frame 15 (15.75 truncated) to 47
// (47.25 truncated).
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
        knob.mouseDown (SyntheticMouse::event (knob, start, start, false));
        knob.mouseDrag (SyntheticMouse::event (knob, start + juce::Point<float> (32.0f, -32.0f), start, true));
        knob.mouseUp (SyntheticMouse::event (knob, start + juce::Point<float> (32.0f, -32.0f), start, true));

        EXPECT_NEAR (knob.getValue(), reversed ? 0.25 : 0.75, 1.0e-9) << "reversed " << reversed;
        EXPECT_EQ (before, 15);
        EXPECT_EQ (knob.frameForValue(), 47) << "reversed " << reversed;
    }
}

// The number itself is left out, so without a suffix the text is empty.
TEST (ImgRotaryKnob, ShowsOnlyTheSuffixAsItsText)
{
    ImgRotaryKnob knob (numberedStrip (2, 4, 4), 2, false);
    knob.setValue (0.5, juce::dontSendNotification);
    EXPECT_EQ (knob.getTextFromValue (0.5), "");

    knob.setTextValueSuffix (" dB");
    EXPECT_EQ (knob.getTextFromValue (0.5), " dB");
}
} // namespace
