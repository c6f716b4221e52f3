#include "PluginUIBuildSupport.h"

#include "resources/EmbeddedAssets.h"

#include <algorithm>
#include <limits>

namespace LayoutBuild
{
namespace
{
const char* findAsset (const juce::String& fileName, int& size)
{
    size = 0;
    const auto* data = EmbeddedAssets::findResource (LayoutSyntax::resourceKey (fileName).toRawUTF8(), size);
    return size > 0 ? data : nullptr;
}
} // namespace

float toFloat (double value) noexcept
{
    constexpr auto limit = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-limit, limit, value);
}

int labelFontHeight (int controlHeight) noexcept
{
    return std::max (8, controlHeight - 4);
}

juce::Image loadImage (const juce::String& fileName)
{
    int size = 0;

    if (const auto* data = findAsset (fileName, size))
        return juce::ImageCache::getFromMemory (data, size); // cached by data address: decoded once

    return {};
}

juce::Font loadFont (const juce::String& fileName, float height)
{
    int size = 0;
    juce::Font font;

    if (const auto* data = findAsset (fileName, size))
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
            font = juce::Font (typeface);

    font.setHeight (height);
    return font;
}

juce::String loadText (const juce::String& fileName)
{
    int size = 0;

    if (const auto* data = findAsset (fileName, size))
        return textUpToZero (data, (size_t) size);

    return {};
}

juce::String textUpToZero (const char* bytes, size_t size)
{
    const auto length = (size_t) (std::find (bytes, bytes + size, '\0') - bytes);

    // A String made from broken UTF-8 can step past its end; such a file holds no text.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::min (length, (size_t) std::numeric_limits<int>::max())))
        return {};

    return juce::String::fromUTF8 (bytes, (int) length);
}
} // namespace LayoutBuild
