/*
 * Drives a two-position switch through synthetic mouse events and state setters, then checks its
 * toggle state, block position, painted pixels and click count. The Rocker fixture gives it an 80
 * x 20 body, so the block rests at x = 0 when off and x = 40 when on. A click starts a slide that
 * advances while messages are pumped, so tests pass through runSlide before they look at the
 * resting place. A state set from code moves a resting block at once and leaves the click count
 * alone.
 */
#include "controls/ZelRockerSwitch.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
struct Rocker : ::testing::Test
{
    Rocker()
    {
        rocker.setSize (80, 20);
        rocker.setVisible (true);
        rocker.setColours (juce::Colours::black, juce::Colours::white, juce::Colours::red);
        rocker.onClick = [this] { ++clicks; };
    }

    // Sends a press and a release at the same spot in the left half. The press goes through a
    // juce::Component reference because juce::Button declares its mouseDown protected, while the
    // base class has it public.
    void click (juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        static_cast<juce::Component&> (rocker).mouseDown (makeMouseUp (rocker, { 20.0f, 10.0f }, buttons));
        rocker.mouseUp (makeMouseUp (rocker, { 20.0f, 10.0f }, buttons));
    }

    /** Pumps the message loop until the slide is over and returns every block position seen. */
    std::vector<float> runSlide()
    {
        std::vector<float> seen { rocker.getBlockX() };

        // The cap on passes makes a slide that never ends fail an expectation instead of hanging
        // the run. Equal neighbours are skipped, and a position that came and went within one pump
        // is missed, so callers must not count the entries.
        for (int i = 0; i < 2000 && rocker.isSliding(); ++i)
        {
            pumpMessages (5);

            if (rocker.getBlockX() != seen.back())
                seen.push_back (rocker.getBlockX());
        }

        return seen;
    }

    ZelRockerSwitch rocker { "MTC" };
    int clicks = 0;
};
} // namespace

TEST_F (Rocker, FreshSwitchIsOffWithTheBlockOverTheOnCaption)
{
    EXPECT_FALSE (rocker.getToggleState());
    EXPECT_EQ (rocker.getBlockX(), 0.0f);
    EXPECT_EQ (pixelOf (rocker, 20, 10), juce::Colours::white);
    EXPECT_EQ (pixelOf (rocker, 60, 3), juce::Colours::black);
}

TEST_F (Rocker, ClickTogglesAndSlidesTheBlockInFiveSteps)
{
    click();
    EXPECT_TRUE (rocker.getToggleState());
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (rocker.isSliding());

    const auto seen = runSlide();
    // One step is 40 * 2 / 9, about 8.89 pixels. Four steps reach 35.56 and the fifth would reach
    // 44.44, so the last one is cut to 40.
    const float step = 40.0f * 2.0f / 9.0f;

    ASSERT_FALSE (rocker.isSliding());
    EXPECT_EQ (seen.front(), 0.0f) << "the slide starts where the block was";
    EXPECT_EQ (seen.back(), 40.0f) << "at rest an on switch covers the off caption";

    for (size_t i = 1; i < seen.size(); ++i)
    {
        EXPECT_GT (seen[i], seen[i - 1]);
        const auto steps = seen[i] / step;
        // The end position is excused because 40 / 8.89 is 4.5, not a whole number of steps. Every
        // other position must be a multiple, such as 26.67 for three steps.
        EXPECT_TRUE (seen[i] == 40.0f || std::abs (steps - std::round (steps)) < 1.0e-4f) << seen[i];
    }

    EXPECT_EQ (pixelOf (rocker, 60, 10), juce::Colours::white);
    EXPECT_EQ (pixelOf (rocker, 20, 3), juce::Colours::black);

    click();
    EXPECT_FALSE (rocker.getToggleState());
    EXPECT_EQ (rocker.getBlockX(), 40.0f) << "the way back starts over the off caption";
    EXPECT_EQ (runSlide().back(), 0.0f);
    EXPECT_EQ (clicks, 2);
}

