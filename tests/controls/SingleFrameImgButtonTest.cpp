/*
 * Checks that a SingleFrameImgButton stretches its image over its bounds, applies its opacity, and
 * reports clicks but not drags. The drawing tests render the button to an image and read single
 * pixels; the mouse tests count calls of onClick. The hit tests ask the parent which component
 * lies at a point, with a second component placed under the button to be found instead.
 */
#include "controls/SingleFrameImgButton.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
/** 4 x 2 pixels: red on the left half, blue on the right. */
juce::Image halfAndHalf()
{
    juce::Image image (juce::Image::ARGB, 4, 2, true);
    image.clear ({ 0, 0, 2, 2 }, juce::Colours::red);
    image.clear ({ 2, 0, 2, 2 }, juce::Colours::blue);
    return image;
}

struct ImageButtonFixture : public ::testing::Test
{
    ImageButtonFixture()
    {
        parent.setSize (200, 200);
        // A component starts out invisible, and getComponentAt finds nothing in an invisible
        // parent.
        parent.setVisible (true);
        parent.addAndMakeVisible (below);
        below.setBounds (0, 0, 100, 100);
        parent.addAndMakeVisible (button);
        button.setBounds (10, 10, 40, 80);
        button.onClick = [this] { ++clicks; };
    }

    juce::Component parent;
    juce::Component below;
    SingleFrameImgButton button { halfAndHalf(), 1.0f };
    int clicks = 0;
};
} // namespace

TEST_F (ImageButtonFixture, StretchesTheImageOverTheWholeComponent)
{
    const auto image = button.createComponentSnapshot (button.getLocalBounds(), false);

    // A 2:1 picture on a 1:2 component: with the aspect kept the corners would stay empty.
    for (auto [x, y] : { std::pair { 3, 3 }, { 3, 76 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colours::red) << x << ", " << y;

    // Each image pixel covers 10 x 40 here, so the colours meet at x 20. Points 3 pixels from the
    // edges stay clear of any blending at that seam.
    for (auto [x, y] : { std::pair { 36, 3 }, { 36, 76 } })
        EXPECT_EQ (image.getPixelAt (x, y), juce::Colours::blue) << x << ", " << y;
}

TEST_F (ImageButtonFixture, DrawsAtItsOpacity)
{
    SingleFrameImgButton faint (halfAndHalf(), 0.5f);
    faint.setSize (40, 80);

    const auto image = faint.createComponentSnapshot (faint.getLocalBounds(), false);

    // The snapshot starts out transparent, so the alpha is the opacity itself: 0.5 * 255 is about
    // 128.
    EXPECT_NEAR (image.getPixelAt (3, 40).getAlpha(), 128, 2);
}

TEST_F (ImageButtonFixture, AnEmptyImageDrawsNothing)
{
    SingleFrameImgButton empty ({}, 1.0f);
    empty.setSize (40, 80);

    const auto image = empty.createComponentSnapshot (empty.getLocalBounds(), false);

    EXPECT_EQ (image.getPixelAt (20, 40).getAlpha(), 0);
}

TEST_F (ImageButtonFixture, AnyMouseButtonClicksButADragDoesNot)
{
    SyntheticMouse::click (button);
    SyntheticMouse::click (button, false, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 2);

    SyntheticMouse::click (button, true);
    EXPECT_EQ (clicks, 2);
}

TEST_F (ImageButtonFixture, AStillPressClicksHoweverLongItIsHeldAndAMoveDoesNot)
{
    for (const auto& c : SyntheticMouse::pressCases)
    {
        // Reset for each case, so the count below belongs to one press.
        clicks = 0;
        SyntheticMouse::press (button, c);
        EXPECT_EQ (clicks, c.isClick ? 1 : 0) << c.name;
    }
}

TEST_F (ImageButtonFixture, AnInertPictureLetsClicksThroughToWhatLiesBelow)
{
    // Inside both components: the button spans 10 to 50 by 10 to 90, the one below 0 to 100 both
    // ways. The button was added later and so lies on top.
    const juce::Point<int> onTheButton (30, 50);
    EXPECT_EQ (parent.getComponentAt (onTheButton), &button);

    button.setInterceptsMouseClicks (false, false);

    EXPECT_EQ (parent.getComponentAt (onTheButton), &below);
}

TEST_F (ImageButtonFixture, ShowsThePointingHand)
{
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}
