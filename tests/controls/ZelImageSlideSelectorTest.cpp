/*
 * Checks a strip of equally wide frames that scrolls sideways and comes to rest on a whole frame.
 * A frame can be changed by a swipe, by a click on an edge arrow or from code, and only the swipe
 * is expected to report through onFrameChanged. The frame index changes at once while the view
 * glides after it, so the tests check the index directly and then pump messages until the snap has
 * ended before they look at position or pixels.
 */
#include "controls/ZelImageSlideSelector.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
constexpr int frameW = 40, frameH = 30, numFrames = 5;
const juce::Colour arrowColour { 0xFFFF00FF };

// Red rises and green falls with the index, so the frames differ from each other; both stay within
// a byte up to index 6.
juce::Colour frameColour (int index)
{
    return juce::Colour ((juce::uint8) (40 * index), (juce::uint8) (200 - 30 * index), (juce::uint8) 90);
}

/** A strip of plain frames, each in its own colour, so the frame on show can be read off a pixel. */
juce::Image makeStrip (int frames)
{
    juce::Image strip (juce::Image::ARGB, frameW * frames, frameH, true);
    juce::Graphics g (strip);

    for (int i = 0; i < frames; ++i)
    {
        g.setColour (frameColour (i));
        g.fillRect (i * frameW, 0, frameW, frameH);
    }

    return strip;
}

struct SlideSelector : ::testing::Test
{
    SlideSelector()
    {
        selector.onFrameChanged = [this] (int index) { reported.push_back (index); };
    }

    ~SlideSelector() override
    {
        // Lets a running snap finish while the selector and the callback's targets still exist.
        pumpUntil ([this] { return ! selector.isSnapping(); });
    }

    // Down time and event time are the same, so a long hold shows only in the last argument, the
    // flag that JUCE also sets for a drag.
    juce::MouseEvent at (float x, float moveBy = 0.0f, bool heldLong = false, int clicks = 1)
    {
        const juce::Point<float> down { x, 15.0f };
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), down + juce::Point<float> (moveBy, 0.0f),
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &selector, &selector, now, down, now, clicks, heldLong || moveBy != 0.0f };
    }

    // The click count travels with the release alone. Mind the argument order: here the count
    // comes before the hold, in the event helper it comes after.
    void clickAt (float x, int clicks = 1, bool heldLong = false)
    {
        selector.mouseDown (at (x));
        selector.mouseUp (at (x, 0.0f, heldLong, clicks));
    }

    // Position alone is not enough, as a moving view may just be passing the frame.
    bool settlesOn (int frame)
    {
        return pumpUntil ([this, frame] { return ! selector.isSnapping() && selector.getViewPositionX() == frame * frameW; });
    }

    juce::Colour shown() { return pixelOf (selector, frameW / 2, frameH / 2); }

    ZelImageSlideSelector selector { makeStrip (numFrames), numFrames };
    std::vector<int> reported;
};

//==============================================================================
TEST_F (SlideSelector, ShowsOneFrameOfTheStrip)
{
    EXPECT_EQ (selector.getWidth(), frameW);
    EXPECT_EQ (selector.getHeight(), frameH);
    EXPECT_EQ (shown(), frameColour (0));
}

TEST_F (SlideSelector, ASwipeSnapsToTheNearestFrameAndReportsIt)
{
    selector.mouseDown (at (30.0f));
    selector.mouseDrag (at (30.0f, -64.0f));
    // The synthetic drag does not scroll the view here, so the test puts it where the finger would
    // have. 64 / 40 = 1.6 rounds to frame 2.
    selector.setViewPosition (64, 0); // 1.6 frames, where the finger lets go
    selector.mouseUp (at (30.0f, -64.0f));

    // The report comes with the release, before the view has settled, and the check after settling
    // shows that it is not repeated.
    EXPECT_EQ (reported, std::vector<int> { 2 });
    ASSERT_TRUE (settlesOn (2));
    EXPECT_EQ (shown(), frameColour (2));
    EXPECT_EQ (reported, std::vector<int> { 2 });
}

TEST_F (SlideSelector, ArrowsStepWithoutReportingAndADoubleClickJumpsToTheEnd)
{
    selector.setArrowColour (arrowColour);

    clickAt (frameW - 5.0f);
    EXPECT_EQ (selector.getFrameIndex(), 1);
    ASSERT_TRUE (settlesOn (1));

    // From frame 1 a single step would give 2, so landing on 4 shows that the count was honoured.
    clickAt (frameW - 5.0f, 2);
    EXPECT_EQ (selector.getFrameIndex(), numFrames - 1);
    ASSERT_TRUE (settlesOn (numFrames - 1));
    EXPECT_EQ (shown(), frameColour (numFrames - 1));

    clickAt (5.0f, 2);
    EXPECT_EQ (selector.getFrameIndex(), 0);
    ASSERT_TRUE (settlesOn (0));
    EXPECT_TRUE (reported.empty());
}

