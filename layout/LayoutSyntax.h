#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/** Readers for the attribute values of a layout description.

    Every reader is forgiving on purpose: a layout with a bad value still builds, the value
    simply falls back, so a typo in a colour never keeps the window from opening.
*/
namespace LayoutSyntax
{
//==============================================================================
/** Leading white space, an optional sign, then decimal digits up to the first other
        character ("10px" reads 10, "1.5" reads 1). No digits read 0; values beyond the
        range of int saturate.
    */
int readInteger (const juce::String& text) noexcept;

/** A decimal number with optional sign, fraction and exponent; anything unreadable or
        not finite reads 0.
    */
double readReal (const juce::String& text) noexcept;

/** The whole-number part of a value, limited to int's range; NaN gives 0. */
int truncateToInt (double value) noexcept;

/** True when the first character that isn't white space is one of 1, t, T, y, Y. */
bool readBoolean (const juce::String& text) noexcept;

/** All hexadecimal digits of the text in order, every other character skipped; only the
        last eight digits count, so "#FF0000" has alpha 0.
    */
juce::Colour readColour (const juce::String& text) noexcept;

/** The asset key of a file name: "." becomes "_" and "-" is dropped. */
juce::String resourceKey (const juce::String& fileName);

//==============================================================================
struct ShadowFields
{
    juce::Colour colour;
    int radius = 0;
    juce::Point<int> offset;
};

/** Colour, radius, x offset and y offset separated by commas; a missing field reads 0. */
ShadowFields readShadow (const juce::String& text);

//==============================================================================
/** The text the platform words of a restriction are searched in. */
juce::String platformText (bool runsStandalone);

/** Whether a control with these ShowIf and HideIf words may be created on the platform
        described by platformText. A word applies when it occurs anywhere in that text;
        HideIf wins over ShowIf, and a ShowIf without words allows everything.
    */
bool platformAllows (const juce::String& showIf, const juce::String& hideIf,
                     const juce::String& platform);

//==============================================================================
/** The attribute readers: an absent attribute gives the default, a present one is read
        with the matching reader above (so an empty colour is transparent, not the default).
    */
juce::String textAttribute (const juce::XmlElement&, juce::StringRef name, const juce::String& fallback = {});
int integerAttribute (const juce::XmlElement&, juce::StringRef name, int fallback = 0);
double realAttribute (const juce::XmlElement&, juce::StringRef name, double fallback = 0.0);
bool booleanAttribute (const juce::XmlElement&, juce::StringRef name, bool fallback);
juce::Colour colourAttribute (const juce::XmlElement&, juce::StringRef name, juce::Colour fallback = {});

/** First child whose tag matches name in any letter case. */
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement&, juce::StringRef name);

/** All text inside the element, trimmed, with every tab removed. */
juce::String textContent (const juce::XmlElement&);

/** How deeply elements nest in an XML text, found without building a tree. Lets the
        builder refuse a text deep enough to exhaust the stack of a recursive parser.
    */
int elementNestingDepth (const juce::String& xmlText) noexcept;

/** Layouts nest a handful of levels; anything deeper is not a layout and could exhaust the
        stack of the recursive XML reader.
    */
constexpr int maxNestingDepth = 64;

/** Whether the text holds a processing instruction ("<?") anywhere but in a leading XML
        declaration. The framework's reader loops forever on one followed by text, and no layout
        needs one.
    */
bool hasProcessingInstruction (const juce::String& xmlText);
}
