#pragma once

#include "LayoutSyntax.h"
#include "PluginUI.h"

/** What the layout builder's steps share: the limits it keeps numbers in, the embedded asset
    loaders and one parameter's common attributes.
*/
namespace LayoutBuild
{
// Far beyond any screen, yet small enough that the framework's own rectangle arithmetic
// (right = x + width and the like) can't overflow.
constexpr int maxCoordinate = 1 << 20;

// A blur wider than this only burns memory: the shadow image grows with the square of it.
constexpr int maxShadowRadius = 1024;

// More segments than a meter could ever have pixels; each one costs a colour entry.
constexpr int maxMeterSegments = 1024;

// More frames than any strip has pixel rows: each would be empty. The controls draw a count
// below one as a single frame.
constexpr int maxFilmStripFrames = maxCoordinate;

inline int frameCount (int frames) noexcept
{
    return juce::jlimit (0, maxFilmStripFrames, frames);
}

inline int coordinate (int value) noexcept
{
    return juce::jlimit (-maxCoordinate, maxCoordinate, value);
}

inline int coordinateAttribute (const juce::XmlElement& e, juce::StringRef name)
{
    return coordinate (LayoutSyntax::integerAttribute (e, name));
}

/** Doubles beyond float's range have no float value at all; the layout may hold any number. */
float toFloat (double value) noexcept;

/** The font height of a label or box text of this control height. */
int labelFontHeight (int controlHeight) noexcept;

/** The embedded image with this file name, or an invalid image. */
juce::Image loadImage (const juce::String& fileName);

/** A font of the embedded font file with this name (the default font when there is none),
        of the given height.
    */
juce::Font loadFont (const juce::String& fileName, float height);

/** The embedded text file with this name up to its first zero byte, or an empty text. */
juce::String loadText (const juce::String& fileName);

/** The UTF-8 text in these bytes up to the first zero byte; empty when it is not valid UTF-8. */
juce::String textUpToZero (const char* bytes, size_t size);
}

//==============================================================================
struct PluginUI::ParameterSpec
{
    const juce::XmlElement& parameter;
    const juce::XmlElement* config = nullptr;

    juce::String id, label, type;
    juce::Colour labelColour;
    float labelSize = 15.0f;
    int x = 0, y = 0, width = 0, height = 0;
    double min = 0, max = 0, step = 0, defaultValue = 0;

    juce::String shadow;
    LayoutSyntax::ShadowFields shadowFields;

    juce::Rectangle<int> bounds() const { return { x, y, width, height }; }

    // Attributes of the configuration element, with their defaults when it has none.
    juce::String text (juce::StringRef name, const juce::String& fallback = {}) const
    {
        return config != nullptr ? LayoutSyntax::textAttribute (*config, name, fallback) : fallback;
    }

    int integer (juce::StringRef name, int fallback = 0) const
    {
        return config != nullptr ? LayoutSyntax::integerAttribute (*config, name, fallback) : fallback;
    }

    double real (juce::StringRef name, double fallback = 0.0) const
    {
        return config != nullptr ? LayoutSyntax::realAttribute (*config, name, fallback) : fallback;
    }

    bool boolean (juce::StringRef name, bool fallback) const
    {
        return config != nullptr ? LayoutSyntax::booleanAttribute (*config, name, fallback) : fallback;
    }

    juce::Colour colour (juce::StringRef name, juce::Colour fallback = {}) const
    {
        return config != nullptr ? LayoutSyntax::colourAttribute (*config, name, fallback) : fallback;
    }

    bool has (juce::StringRef name) const
    {
        return text (name).isNotEmpty();
    }
};

//==============================================================================
template <typename ControlType>
ControlType& PluginUI::addControl (juce::OwnedArray<ControlType>& list, std::unique_ptr<ControlType> control,
                                   juce::Component& page, const ParameterSpec& desc, bool withName)
{
    auto& c = *list.add (std::move (control));
    page.addAndMakeVisible (c);
    c.setComponentID (desc.id);

    if (withName)
        c.setName (desc.label);

    c.setBounds (desc.bounds());
    return c;
}
