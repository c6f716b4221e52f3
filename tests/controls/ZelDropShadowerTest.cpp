/*
 * Checks a component that paints a soft shadow for another one and lives beside it in the same
 * parent. Building it does the work: it takes its bounds from the control, the radius and the
 * offset, and slots itself in directly behind the control. The tests therefore place the control
 * in its parent first, then build the shadower, and read back bounds, child order, hit testing and
 * the alpha of a snapshot.
 */
#include "controls/ZelDropShadower.h"

#include <gtest/gtest.h>

namespace
{
struct ShadowFixture : public ::testing::Test
{
    ShadowFixture()
    {
        parent.setSize (300, 200);
        parent.setVisible (true);
        parent.addAndMakeVisible (below);
        below.setBounds (0, 0, 300, 200);
        parent.addAndMakeVisible (control);
        // Added after the control, so it starts out in front of it; the order test relies on that.
        parent.addAndMakeVisible (later);
        later.setBounds (250, 150, 20, 20);
        control.setBounds (50, 40, 100, 30);
    }

    juce::Component parent;
    juce::Component below;
    juce::Component control;
    juce::Component later;
};

// Takes a point in the parent's coordinates and shifts it into the snapshot. Only the shadower is
// rendered, so shadow lying underneath the control can be read too.
int alphaAt (ZelDropShadower& shadower, juce::Point<int> inParent)
{
    const auto image = shadower.createComponentSnapshot (shadower.getLocalBounds(), false);
    return image.getPixelAt (inParent.x - shadower.getX(), inParent.y - shadower.getY()).getAlpha();
}
} // namespace

TEST_F (ShadowFixture, CoversTheControlWidenedByTheRadiusAndShiftedByTheOffset)
{
    struct BoundsCase
    {
        int radius;
        juce::Point<int> offset;
        juce::Rectangle<int> expected;
    };

    // First row: (50, 40, 100, 30) widened by 10 on each side is (40, 30, 120, 50), and the offset
    // moves it to (42, 32). In the last row the width would be 100 - 120, which is held at 0.
    const BoundsCase cases[] = {
        { 10, { 2, 2 }, { 42, 32, 120, 50 } },
        { 0, { 0, 0 }, { 50, 40, 100, 30 } },
        { 4, { -3, 5 }, { 43, 41, 108, 38 } },
        // A radius below minus half the control's size leaves nothing to cover.
        { -60, { 0, 0 }, { 110, 100, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        ZelDropShadower shadower (&control, juce::Colours::black, c.radius, c.offset, {});
        EXPECT_EQ (shadower.getBounds(), c.expected) << "radius " << c.radius;
    }
}

TEST_F (ShadowFixture, LiesDirectlyBehindItsControl)
{
    ZelDropShadower shadower (&control, juce::Colours::black, 10, { 2, 2 }, {});

    EXPECT_TRUE (shadower.isVisible());
    ASSERT_EQ (shadower.getParentComponent(), &parent);
    // The control has moved to the front, past the sibling added after it, with the shadow just
    // below; that sibling drops to index 1.
    EXPECT_EQ (parent.getIndexOfChildComponent (&control), parent.getNumChildComponents() - 1);
    EXPECT_EQ (parent.getIndexOfChildComponent (&shadower), parent.getIndexOfChildComponent (&control) - 1);
    EXPECT_EQ (parent.getIndexOfChildComponent (&later), 1);
}

TEST_F (ShadowFixture, TracesTheControlsOutlineWhereTheControlLies)
{
    juce::Path ellipse;
    ellipse.addEllipse (0.0f, 0.0f, 100.0f, 30.0f);

    ZelDropShadower rectangular (&control, juce::Colours::black, 10, { 2, 3 }, {});
    ZelDropShadower shaped (&control, juce::Colours::black, 10, { 2, 3 }, ellipse);

    // The shadower starts at (50 - 10 + 2, 40 - 10 + 3) = (42, 33), so the control's corner is at
    // (8, 7) inside it. An empty path stands for the control's full rectangle.
    EXPECT_EQ (rectangular.getShadowPath().getBounds(), juce::Rectangle<float> (8.0f, 7.0f, 100.0f, 30.0f));
    EXPECT_EQ (shaped.getShadowPath().getBounds(), juce::Rectangle<float> (8.0f, 7.0f, 100.0f, 30.0f));
    // This corner point is inside the rectangle but outside the ellipse.
    EXPECT_FALSE (shaped.getShadowPath().contains (8.5f, 7.5f));
}

TEST_F (ShadowFixture, FallsOnTheSideOfTheOffset)
{
    ZelDropShadower shadower (&control, juce::Colour (0xFF000000), 4, { 6, 6 }, {});

    // The control covers (50, 40) to (150, 70); its shadow core lies 6 pixels further on.
    EXPECT_GT (alphaAt (shadower, { 62, 60 }), 240);
    // These two points are past the control's edge yet 3 pixels inside the core, which spans (56,
    // 46) to (156, 76); the next two are 3 pixels outside it.
    EXPECT_GT (alphaAt (shadower, { 153, 55 }), 100);
    EXPECT_GT (alphaAt (shadower, { 100, 73 }), 100);
    EXPECT_LT (alphaAt (shadower, { 53, 55 }), 60);
    EXPECT_LT (alphaAt (shadower, { 100, 43 }), 60);
}

TEST_F (ShadowFixture, AZeroRadiusCastsAHardEdgedShadow)
{
    ZelDropShadower shadower (&control, juce::Colours::black, 0, { 3, 3 }, {});
    ASSERT_EQ (shadower.getBounds(), juce::Rectangle<int> (53, 43, 100, 30));

    // The first and last pixel of the bounds: a blur would fade the corners most.
    EXPECT_GE (alphaAt (shadower, { 53, 43 }), 250);
    EXPECT_GE (alphaAt (shadower, { 152, 72 }), 250);
}

TEST_F (ShadowFixture, AHiddenControlCastsNoShadow)
{
    ZelDropShadower shadower (&control, juce::Colours::black, 10, { 2, 2 }, {});
    // Proves that there was a shadow to lose, so the check below cannot pass on a blank image.
    ASSERT_GT (alphaAt (shadower, { 100, 55 }), 0);

    control.setVisible (false);

    const auto image = shadower.createComponentSnapshot (shadower.getLocalBounds(), false);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F (ShadowFixture, TakesTheClicksOnItsMargin)
{
    const juce::Point<int> inTheMargin (45, 35);
    // The point is outside the control but within the shadower's bounds of (42, 32, 120, 50).
    ASSERT_EQ (parent.getComponentAt (inTheMargin), &below);

    ZelDropShadower shadower (&control, juce::Colours::black, 10, { 2, 2 }, {});

    EXPECT_EQ (parent.getComponentAt (inTheMargin), &shadower);
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (100, 55)), &control);
}

TEST_F (ShadowFixture, OutlivesItsControlSafely)
{
    auto doomed = std::make_unique<juce::Component>();
    parent.addAndMakeVisible (*doomed);
    doomed->setBounds (10, 10, 20, 20);

    ZelDropShadower shadower (doomed.get(), juce::Colours::black, 5, { 1, 1 }, {});
    // The control goes first, so painting afterwards must not reach for it.
    doomed.reset();

    const auto image = shadower.createComponentSnapshot (shadower.getLocalBounds(), false);
    // The middle of the shadower, where a living control would cast its full shadow.
    EXPECT_EQ (image.getPixelAt (15, 15).getAlpha(), 0);
}
