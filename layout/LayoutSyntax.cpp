/*
 * Turns the raw text of layout attributes into numbers, colours, flags and shadows, and checks XML
 * text before it is parsed. The attribute functions test for presence first and then pass the text
 * to the matching reader, so fallbacks apply to absent attributes and not to unreadable ones. The
 * platform functions match restriction words against a descriptive text. The functions share no
 * state, and the two XML checks work on the plain text, without a tree.
 */
#include "LayoutSyntax.h"

#include <cmath>
#include <limits>

namespace LayoutSyntax
{
//==============================================================================
int readInteger (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    const bool negative = (*p == '-');

    if (*p == '-' || *p == '+')
        ++p;

    // Accumulating beyond int's range would be undefined; past the limit the value just sticks.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;

    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = std::min (limit, value * 10 + (juce::int64) (*p - '0'));
        ++p;
    }

    // The limit is one above int's maximum so that the lowest int survives: "-2147483648"
    // accumulates to 2147483648 and negates exactly, while the same digits without a sign are cut
    // to 2147483647 below.
    if (negative)
        return (int) -value;

    return (int) std::min (value, (juce::int64) std::numeric_limits<int>::max());
}

double readReal (const juce::String& text) noexcept
{
    const auto value = text.getDoubleValue();
    return std::isfinite (value) ? value : 0.0;
}

int truncateToInt (double value) noexcept
{
    // NaN fails both comparisons inside jlimit and would come out unchanged, and casting it to int
    // is undefined.
    if (std::isnan (value))
        return 0;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                               (double) std::numeric_limits<int>::max(), value);
}

bool readBoolean (const juce::String& text) noexcept
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    // At the end of the text this reads the terminating zero, so empty or blank text gives false.
    const auto c = *p;
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

juce::Colour readColour (const juce::String& text) noexcept
{
    juce::uint32 argb = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);

        // Each digit pushes the earlier ones up four bits, and those beyond 32 bits fall off the
        // top: "FF112233AA" ends as 0x112233AA.
        if (digit >= 0)
            argb = (argb << 4) | (juce::uint32) digit;
    }

    return juce::Colour (argb);
}

juce::String resourceKey (const juce::String& fileName)
{
    // For example, "knob-big.png" becomes "knobbig_png".
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}

//==============================================================================
ShadowFields readShadow (const juce::String& text)
{
    juce::StringArray fields;
    fields.addTokens (text, ",", {});

    ShadowFields shadow;
    // StringArray gives an empty string for an index past its end, so short lists need no check:
    // "FF000000,4" gives radius 4 and offset 0, 0.
    shadow.colour = readColour (fields[0]);
    shadow.radius = readInteger (fields[1]);
    shadow.offset = { readInteger (fields[2]), readInteger (fields[3]) };
    return shadow;
}

//==============================================================================
juce::String platformText (bool runsStandalone)
{
    return juce::String (runsStandalone ? "Standalone " : "") + "Windows ";
}

static juce::StringArray platformWords (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, false);
    words.removeEmptyStrings();
    return words;
}

bool platformAllows (const juce::String& showIf, const juce::String& hideIf, const juce::String& platform)
{
    // The search is case-sensitive and accepts parts of words: "Win" applies to a text holding
    // "Windows", "windows" does not.
    const auto anyWordApplies = [&platform] (const juce::StringArray& words) {
        for (const auto& word : words)
            if (platform.contains (word))
                return true;

        return false;
    };

    if (anyWordApplies (platformWords (hideIf)))
        return false;

    // Empty strings were removed from the words, so a ShowIf of blanks alone counts as having none
    // and allows the control.
    const auto shown = platformWords (showIf);
    return shown.isEmpty() || anyWordApplies (shown);
}

//==============================================================================
juce::String textAttribute (const juce::XmlElement& e, juce::StringRef name, const juce::String& fallback)
{
    return e.getStringAttribute (name, fallback);
}

int integerAttribute (const juce::XmlElement& e, juce::StringRef name, int fallback)
{
    return e.hasAttribute (name) ? readInteger (e.getStringAttribute (name)) : fallback;
}

double realAttribute (const juce::XmlElement& e, juce::StringRef name, double fallback)
{
    return e.hasAttribute (name) ? readReal (e.getStringAttribute (name)) : fallback;
}

bool booleanAttribute (const juce::XmlElement& e, juce::StringRef name, bool fallback)
{
    return e.hasAttribute (name) ? readBoolean (e.getStringAttribute (name)) : fallback;
}

juce::Colour colourAttribute (const juce::XmlElement& e, juce::StringRef name, juce::Colour fallback)
{
    return e.hasAttribute (name) ? readColour (e.getStringAttribute (name)) : fallback;
}

const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& e, juce::StringRef name)
{
    for (auto* child : e.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

juce::String textContent (const juce::XmlElement& e)
{
    return e.getAllSubText().trim().removeCharacters ("\t");
}

//==============================================================================
int elementNestingDepth (const juce::String& xmlText) noexcept
{
    auto p = xmlText.getCharPointer();
    int depth = 0, deepest = 0;

    const auto skipPast = [&p] (const char* terminator) {
        // When the terminator is missing, find stops at the end of the text; p then stays there,
        // which ends the outer loop instead of stepping beyond the string.
        const auto found = juce::CharacterFunctions::find (p, juce::CharPointer_ASCII (terminator));

        if (found.isEmpty())
            p = found;
        else
            p = found + (int) std::strlen (terminator);
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        ++p;

        if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)
        {
            skipPast ("-->");
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0)
        {
            skipPast ("]]>");
        }
        else if (*p == '!' || *p == '?')
        {
            skipPast (">");
        }
        else if (*p == '/')
        {
            // Stopping at zero keeps stray closing tags from hiding later depth: after "</a></a>",
            // an opening tag still counts as level 1.
            depth = std::max (0, depth - 1);
            skipPast (">");
        }
        else
        {
            // An opening tag: walk to its end, stepping over quoted values, which may hold '>'.
            juce::juce_wchar quote = 0, previous = 0;

            while (! p.isEmpty())
            {
                const auto c = *p;
                ++p;

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    // A slash just before the bracket marks an element that closes itself and adds
                    // no level. "<a><b/><c></c></a>" therefore gives 2: a is level 1, b is passed
                    // over, c is level 2.
                    if (previous != '/')
                        deepest = std::max (deepest, ++depth);

                    break;
                }

                previous = c;
            }
        }
    }

    return deepest;
}
bool hasProcessingInstruction (const juce::String& xmlText)
{
    auto body = xmlText.trimStart();

    if (body.startsWith ("<?xml"))
    {
        const auto end = body.indexOf ("?>");

        // A declaration that never closes leaves no point to search from, so the text is reported
        // as if it held an instruction.
        if (end < 0)
            return true;

        // The leading declaration has to be cut off first, or its own "<?" would be found below.
        body = body.substring (end + 2);
    }

    // This is a plain text search, so "<?" inside a comment or a CDATA section counts as well.
    return body.contains ("<?");
}
} // namespace LayoutSyntax