TEST_F (Rocker, RightClickNeverToggles)
{
    click (juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (rocker.getToggleState());
    EXPECT_FALSE (rocker.isSliding());
    EXPECT_EQ (clicks, 0);
}

TEST_F (Rocker, ProgrammaticChangeJumpsWithoutReporting)
{
    rocker.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (rocker.getBlockX(), 40.0f);
    EXPECT_FALSE (rocker.isSliding());

    rocker.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (rocker.getBlockX(), 0.0f);
    EXPECT_EQ (clicks, 0);
}

TEST_F (Rocker, ProgrammaticChangeDuringTheSlideLeavesItsTarget)
{
    click();
    // The click has already aimed the block at 40. Setting the state to off in mid-slide neither
    // stops the block nor turns it round.
    rocker.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (runSlide().back(), 40.0f);
}

TEST_F (Rocker, PushedValueAfterAClickStillMovesTheBlock)
{
    for (auto buttons : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        rocker.setToggleState (false, juce::dontSendNotification);
        click (buttons);
        runSlide();
        // The right click must also release the button's down state, even though it does not
        // toggle. The value pushed next is the opposite of what the click left: off after the left
        // button, on after the right one.
        EXPECT_NE (rocker.getState(), juce::Button::buttonDown);

        rocker.setToggleState (! rocker.getToggleState(), juce::dontSendNotification);
        EXPECT_EQ (rocker.getBlockX(), rocker.getToggleState() ? 40.0f : 0.0f);
    }
}

TEST_F (Rocker, DisabledSwitchIsDrawnAtHalfOpacity)
{
    rocker.setEnabled (false);
    const auto block = pixelOf (rocker, 20, 10);
    const auto body = pixelOf (rocker, 60, 3);

    // Half of 255 is 127.5, hence the tolerance. Red stays at 255, so the fading is in the alpha
    // and not a darker colour.
    EXPECT_NEAR (block.getAlpha(), 128, 2);
    EXPECT_EQ (block.getRed(), 255);
    EXPECT_NEAR (body.getAlpha(), 128, 2);
}

TEST_F (Rocker, NarrowBodyLeavesTheRestTransparentButClickable)
{
    rocker.setSize (160, 20);
    EXPECT_EQ (pixelOf (rocker, 120, 10).getAlpha(), 0);

    // A release on the transparent part is enough to toggle, without a press before it. With full
    // size on, the body then spans 160 pixels and the block rests at half of that, 80.
    rocker.mouseUp (makeMouseUp (rocker, { 120.0f, 10.0f }));
    EXPECT_TRUE (rocker.getToggleState());

    rocker.setFullSize (true);
    runSlide();
    EXPECT_EQ (rocker.getBlockX(), 80.0f);
    EXPECT_EQ (pixelOf (rocker, 120, 10), juce::Colours::white);
    EXPECT_EQ (pixelOf (rocker, 40, 3), juce::Colours::black);
}

TEST_F (Rocker, CaptionsUseTheSwitchColourNotTheTextColour)
{
    rocker.setSize (80, 30);
    rocker.setToggleState (true, juce::dontSendNotification);
    const auto image = rocker.createComponentSnapshot (rocker.getLocalBounds());

    int captionPixels = 0;

    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 38; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Blends of the black body and the white caption are grey, with equal red and green.
            // Any use of the red text colour would make the two differ.
            EXPECT_EQ (c.getRed(), c.getGreen()) << "no trace of the red text colour at " << x << "," << y;
            captionPixels += c.getRed() > 128 ? 1 : 0;
        }

    EXPECT_GT (captionPixels, 10) << "the on caption is visible in the left half";
}

TEST_F (Rocker, StyleSetsTheCorners)
{
    // Styles above 2 keep the radius of 2, and zero or negative styles give square corners. The
    // radius is reported unclipped: 15 is more than half of the 20 pixel height.
    const std::pair<int, float> cases[] = { { 1, 7.0f }, { 2, 15.0f }, { 5, 15.0f }, { 0, 0.0f }, { -1, 0.0f } };

    for (auto [style, radius] : cases)
    {
        rocker.setStyle (style);
        EXPECT_EQ (rocker.getCornerRadius(), radius) << "style " << style;
    }

    rocker.setStyle (2);
    EXPECT_EQ (pixelOf (rocker, 0, 0).getAlpha(), 0) << "rounded corner";
}

TEST_F (Rocker, ShadowPathIsTheEightyPixelBody)
{
    rocker.setSize (200, 24);
    rocker.setFullSize (true);
    rocker.setStyle (1);
    EXPECT_EQ (rocker.getShadowPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 80.0f, 24.0f));
}
