#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Film strips whose frames can be told apart by the colour of any of their pixels: frame i
    is filled with red i, green 0x40 and blue 0x80, fully opaque.
*/
namespace FilmStripImages
{
inline juce::Colour frameColour (int frame)
{
    return juce::Colour ((juce::uint8) frame, (juce::uint8) 0x40, (juce::uint8) 0x80);
}

inline juce::Image numberedStrip (int frames, int frameWidth, int frameHeight)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frames * frameHeight, true);

    for (int i = 0; i < frames; ++i)
        strip.clear ({ 0, i * frameHeight, frameWidth, frameHeight }, frameColour (i));

    return strip;
}

inline juce::Image solid (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** The frame whose colour a pixel shows, or -1 when it shows no frame. */
inline int frameShownBy (juce::Colour pixel)
{
    if (pixel.getAlpha() != 255 || pixel.getGreen() != 0x40 || pixel.getBlue() != 0x80)
        return -1;

    return pixel.getRed();
}

/** The frame a component shows at one pixel, rendered on its own at scale 1. */
inline int frameShownAt (juce::Component& c, int x, int y)
{
    return frameShownBy (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).getPixelAt (x, y));
}
} // namespace FilmStripImages
