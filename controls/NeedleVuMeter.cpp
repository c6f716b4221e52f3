/*
 * Maps a level to a frame number in setLevel and asks for a repaint, in which paint draws that
 * frame over the background.
 */
#include "NeedleVuMeter.h"

#include "FilmStrip.h"

NeedleVuMeter::NeedleVuMeter (const juce::Image& background, const juce::Image& strip, int frames)
    : backgroundImage (background),
      needleStrip (strip),
      numFrames (FilmStrip::usableFrameCount (frames)),
      frameWidth (strip.getWidth()),
      frameHeight (strip.isValid() ? strip.getHeight() / numFrames : 0)
{
}

void NeedleVuMeter::setLevel (float level)
{
    // With 64 frames, level 0.5 gives 63 x 0.5 = 31.5, so frame 31.
    currentFrame = FilmStrip::truncateToInt ((float) (numFrames - 1) * level);
    repaint();
}

void NeedleVuMeter::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    FilmStrip::drawFrame (g, needleStrip, FilmStrip::frameArea (frameWidth, frameHeight, currentFrame, numFrames));
}
