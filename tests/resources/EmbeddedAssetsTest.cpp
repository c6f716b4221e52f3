/*
 * Looks up files built into the program by name and checks the pointer and byte count that come
 * back. The bytes are compared with the same files on disk, read from the folder in
 * TICKLANE_RESOURCES_DIR, so that folder must be readable when the tests run. Other tests feed the
 * lookup names it must refuse, pin down the hash of a name, and decode the returned bytes as
 * images, a typeface, XML and text.
 */
#include "resources/EmbeddedAssets.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The result of the load is not passed on: a file that cannot be read gives an empty block, which
// the caller's size check turns into a failure.
juce::MemoryBlock readResourceFile (const char* fileName)
{
    juce::MemoryBlock bytes;
    juce::File (TICKLANE_RESOURCES_DIR).getChildFile (fileName).loadFileAsData (bytes);
    return bytes;
}

struct AssetCase
{
    const char* fileName;
    const char* resourceName;
};
const AssetCase assetCases[] = {
    { "MainUI.xml", "MainUI_xml" },
    { "help.htm", "help_htm" },
    { "LCD7segment.ttf", "LCD7segment_ttf" },
    { "logo_Zel_680x219.png", "logo_Zel_680x219_png" },
    { "icon_1024.png", "icon_1024_png" },
};
} // namespace

TEST (EmbeddedAssets, EveryResourceNameYieldsTheBytesOfItsFile)
{
    for (const auto& c : assetCases)
    {
        const auto file = readResourceFile (c.fileName);
        ASSERT_GT (file.getSize(), 0u) << c.fileName;

        // No file has this size, so a lookup that finds data but leaves size unset still fails the
        // comparison below.
        int size = -1;
        const auto* data = EmbeddedAssets::findResource (c.resourceName, size);

        ASSERT_NE (data, nullptr) << c.resourceName;
        ASSERT_EQ (size, (int) file.getSize()) << c.resourceName;
        EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0) << c.resourceName;
        // The terminator lies one past the counted bytes, so size must not include it.
        EXPECT_EQ (data[size], 0) << c.resourceName << " is not zero-terminated";
    }
}

TEST (EmbeddedAssets, NamesThatAreNoResourceYieldNothing)
{
    // "NBinUI_xml" has the same hash as "MainUI_xml" ('N' * 31 + 'B' == 'M' * 31 + 'a').
    ASSERT_EQ (EmbeddedAssets::hashResourceName ("NBinUI_xml"), EmbeddedAssets::hashResourceName ("MainUI_xml"));

    // The first entries fail on null, emptiness, punctuation, case or length. The last has the
    // right hash (78 * 31 + 66 = 77 * 31 + 97 = 2484), so comparing the name itself has to reject
    // it.
    const char* misses[] = { nullptr, "", "MainUI.xml", "mainui_xml", "MainUI_xm", "MainUI_xml_", "help-htm",
                             "NBinUI_xml" };

    for (const auto* name : misses)
    {
        // A non-zero start shows that a miss writes 0 instead of leaving the caller's value alone.
        int size = 12345;
        EXPECT_EQ (EmbeddedAssets::findResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0) << (name != nullptr ? name : "(null)");
    }
}

TEST (EmbeddedAssets, HashTakesBytesAsSignedAndWrapsAt32Bits)
{
    struct HashCase
    {
        const char* name;
        unsigned int hash;
    };
    // Each step multiplies by 31 and adds the next byte, so "ab" gives 3105. The signed pair gives
    // -1978, which is 4294965318 as unsigned; unsigned bytes would give 6214.
    const HashCase cases[] = {
        { "", 0u },
        { "a", 97u },
        { "ab", 97u * 31u + 98u },
        // U+00E9 in UTF-8 is 0xC3 0xA9, read as -61 and -87.
        { "\xC3\xA9", (unsigned int) (-61 * 31 - 87) },
        // 122 * (31^7 + ... + 31 + 1) = 122 * 28,429,701,248 overflows 32 bits.
        { "zzzzzzzz", (unsigned int) ((122ull * 28429701248ull) % 4294967296ull) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EmbeddedAssets::hashResourceName (c.name), c.hash) << c.name;
}

TEST (EmbeddedAssets, AssetsDecodeAsWhatTheProgramUsesThemFor)
{
    int size = 0;

    const auto* logo = EmbeddedAssets::findResource ("logo_Zel_680x219_png", size);
    const auto logoImage = juce::ImageFileFormat::loadFrom (logo, (size_t) size);
    EXPECT_EQ (logoImage.getWidth(), 680);
    EXPECT_EQ (logoImage.getHeight(), 219);

    const auto* icon = EmbeddedAssets::findResource ("icon_1024_png", size);
    const auto iconImage = juce::ImageFileFormat::loadFrom (icon, (size_t) size);
    EXPECT_EQ (iconImage.getWidth(), 1024);
    EXPECT_EQ (iconImage.getHeight(), 1024);

    const auto* font = EmbeddedAssets::findResource ("LCD7segment_ttf", size);
    const auto typeface = juce::Typeface::createSystemTypefaceFor (font, (size_t) size);
    ASSERT_NE (typeface, nullptr);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions ("8:", glyphs, offsets);
    ASSERT_EQ (glyphs.size(), 2);
    juce::Path eight, colon;
    typeface->getOutlineForGlyph (glyphs[0], eight);
    typeface->getOutlineForGlyph (glyphs[1], colon);
    EXPECT_FALSE (eight.isEmpty());
    EXPECT_FALSE (colon.isEmpty());
    // Two missing characters would share one placeholder shape of equal height, so the difference
    // shows that the font has its own glyphs for both.
    EXPECT_GT (eight.getBounds().getHeight(), colon.getBounds().getHeight());

    const auto* layout = EmbeddedAssets::findResource ("MainUI_xml", size);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (layout, size));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Product"));
}

TEST (EmbeddedAssets, HelpPageIsPlainAsciiSoItReadsAsACString)
{
    // The layout builder reads the page as a zero-terminated char string, which JUCE takes as
    // ASCII; anything beyond it must be written as an entity.
    int size = 0;
    const auto* page = EmbeddedAssets::findResource ("help_htm", size);
    ASSERT_NE (page, nullptr);

    for (int i = 0; i < size; ++i)
        ASSERT_TRUE (page[i] > 0) << "byte " << i << " of help.htm is not ASCII";

    // The loop has ruled out zero bytes inside the page, so this holds when the terminator stands
    // exactly at size.
    EXPECT_EQ ((int) std::strlen (page), size);
    EXPECT_TRUE (juce::String (page).contains ("Zel Ticklane"));
}
