/*
 * Pins down how the text in a layout file is read: numbers, truth values, colours, shadows,
 * resource names and platform restrictions, then attributes and child elements of parsed XML, and
 * last two scans over raw XML text. Most tests run a table of inputs through one function and
 * print the offending text on failure, so a new rule usually needs just a new row. The rows also
 * fix the answer for malformed input, which is a plain value such as 0 or false and not an error.
 */
#include <gtest/gtest.h>

#include "layout/LayoutSyntax.h"

using namespace LayoutSyntax;

namespace
{
//==============================================================================
struct IntegerCase
{
    const char* text;
    int expected;
};
// Reading skips leading white space, takes an optional sign and stops at the first character that
// isn't a digit, so "1.5" gives 1. The sign must touch the digits, hence 0 for "- 5". Numbers out
// of range stop at the nearest limit instead of wrapping. The smallest int is written as a
// subtraction because 2147483648 doesn't fit in an int before the minus is applied.
const IntegerCase integerCases[] = {
    { "10", 10 },
    { "10px", 10 },
    { "1.5", 1 },
    { "  -72", -72 },
    { "+8", 8 },
    { "", 0 },
    { "px10", 0 },
    { "- 5", 0 },
    { "\t\n 42 ", 42 },
    { "-0", 0 },
    { "99999999999999999999", 2147483647 },
    { "-99999999999999999999", -2147483647 - 1 },
    { "2147483647", 2147483647 },
    { "-2147483648", -2147483647 - 1 },
};

TEST (LayoutSyntax, IntegersReadLeadingDigitsAndSaturate)
{
    for (const auto& c : integerCases)
        EXPECT_EQ (readInteger (c.text), c.expected) << "text: \"" << c.text << "\"";
}

struct RealCase
{
    const char* text;
    double expected;
};
// Trailing text is ignored, as for integers, but overflow is treated differently: "1e999" is too
// large for a double and gives 0 rather than the largest value.
const RealCase realCases[] = {
    { "15", 15.0 },
    { "1.0", 1.0 },
    { "-0.25", -0.25 },
    { "2.5e2", 250.0 },
    { " 3.5", 3.5 },
    { "0.5dB", 0.5 },
    { "", 0.0 },
    { "abc", 0.0 },
    { "1e999", 0.0 },
    { "-1e999", 0.0 },
};

TEST (LayoutSyntax, RealsReadDecimalNumbersAndRefuseInfinity)
{
    for (const auto& c : realCases)
        EXPECT_DOUBLE_EQ (readReal (c.text), c.expected) << "text: \"" << c.text << "\"";
}

struct BooleanCase
{
    const char* text;
    bool expected;
};
// One character decides: 1, t or y in either case means true. So "on" is false because of its o,
// and "-1" is false although it isn't zero.
const BooleanCase booleanCases[] = {
    { "1", true },
    { "true", true },
    { "True", true },
    { "TRUE", true },
    { "yes", true },
    { "Y", true },
    { "  t", true },
    { "0", false },
    { "false", false },
    { "False", false },
    { "no", false },
    { "", false },
    { " ", false },
    { "on", false },
    { "-1", false },
};

TEST (LayoutSyntax, BooleansLookAtTheFirstVisibleCharacter)
{
    for (const auto& c : booleanCases)
        EXPECT_EQ (readBoolean (c.text), c.expected) << "text: \"" << c.text << "\"";
}

struct ColourCase
{
    const char* text;
    juce::uint32 expected;
};
// Characters that aren't hex digits are skipped and the last eight digits count. "0x123456789ABC"
// leaves 0123456789ABC, of which 56789ABC remains. Shorter text is filled with zeros from the
// left, so "#FF0000" has alpha 0 and is fully transparent, not opaque red.
const ColourCase colourCases[] = {
    { "0xFF404044", 0xFF404044 },
    { "0xFFFF0000", 0xFFFF0000 },
    { "#FF0000", 0x00FF0000 },
    { "", 0x00000000 },
    { "0xff202020", 0xFF202020 },
    { "FF 80-80:80", 0xFF808080 },
    { "0x123456789ABC", 0x56789ABC },
    { "zz", 0x00000000 },
    { "0x00000000", 0x00000000 },
};

TEST (LayoutSyntax, ColoursKeepTheLastEightHexDigits)
{
    for (const auto& c : colourCases)
        EXPECT_EQ (readColour (c.text).getARGB(), c.expected) << "text: \"" << c.text << "\"";
}

// The result has to match the names under which files are embedded, such as "MainUI_xml". Dots and
// hyphens are treated differently: "a.b-c.d--e" becomes "a_bc_de".
TEST (LayoutSyntax, ResourceKeysReplaceDotsAndDropHyphens)
{
    EXPECT_EQ (resourceKey ("LCD7segment.ttf"), "LCD7segment_ttf");
    EXPECT_EQ (resourceKey ("logo_Zel_680x219.png"), "logo_Zel_680x219_png");
    EXPECT_EQ (resourceKey ("my-logo.png"), "mylogo_png");
    EXPECT_EQ (resourceKey ("a.b-c.d--e"), "a_bc_de");
    EXPECT_EQ (resourceKey (""), "");
}

//==============================================================================
struct ShadowCase
{
    const char* text;
    juce::uint32 colour;
    int radius, x, y;
};
// The fields are colour, radius, x and y, in that order. An empty or absent field counts as 0 but
// keeps its place: in "0x40FFFFFF,,5" the radius is 0 and the 5 is still x.
const ShadowCase shadowCases[] = {
    { "0x80000000,10", 0x80000000, 10, 0, 0 },
    { "0xFF000000,4,2,3", 0xFF000000, 4, 2, 3 },
    { "0xFF000000, 4, -2, 3", 0xFF000000, 4, -2, 3 },
    { "0x40FFFFFF,,5", 0x40FFFFFF, 0, 5, 0 },
    { ",8", 0x00000000, 8, 0, 0 },
    { "0xFF102030", 0xFF102030, 0, 0, 0 },
};

TEST (LayoutSyntax, ShadowsReadFourCommaSeparatedFields)
{
    for (const auto& c : shadowCases)
    {
        const auto s = readShadow (c.text);
        EXPECT_EQ (s.colour.getARGB(), c.colour) << "text: " << c.text;
        EXPECT_EQ (s.radius, c.radius) << "text: " << c.text;
        EXPECT_EQ (s.offset, juce::Point<int> (c.x, c.y)) << "text: " << c.text;
    }
}

//==============================================================================
struct PlatformCase
{
    const char* showIf;
    const char* hideIf;
    bool standalone;
    bool allowed;
};
// Words are separated by white space, and one match is enough. A match may lie anywhere in the
// platform text, so "ndows" fits Windows, but case matters and "windows" doesn't. An empty or
// blank ShowIf sets no limit, and a HideIf match wins over a ShowIf match, as the row with
// "Windows" and "Standalone" shows for a standalone program.
const PlatformCase platformCases[] = {
    { "", "", false, true },
    { "Mac", "", true, false },
    { "Mac Windows", "", false, true },
    { "Win", "", false, true },
    { "ndows", "", false, true },
    { "Standalone", "", false, false },
    { "Standalone", "", true, true },
    { "Windows", "Standalone", true, false },
    { "Windows", "Standalone", false, true },
    { "", "Mac", true, true },
    { "", "Windows", false, false },
    { "   ", "", false, true },
    { "Mac\tLinux\nStandalone", "", true, true },
    { "windows", "", false, false },
};

TEST (LayoutSyntax, RestrictionsMatchPlatformWordsAnywhereInThePlatformText)
{
    // The table relies on these texts, with Windows as the platform and Standalone added in front
    // only for an application.
    EXPECT_EQ (platformText (true), "Standalone Windows ");
    EXPECT_EQ (platformText (false), "Windows ");

    for (const auto& c : platformCases)
        EXPECT_EQ (platformAllows (c.showIf, c.hideIf, platformText (c.standalone)), c.allowed)
            << "ShowIf \"" << c.showIf << "\" HideIf \"" << c.hideIf << "\" standalone " << c.standalone;
}

//==============================================================================
TEST (LayoutSyntax, AbsentAttributesTakeTheDefaultButPresentOnesAreRead)
{
    const auto e = juce::parseXML (R"(<P Int="12px" Empty="" Real="0.5" Bool="no" Colour="#FF0000"/>)");
    ASSERT_NE (e, nullptr);

    EXPECT_EQ (integerAttribute (*e, "Int", 3), 12);
    EXPECT_EQ (integerAttribute (*e, "Missing", 3), 3);
    // The default stands in only for an attribute that isn't there. An empty one is read like any
    // other text and gives 0 here, not 3.
    EXPECT_EQ (integerAttribute (*e, "Empty", 3), 0);
    EXPECT_DOUBLE_EQ (realAttribute (*e, "Real", 15.0), 0.5);
    EXPECT_DOUBLE_EQ (realAttribute (*e, "Missing", 15.0), 15.0);
    EXPECT_FALSE (booleanAttribute (*e, "Bool", true));
    EXPECT_TRUE (booleanAttribute (*e, "Missing", true));
    EXPECT_FALSE (booleanAttribute (*e, "Empty", true));
    EXPECT_EQ (colourAttribute (*e, "Colour", juce::Colours::white).getARGB(), 0x00FF0000u);
    EXPECT_EQ (colourAttribute (*e, "Missing", juce::Colours::white).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ (colourAttribute (*e, "Empty", juce::Colours::white).getARGB(), 0u);
    EXPECT_EQ (textAttribute (*e, "Missing", "Top"), "Top");
    EXPECT_EQ (textAttribute (*e, "Empty", "Top"), "");
}

TEST (LayoutSyntax, ChildLookupIgnoresCaseAndTextContentIsTrimmedWithoutTabs)
{
    const auto e = juce::parseXML ("<Parameter>\n  <label Color=\"1\">  in\tside </label>\n\t 00:00 \n<Label/></Parameter>");
    ASSERT_NE (e, nullptr);

    // The first match in document order wins, even though a later element has the exact spelling;
    // the Color attribute tells the two apart.
    const auto* child = findChildIgnoringCase (*e, "Label");
    ASSERT_NE (child, nullptr);
    EXPECT_TRUE (child->hasAttribute ("Color"));
    EXPECT_EQ (findChildIgnoringCase (*e, "Restriction"), nullptr);
    // Text inside child elements is included. Tabs are removed, and only the two ends are trimmed,
    // so the space and line break in the middle stay.
    EXPECT_EQ (textContent (*e), "inside \n 00:00");
}

//==============================================================================
struct DepthCase
{
    const char* text;
    int depth;
};
// An element counts once it is opened without closing itself, so <c/> adds no level. A > inside
// quotes doesn't end a tag, markup within comments and CDATA isn't counted, and elements that are
// never closed still are.
const DepthCase depthCases[] = {
    { "", 0 },
    { "<?xml version=\"1.0\"?><a/>", 0 },
    { "<a></a>", 1 },
    { "<a><b><c/></b><b></b></a>", 2 },
    { "<a x='>'><b y=\"/>\"><c></c></b></a>", 3 },
    { "<!-- <a><a><a> --><a/>", 0 },
    { "<a><![CDATA[<b><b><b>]]></a>", 1 },
    { "<a><b><c>", 3 },
};

TEST (LayoutSyntax, NestingDepthCountsOnlyRealElements)
{
    for (const auto& c : depthCases)
        EXPECT_EQ (elementNestingDepth (c.text), c.depth) << "text: " << c.text;

    // Very deep nesting must be counted in full, without a cap.
    EXPECT_EQ (elementNestingDepth (juce::String::repeatedString ("<a>", 5000)), 5000);
}
TEST (LayoutSyntax, OnlyALeadingXmlDeclarationIsAllowedAsProcessingInstruction)
{
    EXPECT_FALSE (hasProcessingInstruction ("<Product/>"));
    EXPECT_FALSE (hasProcessingInstruction ("\n <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Product/>"));
    EXPECT_TRUE (hasProcessingInstruction ("<?xml version=\"1.0\"?><Product><?pi?>x</Product>"));
    EXPECT_TRUE (hasProcessingInstruction ("<Product><?pi?></Product>"));
    // A declaration that is never closed with ?> isn't accepted as one, even at the start of the
    // text.
    EXPECT_TRUE (hasProcessingInstruction ("<?xml version=\"1.0\"<Product/>"));
}
} // namespace
