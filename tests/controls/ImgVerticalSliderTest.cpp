/*
 * Checks an image slider whose thumb moves over the height it does not itself fill. Solid images
 * in frame colours let a single pixel tell thumb, background and empty area apart. The tests cover
 * the thumb's position, the shadow, empty images, a thumb larger than the slider, and the return
 * to a default value.
 */
#include "controls/ImgVerticalSlider.h"
#include "FilmStripImages.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

using namespace FilmStripImages;

namespace
{
struct CountingListener : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    int changes = 0;
};

//==============================================================================
struct ThumbCase
{
    double value;
    int y;
};
// With a height of 200 and a thumb of 40 the travel is 160, and y is (1 - value) * 160, truncated:
// 0.25 gives 120 and 0.999 gives 0.16, so 0.
const ThumbCase thumbCases[] = {
    { 0.25, 120 },
    { 0.0, 160 },
    { 1.0, 0 },
    { 0.5, 80 },
    { 0.999, 0 },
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
        // The first and last rows of the thumb must show it and the row above must not, which pins
        // its place to the pixel.
        EXPECT_EQ (frameShownAt (slider, 10, c.y), 7) << c.value;
        EXPECT_EQ (frameShownAt (slider, 10, c.y + 39), 7) << c.value;

        if (c.y > 0)
        {
            EXPECT_EQ (frameShownAt (slider, 10, c.y - 1), -1) << c.value;
        }
    }
}

// Empty images are passed before and after real ones: the first leaves the travel at 0, and the
// second must not remove the background already set.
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
    // The alpha 0x40 passed in is replaced by 0xFF, while the colour itself is kept.
    EXPECT_EQ (slider.getThumbShadow().colour.getARGB(), 0xFF102030u);

    for (const double value : { 0.0, 1.0 })
    {
        slider.setValue (value, juce::dontSendNotification);
        const auto y = slider.getThumbY();
        // The travel is 100 - 20 = 80, so this is the thumb's place at the opposite end.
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

// The travel is negative here (30 - 50), so the drag sensitivity is held at 1. Five pixels up then
// exceed the whole range, and the value stops at 1.0.
TEST (ImgVerticalSlider, AThumbTallerThanTheSliderStillDrags)
{
    ImgVerticalSlider slider;
    slider.setSize (20, 30);
    slider.setThumbImage (solid (20, 50, frameColour (1)));

    EXPECT_EQ (slider.getTravel(), -20);
    EXPECT_EQ (slider.getMouseDragSensitivity(), 1);

    const juce::Point<float> start (10.0f, 15.0f);
    slider.mouseDown (SyntheticMouse::event (slider, start, start, false));
    slider.mouseDrag (SyntheticMouse::event (slider, start + juce::Point<float> (0.0f, -5.0f), start, true));
    slider.mouseUp (SyntheticMouse::event (slider, start + juce::Point<float> (0.0f, -5.0f), start, true));
    EXPECT_DOUBLE_EQ (slider.getValue(), 1.0);
}

// Without a default a double click changes nothing. The 0.9 is set silently, so the single change
// counted comes from the double click.
TEST (ImgVerticalSlider, DoubleClickReturnsToTheDefaultAndReportsIt)
{
    ImgVerticalSlider slider;
    slider.setSize (30, 100);
    CountingListener listener;
    slider.addListener (&listener);

    slider.mouseDoubleClick (SyntheticMouse::event (slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_EQ (listener.changes, 0);

    slider.setDoubleClickReturnValue (true, 0.3);
    slider.setValue (0.9, juce::dontSendNotification);
    slider.mouseDoubleClick (SyntheticMouse::event (slider, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.3);
    EXPECT_EQ (listener.changes, 1);

    slider.removeListener (&listener);
}
} // namespace
