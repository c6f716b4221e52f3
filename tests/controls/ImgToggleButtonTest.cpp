/*
 * Checks the image button in its two modes: a latch, which changes state on each release, and a
 * momentary button, which only shows its press. Synthetic mouse events go straight to the
 * handlers, and the result is read from the displayed frame, from pixels of a snapshot and from
 * the callbacks. The modes differ in whom they tell: a latch reaches button listeners and onClick,
 * a momentary button onClick alone.
 */
#include "controls/ImgToggleButton.h"
#include "FilmStripImages.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

using namespace FilmStripImages;

namespace
{
// The press position stays at (5, 5) whatever the current position is, so a release elsewhere
// looks like one that began inside the button.
juce::MouseEvent pointer (juce::Component& c, juce::Point<float> at, bool dragged,
                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> pressedAt (5.0f, 5.0f);
    return SyntheticMouse::event (c, at, pressedAt, dragged, mods);
}

// Counts calls made through the listener interface, apart from those through onClick. The tests
// declare it after the button, so it is destroyed first and has to be removed before the test
// ends.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

//==============================================================================
struct SequenceCase
{
    const char* what;
    int frames;
    bool latch, reversed;
    int shown[5]; // at rest, pressed, released, pressed again, released again
};

// A latch shows the first frame when off, the last when on and the second while pressed. With only
// two frames there is no pressed picture, so the press keeps the current one. Reversing mirrors
// the index: with 4 frames, 0, 1, 3 become 3, 2, 0. A momentary button uses two frames whatever
// its count.
const SequenceCase sequenceCases[] = {
    { "3-frame latch", 3, true, false, { 0, 1, 2, 1, 0 } },
    { "2-frame latch", 2, true, false, { 0, 0, 1, 1, 0 } },
    { "4-frame latch, reversed", 4, true, true, { 3, 2, 0, 2, 3 } },
    { "momentary", 2, false, false, { 0, 1, 0, 1, 0 } },
    { "momentary, reversed", 2, false, true, { 1, 0, 1, 0, 1 } },
    { "momentary, 5 frames", 5, false, false, { 0, 1, 0, 1, 0 } },
    { "latch without frames", 0, true, false, { 0, 0, 0, 0, 0 } },
};

TEST (ImgToggleButton, StepsThroughItsFramesOnPressAndRelease)
{
    for (const auto& c : sequenceCases)
    {
        // Momentary cases get a strip of two frames even when the count says 5, and a latch
        // without a count gets a single one.
        const auto stripFrames = c.latch ? std::max (1, c.frames) : 2;
        ImgToggleButton button (numberedStrip (stripFrames, 8, 4), c.frames, c.latch, c.reversed);
        // The constructor gives the button the size of one frame.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 8, 4)) << c.what;

        // Stretched over the component: every pixel shows the frame.
        button.setSize (30, 30);

        int step = 0;
        // Each call checks one entry of the expected sequence and moves on to the next, so the
        // calls below must stay in the order of the table and number five.
        const auto expectShown = [&] (const char* when) {
            EXPECT_EQ (button.getDisplayedFrame(), c.shown[step]) << c.what << ", " << when;
            EXPECT_EQ (frameShownAt (button, 2, 2), c.shown[step]) << c.what << ", " << when;
            EXPECT_EQ (frameShownAt (button, 27, 27), c.shown[step]) << c.what << ", " << when;

            // Drawing must not disturb the look.
            EXPECT_EQ (button.getDisplayedFrame(), c.shown[step]) << c.what << ", " << when << ", redrawn";
            ++step;
        };

        const juce::Point<float> centre (15.0f, 15.0f);
        expectShown ("at rest");
        button.mouseDown (pointer (button, centre, false));
        expectShown ("pressed");
        button.mouseUp (pointer (button, centre, false));
        expectShown ("released");
        button.mouseDown (pointer (button, centre, false));
        expectShown ("pressed again");
        button.mouseUp (pointer (button, centre, false));
        expectShown ("released again");
    }
}

TEST (ImgToggleButton, ALatchTellsListenersAndOnClickItsNewState)
{
    ImgToggleButton button (numberedStrip (3, 8, 8), 3, true, false);
    ClickCounter listener;
    button.addListener (&listener);
    juce::Array<bool> states;
    // The state is read inside the callback, so the test also proves that it has already changed
    // when onClick runs.
    button.onClick = [&] { states.add (button.getToggleState()); };

    SyntheticMouse::click (button);
    SyntheticMouse::click (button);

    EXPECT_EQ (listener.clicks, 2);
    EXPECT_EQ (states, (juce::Array<bool> { true, false }));
    button.removeListener (&listener);
}

TEST (ImgToggleButton, AMomentaryButtonCallsOnClickAloneOnEachRelease)
{
    ImgToggleButton button (numberedStrip (2, 8, 8), 2, false, false);
    ClickCounter listener;
    button.addListener (&listener);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    SyntheticMouse::click (button);
    SyntheticMouse::click (button);

    EXPECT_EQ (clicks, 2);
    // Listeners hear nothing in this mode, and the toggle state stays off throughout.
    EXPECT_EQ (listener.clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    button.removeListener (&listener);
}

TEST (ImgToggleButton, AReleaseCountsWhereverAndHoweverLongThePress)
{
    for (const bool latch : { true, false })
    {
        ImgToggleButton button (numberedStrip (3, 10, 10), 3, latch, false);
        int clicks = 0, releases = 0;
        button.onClick = [&clicks] { ++clicks; };
        button.onRelease = [&releases] (const juce::MouseEvent&) { ++releases; };

        // A press held past the framework's drag time, released far outside the button.
        button.mouseDown (pointer (button, { 5.0f, 5.0f }, false));
        // Called through juce::Component, where mouseDrag is public; juce::Button declares its own
        // as protected.
        static_cast<juce::Component&> (button).mouseDrag (pointer (button, { 5.0f, 5.0f }, true));
        button.mouseUp (pointer (button, { 300.0f, -40.0f }, true));

        EXPECT_EQ (clicks, 1) << "latch " << latch;
        EXPECT_EQ (releases, 1) << "latch " << latch;
        // One release turns a latch on and leaves a momentary button off, so the expected state
        // equals the mode.
        EXPECT_EQ (button.getToggleState(), latch);
        EXPECT_FALSE (button.isBeingPressed());
    }
}

// A right press neither changes the picture nor counts as being pressed, and the whole click
// reports once through onRightClick, with onRelease left out as well.
TEST (ImgToggleButton, ARightClickNeitherTogglesNorClicks)
{
    for (const bool latch : { true, false })
    {
        ImgToggleButton button (numberedStrip (3, 10, 10), 3, latch, false);
        int clicks = 0, rightClicks = 0, releases = 0;
        button.onClick = [&clicks] { ++clicks; };
        button.onRightClick = [&rightClicks] (const juce::MouseEvent&) { ++rightClicks; };
        button.onRelease = [&releases] (const juce::MouseEvent&) { ++releases; };

        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        button.mouseDown (pointer (button, { 5.0f, 5.0f }, false, right));
        EXPECT_EQ (button.getDisplayedFrame(), 0);
        EXPECT_FALSE (button.isBeingPressed());
        button.mouseUp (pointer (button, { 5.0f, 5.0f }, false, right));

        EXPECT_EQ (rightClicks, 1);
        EXPECT_EQ (clicks, 0);
        EXPECT_EQ (releases, 0);
        EXPECT_FALSE (button.getToggleState());
    }
}

// No mouse is involved and no notification sent, yet the next drawing must follow the state: frame
// 2 is on and frame 0 off.
TEST (ImgToggleButton, ALatchShowsAStateSetFromOutside)
{
    ImgToggleButton button (numberedStrip (3, 10, 10), 3, true, false);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (frameShownAt (button, 5, 5), 2);

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (frameShownAt (button, 5, 5), 0);
}
} // namespace
