/*
 * Checks a pill-shaped slider: where its thumb sits, how its track colour follows from the thumb
 * colour, and how mobile style sorts a drag into vertical or horizontal. The gesture tests feed
 * synthetic mouse events straight into the handlers in the order down, drag, up, since the
 * decision is made during the drags and cleared by the release. The last test makes sure that this
 * sorting leaves the long press working.
 */
#include "controls/ZelCustomSlider.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
//==============================================================================
struct ThumbPositionCase
{
    double value;
    float x;
};
// The thumb is the height less 2 on either side, 30 - 4 = 26, and travels from 2 to 200 - 26 - 2 =
// 172. A value of 0.25 therefore gives 2 + 0.25 * 170 = 44.5.
const ThumbPositionCase thumbPositionCases[] = {
    { 0.0, 2.0f },
    { 1.0, 172.0f },
    { 0.5, 87.0f },
    { 0.25, 44.5f },
};

TEST (ZelCustomSlider, PlacesItsSquareThumbAlongThePill)
{
    ZelCustomSlider slider (200, 30, false);
    slider.setRange (0.0, 1.0);
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (0, 0, 200, 30));
    EXPECT_EQ (slider.getThumbWidth(), 26);

    for (const auto& c : thumbPositionCases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (slider.getThumbX(), c.x) << c.value;

        // Half the thumb's width past its left edge, so the probe hits the thumb at each value.
        const auto thumbMiddle = (int) c.x + 13;
        EXPECT_EQ (pixelOf (slider, thumbMiddle, 15), juce::Colour (0xFFA0A0A0)) << c.value;
    }

    slider.setValue (0.0, juce::dontSendNotification);
    // At 0 the thumb ends at x = 28, so the middle of the pill shows bare track.
    EXPECT_EQ (pixelOf (slider, 100, 15), juce::Colour (0xFF282828));
}

struct TrackColourCase
{
    juce::uint32 thumb, track;
};
// Each colour channel is divided by 4 and rounded down while alpha is kept: 0xFF gives 0x3F, 0x03
// gives 0 and 0x07 gives 1.
const TrackColourCase trackColourCases[] = {
    { 0xFFA0A0A0, 0xFF282828 },
    { 0x80FF0307, 0x803F0001 },
    { 0xFF000000, 0xFF000000 },
};

TEST (ZelCustomSlider, DerivesItsTrackFromTheThumbColour)
{
    ZelCustomSlider slider (100, 20, false);

    for (const auto& c : trackColourCases)
    {
        slider.setThumbColour (juce::Colour (c.thumb));
        EXPECT_EQ (slider.getTrackColour().getARGB(), c.track) << std::hex << c.thumb;
    }
}

//==============================================================================
struct GestureCase
{
    const char* what;
    bool mobileStyle;
    // Both are offsets from the press, not from each other.
    juce::Point<float> firstMove, secondMove;
    int gesture;
    bool valueChanges;
};

// A direction is decided once a movement reaches 3 pixels, with vertical tested first, and later
// movement cannot change it: after 3 sideways, 40 down still counts as horizontal. Until then the
// value stays put as well. Desktop style decides nothing and lets the value follow at once.
const GestureCase gestureCases[] = {
    { "mobile: 3 down first, then sideways", true, { 0.0f, 3.0f }, { 60.0f, 3.0f }, ZelCustomSlider::vertical, false },
    { "mobile: 3 up first, then sideways", true, { 1.0f, -3.0f }, { 60.0f, -3.0f }, ZelCustomSlider::vertical, false },
    { "mobile: 3 sideways first, then down too", true, { 3.0f, 0.0f }, { 60.0f, 40.0f }, ZelCustomSlider::horizontal, true },
    { "mobile: 3 both ways: vertical wins", true, { 3.0f, 3.0f }, { 60.0f, 3.0f }, ZelCustomSlider::vertical, false },
    { "mobile: 2 and 2 decide nothing yet", true, { 2.0f, 2.0f }, { 2.0f, 2.0f }, ZelCustomSlider::undecided, false },
    { "desktop: 3 down first, then sideways", false, { 0.0f, 3.0f }, { 60.0f, 3.0f }, ZelCustomSlider::undecided, true },
};

TEST (ZelCustomSlider, MobileStyleDecidesAGestureByItsFirstMovementVerticalFirst)
{
    for (const auto& c : gestureCases)
    {
        juce::Component parent;
        ZelCustomSlider slider (200, 30, c.mobileStyle);
        parent.addAndMakeVisible (slider);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.2, juce::dontSendNotification);
        // 200 pixels of drag cover the whole range, so 60 pixels add 0.3 and take the value from
        // 0.2 to 0.5.
        slider.setMouseDragSensitivity (200);

        const juce::Point<float> start (40.0f, 15.0f);
        slider.mouseDown (SyntheticMouse::event (slider, start, start, false));
        slider.mouseDrag (SyntheticMouse::event (slider, start + c.firstMove, start, true));
        slider.mouseDrag (SyntheticMouse::event (slider, start + c.secondMove, start, true));

        EXPECT_EQ (slider.getGestureState(), c.gesture) << c.what;
        // The flag keeps an enclosing JUCE viewport from scrolling along, so it may be set only
        // while the slider itself uses the drag.
        EXPECT_EQ (slider.getViewportIgnoreDragFlag(), c.gesture == ZelCustomSlider::horizontal) << c.what;

        if (c.valueChanges)
        {
            EXPECT_NEAR (slider.getValue(), 0.2 + c.secondMove.x / 200.0, 1.0e-9) << c.what;
        }
        else
        {
            EXPECT_DOUBLE_EQ (slider.getValue(), 0.2) << c.what;
        }

        // The release must clear both the decision and the flag, or the next gesture would start
        // already decided.
        slider.mouseUp (SyntheticMouse::event (slider, start + c.secondMove, start, true));
        EXPECT_EQ (slider.getGestureState(), ZelCustomSlider::undecided) << c.what;
        EXPECT_FALSE (slider.getViewportIgnoreDragFlag()) << c.what;
    }
}

TEST (ZelCustomSlider, AHeldPressInMobileStyleStillFiresTheLongPress)
{
    ZelCustomSlider slider (200, 30, true);
    slider.setRange (0.0, 1.0);
    int calls = 0;
    slider.onLongPress = [&calls] { ++calls; };

    const juce::Point<float> start (40.0f, 15.0f);
    slider.mouseDown (SyntheticMouse::event (slider, start, start, false));
    // A held press can arrive as a drag without movement, which must not cancel the wait.
    slider.mouseDrag (SyntheticMouse::event (slider, start, start, true));
    EXPECT_TRUE (pumpUntil ([&calls] { return calls > 0; }));

    slider.mouseDown (SyntheticMouse::event (slider, start, start, false));
    // One pixel is too little to decide a direction but already enough to call off the long press.
    slider.mouseDrag (SyntheticMouse::event (slider, start + juce::Point<float> (0.0f, 1.0f), start, true));
    EXPECT_FALSE (slider.isLongPressPending());
    slider.mouseUp (SyntheticMouse::event (slider, start, start, true));
}
} // namespace
