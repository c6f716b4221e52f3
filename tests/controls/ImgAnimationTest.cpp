/*
 * Checks which frame of a film strip is shown for a position, by the reported number and by the
 * colour of drawn pixels. The strips give each frame its own colour, so one pixel is enough to
 * name the frame.
 */
#include "controls/ImgAnimation.h"
#include "FilmStripImages.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <limits>

using namespace FilmStripImages;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();

//==============================================================================
struct AnimationCase
{
    int frames;
    float position;
    int frame;
};
const AnimationCase animationCases[] = {
    { 10, 0.5f, 4 },
    { 10, 1.2f, 9 },
    { 10, -0.3f, 0 },
    { 10, 1.0f, 9 },
    { 10, 0.0f, 0 },
    { 10, notANumber, 0 },
    { 10, std::numeric_limits<float>::infinity(), 9 },
    { 1, 0.9f, 0 },
    { 0, 0.9f, 0 },
};

TEST (ImgAnimation, ShowsTheFrameOfThePositionWithinTheStrip)
{
    for (const auto& c : animationCases)
    {
        // A count of 0 still gets a strip of one frame.
        ImgAnimation animation (numberedStrip (std::max (1, c.frames), 12, 8), c.frames);
        animation.setSize (20, 20);
        animation.setPosition (c.position);

        EXPECT_EQ (animation.getCurrentFrame(), c.frame) << c.frames << " frames at " << c.position;
        EXPECT_EQ (frameShownAt (animation, 2, 2), c.frame) << c.frames << " frames at " << c.position;
        // Frames are 12 by 8 at the top-left, so these two points lie outside.
        EXPECT_EQ (frameShownAt (animation, 15, 2), -1);
        EXPECT_EQ (frameShownAt (animation, 2, 10), -1);
    }
}

TEST (ImgAnimation, IsABlackRectangleWithoutAStrip)
{
    ImgAnimation animation ({}, 4);
    animation.setSize (10, 10);
    animation.setPosition (0.5f);
    EXPECT_EQ (pixelOf (animation, 5, 5), juce::Colours::black);
    EXPECT_EQ (pixelOf (animation, 9, 9), juce::Colours::black);
}
} // namespace
