/*
 * Turns each pushed position into a frame index straight away and leaves paint to copy that frame
 * from the strip.
 */
#include "ImgAnimation.h"

#include "FilmStrip.h"

ImgAnimation::ImgAnimation (const juce::Image& strip, int frames)
    : filmStrip (strip),
      numFrames (FilmStrip::usableFrameCount (frames)),
      frameWidth (strip.getWidth()),
      frameHeight (strip.getHeight() / numFrames)
{
}

void ImgAnimation::setPosition (float newPosition)
{
    position = newPosition;
    // Truncation keeps the last frame for positions from 1 up: with 5 frames, 0.9 gives 3.6 and so
    // frame 3.
    currentFrame = juce::jlimit (0, numFrames - 1, FilmStrip::truncateToInt ((float) (numFrames - 1) * newPosition));

    // A single frame never changes, so there is nothing to redraw.
    if (numFrames >= 2)
        repaint();
}

void ImgAnimation::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid())
    {
        g.fillAll (juce::Colours::black);
        return;
    }

    FilmStrip::drawFrame (g, filmStrip, FilmStrip::frameArea (frameWidth, frameHeight, currentFrame, numFrames));
}
