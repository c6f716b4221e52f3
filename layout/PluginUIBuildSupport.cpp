/*
 * Finds the images, fonts and texts a layout names and applies the set-up that several kinds of
 * control share. The PluginUI loaders ask findInResourceFolder() first, and an empty juce::File
 * from it sends them on to the LayoutBuild functions, which read the embedded assets through
 * findAsset(). Once the folder holds a file of that name there is no way back: if it can't be read
 * or decoded, the embedded asset is not tried. The other methods apply a filled ParameterSpec to a
 * control the caller has already made.
 */
#include "PluginUIBuildSupport.h"

#include "controls/ZelDropShadower.h"
#include "resources/EmbeddedAssets.h"

#include <algorithm>
#include <limits>

namespace LayoutBuild
{
namespace
{
const char* findAsset (const juce::String& fileName, int& size)
{
    // Zeroed first because the size alone decides success: an asset of zero length counts as
    // missing, like an unknown name.
    size = 0;
    const auto* data = EmbeddedAssets::findResource (LayoutSyntax::resourceKey (fileName).toRawUTF8(), size);
    return size > 0 ? data : nullptr;
}
} // namespace

float toFloat (double value) noexcept
{
    // A layout value of 1e300 comes back as about 3.4e38; values within float's range are only
    // rounded.
    constexpr auto limit = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-limit, limit, value);
}

int labelFontHeight (int controlHeight) noexcept
{
    // A control 20 high gets 16; anything up to 12, negative heights included, gets the minimum of
    // 8.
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

    // Set after the typeface is chosen, since assigning the font replaces its height too; the
    // default font gets the requested height as well.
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
    // Without a zero byte std::find() returns the end, so the whole block counts; the four bytes
    // "AB\0C" give a length of 2.
    const auto length = (size_t) (std::find (bytes, bytes + size, '\0') - bytes);

    // A String made from broken UTF-8 can step past its end; such a file holds no text.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) std::min (length, (size_t) std::numeric_limits<int>::max())))
        return {};

    return juce::String::fromUTF8 (bytes, (int) length);
}
} // namespace LayoutBuild

//==============================================================================
// The files a layout names: the resource folder first, then the embedded assets.
void PluginUI::setResourceFolder (const juce::File& folder)
{
    resourceFolder = folder;
    // The cache is keyed by path only, so setting the same folder again is the way to have changed
    // font files read anew.
    resourceFolderTypefaces.clear();
}

juce::File PluginUI::findInResourceFolder (const juce::String& fileName) const
{
    if (resourceFolder == juce::File() || fileName.isEmpty())
        return {};

    // The layout text decides the name; an absolute path or ".." must not reach beyond the folder.
    const auto file = resourceFolder.getChildFile (fileName);
    // Subfolders are fine: "img/a.png" passes, while "../a.png" resolves outside and gives the
    // empty file. A folder with a matching name fails existsAsFile().
    return file.isAChildOf (resourceFolder) && file.existsAsFile() ? file : juce::File();
}

juce::Image PluginUI::loadImage (const juce::String& fileName) const
{
    if (const auto file = findInResourceFolder (fileName); file != juce::File())
        return juce::ImageCache::getFromFile (file); // cached by path and time: decoded once

    return LayoutBuild::loadImage (fileName);
}

juce::Font PluginUI::loadFont (const juce::String& fileName, float height) const
{
    const auto file = findInResourceFolder (fileName);

    if (file == juce::File())
        return LayoutBuild::loadFont (fileName, height);

    // A reference into the map, so the assignment below fills the cache. A path that failed to
    // load keeps a null entry and is tried again on the next call.
    auto& typeface = resourceFolderTypefaces[file.getFullPathName()];

    if (typeface == nullptr)
    {
        juce::MemoryBlock data;

        if (file.loadFileAsData (data) && data.getSize() > 0)
            typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    auto font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    return font;
}

juce::String PluginUI::loadText (const juce::String& fileName) const
{
    const auto file = findInResourceFolder (fileName);

    if (file == juce::File())
        return LayoutBuild::loadText (fileName);

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());
    return LayoutBuild::textUpToZero (bytes, data.getSize());
}

juce::Image PluginUI::loadRequiredImage (const ParameterSpec& desc, const char* attribute)
{
    const auto fileName = desc.text (attribute);
    auto image = loadImage (fileName);

    if (! image.isValid())
        skipParameter (desc.id, "missing image \"" + fileName + "\"");

    return image;
}

//==============================================================================
// What controls of several families set up alike.
void PluginUI::addCaption (juce::Component& page, juce::Component& control, const ParameterSpec& desc, bool above)
{
    auto* caption = labels.add (std::make_unique<juce::Label> (juce::String(), desc.label));
    caption->setComponentID ("label_for_" + desc.id);
    caption->setColour (juce::Label::textColourId, desc.labelColour);
    caption->setFont (juce::Font (desc.labelSize));
    page.addAndMakeVisible (caption);
    // The framework's flag means "left of the control", hence the negation. The label then places
    // itself and follows the control when that moves.
    caption->attachToComponent (&control, ! above);
}

void PluginUI::addShadow (juce::Component& control, const ParameterSpec& desc, const juce::Path& outline)
{
    if (desc.shadow.isEmpty())
        return;

    const auto& f = desc.shadowFields;
    shadows.add (std::make_unique<ZelDropShadower> (&control, f.colour,
                                                    juce::jlimit (-LayoutBuild::maxShadowRadius, LayoutBuild::maxShadowRadius, f.radius),
                                                    juce::Point<int> (LayoutBuild::coordinate (f.offset.x), LayoutBuild::coordinate (f.offset.y)),
                                                    outline));
}

void PluginUI::setUpSlider (juce::Slider& slider, const ParameterSpec& desc, int dragDistance)
{
    slider.setDoubleClickReturnValue (true, desc.defaultValue);
    // The range must come before the value: a slider starts with 0 to 10 and clips to it, so a
    // default of 50 would end up as 10. No listener is added here, unlike in setUpLatch().
    slider.setRange (desc.min, desc.max, desc.step);
    slider.setValue (desc.defaultValue, juce::dontSendNotification);
    slider.setMouseDragSensitivity (dragDistance);
}

void PluginUI::setUpLatch (juce::Button& button, const ParameterSpec& desc)
{
    button.addListener (this);
    // Any default above zero means on: 0.5 and 1 switch it on, 0 and -1 leave it off. No click is
    // sent, so building reports no user action.
    button.setToggleState (desc.defaultValue > 0, juce::dontSendNotification);
}
