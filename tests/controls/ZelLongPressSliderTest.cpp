/*
 * Checks a slider that calls onLongPress when a press is held for a second without moving. The
 * press starts the wait; a movement of a whole pixel or a release ends it early, and without a
 * callback it never starts. The callback arrives through the message loop, so the tests have to
 * pump messages to see it.
 */
#include "controls/ZelLongPressSlider.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
//==============================================================================
struct HoldCase
{
    const char* what;
    juce::Point<float> movedBy;
    bool fires;
};
// Movement below one pixel is tolerated, since a resting finger is seldom perfectly still.
const HoldCase holdCases[] = {
    { "held still (arrives as a drag without movement)", { 0.0f, 0.0f }, true },
    { "jitter below a pixel", { 0.4f, -0.3f }, true },
    { "one pixel sideways", { 1.0f, 0.0f }, false },
    { "one pixel up", { 0.0f, -1.0f }, false },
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
        slider.mouseDown (SyntheticMouse::event (slider, at, at, false));
        EXPECT_TRUE (slider.isLongPressPending()) << c.what;

        slider.mouseDrag (SyntheticMouse::event (slider, at + c.movedBy, at, true));
        // The move must cancel the wait immediately, not just when the time is up.
        EXPECT_EQ (slider.isLongPressPending(), c.fires) << c.what;

        if (c.fires)
        {
            EXPECT_TRUE (pumpUntil ([&calls] { return calls > 0; })) << c.what;
        }
        else
        {
            // Slightly longer than the hold time, so a wait that was not cancelled would fire and
            // be counted.
            pumpMessages (1100);
        }

        // Exactly one call: the wait does not start again while the press goes on.
        EXPECT_EQ (calls, c.fires ? 1 : 0) << c.what;
        EXPECT_FALSE (slider.isLongPressPending()) << c.what;

        slider.mouseUp (SyntheticMouse::event (slider, at + c.movedBy, at, true));
    }
}

TEST (ZelLongPressSlider, AReleaseOrAMissingCallbackStartsNoLongPress)
{
    ZelLongPressSlider slider;
    slider.setSize (100, 20);
    slider.setRange (0.0, 1.0);
    const juce::Point<float> at (50.0f, 10.0f);

    slider.mouseDown (SyntheticMouse::event (slider, at, at, false));
    // No callback is set yet, so there is nothing to wait for.
    EXPECT_FALSE (slider.isLongPressPending());
    slider.mouseUp (SyntheticMouse::event (slider, at, at, false));

    int calls = 0;
    slider.onLongPress = [&calls] { ++calls; };
    slider.mouseDown (SyntheticMouse::event (slider, at, at, false));
    slider.mouseUp (SyntheticMouse::event (slider, at, at, false));
    EXPECT_FALSE (slider.isLongPressPending());

    // Outlasts the hold time to catch a callback that comes after the release.
    pumpMessages (1100);
    EXPECT_EQ (calls, 0);
}
} // namespace