TEST_F (SlideSelector, AHeldPressOnAnArrowIsStillAClick)
{
    // The press is flagged as dragged although it never moved; a selector going by that flag alone
    // would take it for a swipe.
    clickAt (frameW - 5.0f, 1, true);
    EXPECT_EQ (selector.getFrameIndex(), 1);
    ASSERT_TRUE (settlesOn (1));
}

TEST_F (SlideSelector, AtTheFirstFrameOnlyTheRightArrowShowsAndTheLeftEdgeIsAPlainClick)
{
    selector.setArrowColour (arrowColour);
    EXPECT_EQ (pixelOf (selector, 10, frameH / 2), frameColour (0));
    EXPECT_EQ (pixelOf (selector, frameW - 10, frameH / 2), arrowColour);

    std::vector<int> clicks;
    selector.onClick = [&clicks] (int index) { clicks.push_back (index); };
    // With no arrow on this side the click goes to onClick, which receives the current index.
    clickAt (5.0f);
    EXPECT_EQ (clicks, std::vector<int> { 0 });
    EXPECT_EQ (selector.getFrameIndex(), 0);

    selector.setFrameIndex (numFrames - 1);
    ASSERT_TRUE (settlesOn (numFrames - 1));
    EXPECT_EQ (pixelOf (selector, 10, frameH / 2), arrowColour);
    EXPECT_EQ (pixelOf (selector, frameW - 10, frameH / 2), frameColour (numFrames - 1));
}

TEST_F (SlideSelector, APressStopsTheSnapWhereItIsAndReleasingSnapsAgain)
{
    selector.setFrameIndex (4);
    // Waits until the snap is really under way, so that the press has something to stop.
    ASSERT_TRUE (pumpUntil ([this] { return selector.getViewPositionX() > 0; }));

    selector.mouseDown (at (20.0f));
    const auto stoppedAt = selector.getViewPositionX();
    pumpMessages (100);
    // A snap still running would move on during these 100 ms.
    EXPECT_EQ (selector.getViewPositionX(), stoppedAt);
    EXPECT_LT (stoppedAt, 4 * frameW);

    selector.mouseUp (at (20.0f));
    ASSERT_TRUE (pumpUntil ([this] { return ! selector.isSnapping(); }));
    // Where the press caught the view depends on timing, so only a whole-frame position is
    // required, not a particular frame. Releasing without a swipe reports nothing.
    EXPECT_EQ (selector.getViewPositionX() % frameW, 0);
    EXPECT_TRUE (reported.empty());
}

TEST_F (SlideSelector, PushedFramesStayInsideTheStrip)
{
    selector.setFrameIndex (99);
    EXPECT_EQ (selector.getFrameIndex(), numFrames - 1);
    // The target is known at once, without waiting for the view to get there.
    EXPECT_EQ (selector.getTargetX(), (numFrames - 1) * frameW);
    selector.setFrameIndex (-3);
    EXPECT_EQ (selector.getFrameIndex(), 0);
    EXPECT_TRUE (reported.empty());
}

struct DegenerateCase
{
    int frames, imageFrames, expectedFrames;
};
// Frame counts below 1 become 1, whatever the image holds; a null image keeps the count asked for.
const DegenerateCase degenerateCases[] = { { 0, 3, 1 }, { -4, 3, 1 }, { 1, 1, 1 }, { 3, 0, 3 } };

TEST (SlideSelectorEdges, MissingImagesAndZeroFramesStillMakeASelector)
{
    for (const auto& c : degenerateCases)
    {
        ZelImageSlideSelector selector (c.imageFrames > 0 ? makeStrip (c.imageFrames) : juce::Image(), c.frames);
        selector.setBounds (0, 0, frameW, frameH);
        EXPECT_EQ (selector.getNumFrames(), c.expectedFrames) << c.frames;

        // Two frames along is past the end for the one-frame rows; the index must stay below the
        // count all the same.
        selector.setViewPosition (frameW * 2, 0);
        selector.setFrameIndex (5);
        EXPECT_LT (selector.getFrameIndex(), selector.getNumFrames());
        pumpUntil ([&selector] { return ! selector.isSnapping(); });
    }
}
} // namespace
