#include "ZelRealisticLED.h"

ZelRealisticLED::ZelRealisticLED() = default;

//==============================================================================
void ZelRealisticLED::setBrightness (double value)
{
    brightness = (value >= 0.4) ? (float) std::min (value, 1.0) : 0.4f;
    repaint();
}

juce::Colour ZelRealisticLED::getLitColour() const noexcept
{
    return ledColour.withBrightness (brightness);
}

int ZelRealisticLED::getGlowRadius() const noexcept
{
    // The blur's cost grows with the radius cubed, and its area is not bounded by the clip:
    // a lamp wider than any real one glows as one of 512 pixels.
    return std::min (maxGlowRadius, (int) ((float) getWidth() * 0.25f * brightness));
}

//==============================================================================
void ZelRealisticLED::resized()
{
    const auto w = (float) getWidth();

    bodyPath.clear();
    bodyPath.addEllipse (0.2f * w, 0.2f * w, 0.6f * w, 0.6f * w);

    highlightPath = bodyPath;
    highlightPath.applyTransform (juce::AffineTransform::scale (0.4f).translated (0.25f * w, 0.25f * w));
}

void ZelRealisticLED::paint (juce::Graphics& g)
{
    const auto lit = getLitColour();

    // A lamp under ten pixels wide has no glow to blur.
    if (const auto glow = getGlowRadius(); glow > 0)
        juce::DropShadow (lit, glow, {}).drawForPath (g, bodyPath);

    g.setColour (lit);
    g.fillPath (bodyPath);

    juce::DropShadow (lit.brighter (0.75f), 1, {}).drawForPath (g, highlightPath);

    g.setColour (lit.darker (0.9f));
    g.strokePath (bodyPath, juce::PathStrokeType (2.0f));
}
