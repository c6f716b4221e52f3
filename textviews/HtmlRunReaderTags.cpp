/*
 * Turns each tag into a change of the reader's style, an insertion of line feeds, a picture or a
 * link. handleTag() picks the case, and the longer ones go to the handle and link methods below
 * it. Font changes take effect through apply(), while colour changes are written straight to
 * editorColour. An opening tag copies the values it is about to change into the saved members and
 * the closing tag copies them back; there is one saved value per property, not a stack. Links and
 * pictures take their place in the text from characterCount.
 */
#include "HtmlRunReader.h"

#include "resources/EmbeddedAssets.h"

// The tags: each one changes the style that the runs after it take, or inserts a line feed,
// a picture or a link.
namespace
{
/** The value of name="..." in a tag; unquoted values are not recognised. */
bool readQuoted (const juce::String& tag, const juce::String& name, juce::String& value)
{
    // With the tag font size="20" and the name size, start is 5, the value begins at 5 + 4 + 2 =
    // 11 and ends before the quote at 13, which leaves 20.
    const auto start = tag.indexOf (name + "=\"");

    if (start < 0)
        return false;

    const auto valueStart = start + name.length() + 2;
    const auto valueEnd = tag.indexOfChar (valueStart, '"');

    if (valueEnd < 0)
        return false;

    // The output is written on success alone, so a caller's own default survives a missing
    // attribute; handleSpan() relies on this.
    value = tag.substring (valueStart, valueEnd);
    return true;
}

/** "#A0A0A0" reads as opaque 0xFFA0A0A0: the alpha is added, not or-ed, so that six digits
    become opaque and eight wrap around. */
juce::Colour readHtmlColour (const juce::String& text)
{
    // Eight digits show the wrap: 0x80FFFFFF + 0xFF000000 keeps its low 32 bits, 0x7FFFFFFF, so
    // the alpha ends one lower than written.
    return juce::Colour ((juce::uint32) text.removeCharacters ("#").getHexValue32() + 0xff000000u);
}

// A picture wider than any screen is a typing error; this keeps its height and the line
// feeds made for it within bounds.
constexpr int maximumImageWidth = 16384;
} // namespace

//==============================================================================
void HtmlRunReader::handleTag (Document& document, const juce::String& tag)
{
    using juce::Font;

    const auto lineFeed = [&] (const char* text) {
        insert (document, text);
        lastAccepted = '\n';
    };

    // Short names are compared whole and longer forms need the space after the name, so that b
    // does not also catch br, nor a other tags that begin with that letter.
    if (tag == "br" || tag.startsWith ("br "))
        lineFeed ("\n");
    else if (tag == "i" || tag == "em")
    {
        styleFlags |= Font::italic;
        apply();
    }
    else if (tag == "/i" || tag == "/em")
    {
        styleFlags ^= Font::italic;
        apply();
    }
    else if (tag == "b" || tag == "strong")
    {
        styleFlags |= Font::bold;
        apply();
    }
    else if (tag == "/b" || tag == "/strong")
    {
        styleFlags ^= Font::bold;
        apply();
    }
    else if (tag == "u")
    {
        styleFlags |= Font::underlined;
        apply();
    }
    else if (tag == "/u")
    {
        styleFlags ^= Font::underlined;
        apply();
    }
    else if (tag.startsWith ("a "))
        startLink (tag);
    else if (tag == "/a")
        endLink (document);
    else if (tag.startsWith ("font "))
        handleFont (tag);
    else if (tag == "/font")
    {
        // All three saved values come back, whichever attributes the opening tag had.
        fontFace = savedFontFace;
        fontSize = savedFontSize;
        apply();
        textColour = savedTextColour;
        editorColour = textColour;
    }
    else if (tag == "small" || tag == "big")
    {
        // The size is saved rather than worked back: from 18, small gives 13.5 and big gives 22.5,
        // and the closing tag returns to 18 without rounding.
        savedFontSize = fontSize;
        fontSize *= (tag == "small" ? 0.75f : 1.25f);
        apply();
    }
    else if (tag == "/small" || tag == "/big")
    {
        fontSize = savedFontSize;
        apply();
    }
    else if (tag.startsWith ("li"))
        insert (document, "\n  - ");
    else if (tag.startsWith ("/ul") || tag.startsWith ("/ol"))
        lineFeed ("\n");
    else if (tag.startsWith ("h") && tag.containsAnyOf ("1234"))
    {
        // The level is the last character of the tag: h1 gives (10 - 1) * 4 = 36 and h4 gives 24.
        // Tags such as hr fail the digit test above.
        savedFontSize = fontSize;
        fontSize = (float) (10 - juce::String::charToString (tag.getLastCharacter()).getIntValue()) * 4.0f;
        apply();
    }
    else if (tag.startsWith ("/h") && tag.containsAnyOf ("1234"))
    {
        fontSize = savedFontSize;
        apply();
        lineFeed ("\n\n");
    }
    else if (tag == "p" || tag.startsWith ("p ") || tag == "/p")
        lineFeed ("\n");
    else if (tag.startsWith ("span "))
    {
        if (tag.contains ("style"))
            handleSpan (tag);
    }
    else if (tag.startsWith ("/span"))
    {
        fontSize = savedFontSize;
        textColour = savedTextColour;
        fontFace = savedFontFace;
        // The flags have no saved copy, so a closing span returns to plain text and not to the
        // flags that were set before it.
        styleFlags = 0;
        apply();
        editorColour = textColour;
    }
    else if (tag == "pre")
    {
        preformatted = true;
        styleFlags = 0;
        savedFontSize = fontSize;
        savedFontFace = fontFace;
        fontFace = Font::getDefaultMonospacedFontName();
        fontSize = 12.0f;
        apply();
    }
    else if (tag == "/pre")
    {
        preformatted = false;
        fontSize = savedFontSize;
        fontFace = savedFontFace;
        apply();
    }
    else if (tag.startsWith ("img "))
    {
        handleImage (document, tag);
    }
}

// Each attribute is read on its own and saves just the property it changes. The order of the
// attributes in the tag does not matter, and a colour needs no apply() because it is not part of
// the font.
void HtmlRunReader::handleFont (const juce::String& tag)
{
    juce::String value;

    if (readQuoted (tag, "size", value))
    {
        savedFontSize = fontSize;
        fontSize = value.getFloatValue();
        apply();
    }

    if (readQuoted (tag, "color", value))
    {
        savedTextColour = textColour;
        textColour = readHtmlColour (value);
        editorColour = textColour;
    }

    if (readQuoted (tag, "face", value))
    {
        savedFontFace = fontFace;
        fontFace = value;
        apply();
    }
}

void HtmlRunReader::handleSpan (const juce::String& tag)
{
    // Saved before any declaration is read, because the closing span restores all three even if
    // the style names only one.
    savedFontSize = fontSize;
    savedTextColour = textColour;
    savedFontFace = fontFace;

    juce::String style;
    readQuoted (tag, "style", style);

    juce::StringArray declarations;
    // The single quote is given as a quote character, so a semicolon inside a quoted font name
    // does not split the declaration.
    declarations.addTokens (style, ";", "'");

    for (const auto& declaration : declarations)
    {
        // Skips the empty piece that a trailing semicolon leaves.
        if (! declaration.containsChar (':'))
            continue;

        const auto key = declaration.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = declaration.fromFirstOccurrenceOf (":", false, false).trim();

        // Flags are only added here. A size counts only in px, so 20px gives 20 while 1.5em
        // changes nothing. The quotes around a font name survive the split above and are removed
        // before the name is used.
        if (key == "text-decoration" && value.contains ("underline"))
            styleFlags |= juce::Font::underlined;
        else if (key == "font-weight" && value.contains ("bold"))
            styleFlags |= juce::Font::bold;
        else if (key == "font-size" && value.contains ("px"))
            fontSize = (float) value.upToFirstOccurrenceOf ("px", false, false).getIntValue();
        else if (key == "font-family")
            fontFace = value.removeCharacters ("'");
        else if (key == "color")
        {
            textColour = readHtmlColour (value);
            editorColour = textColour;
        }
    }

    // One call after the loop hands over the font with all the declarations in it.
    apply();
}

void HtmlRunReader::handleImage (Document& document, const juce::String& tag)
{
    juce::String source;

    if (! readQuoted (tag, "src", source))
        return;

    int size = 0;
    const auto* data = EmbeddedAssets::findResource (toResourceName (source).toRawUTF8(), size);

    // An unknown name inserts nothing, neither a picture nor its line feeds.
    if (data == nullptr || size == 0)
        return;

    Image image;
    // The cache hands back the decoded picture when the same data is asked for again, so a
    // repeated icon is not decoded twice.
    image.image = juce::ImageCache::getFromMemory (data, size);

    if (! image.image.isValid())
        return;

    image.width = image.image.getWidth();
    image.height = image.image.getHeight();

    juce::String widthText;

    if (tag.contains ("width") && readQuoted (tag, "width", widthText) && widthText.getIntValue() > 0)
    {
        const auto width = juce::jmin (widthText.getIntValue(), maximumImageWidth);
        // The height is scaled first, while image.width still holds the original: a 200 by 100
        // picture with width 300 becomes 100 * 300 / 200 = 150 high.
        image.height = juce::roundToInt ((double) image.height * width / image.width);
        image.width = width;
    }

    // Measured on the applied font, because that is the one the line feeds below will take.
    image.fontHeight = makeFont (appliedFace, appliedSize, appliedFlags).getHeight();
    image.characterIndex = characterCount;

    Piece piece;
    piece.isImage = true;
    piece.image = image;
    // The picture goes in before its line feeds, since the view places it by the height of the
    // text inserted so far.
    document.pieces.push_back (std::move (piece));

    // A picture 150 high in a font 18 high gets 150 / 18, rounded to 8 line feeds.
    insert (document, juce::String::repeatedString ("\n", juce::roundToInt ((float) image.height / image.fontHeight)));
}

//==============================================================================
void HtmlRunReader::startLink (const juce::String& tag)
{
    savedTextColour = textColour;
    // Replaces the flags, so bold and italic do not carry into a link. textColour stays as it was;
    // only editorColour turns to the link colour.
    styleFlags = juce::Font::underlined;
    apply();
    editorColour = linkColour;

    if (tag.contains ("href"))
        currentLinkTarget = tag.fromFirstOccurrenceOf ("href=", false, false).removeCharacters ("\"");

    currentLinkRange.setStart (characterCount);
    insideLink = true;
}

void HtmlRunReader::endLink (Document& document)
{
    styleFlags ^= juce::Font::underlined;
    apply();
    editorColour = savedTextColour;
    // The end is exclusive: a link opened at 10 with four characters of text covers 10 up to 14.
    currentLinkRange.setEnd (characterCount);
    document.links.push_back ({ currentLinkTarget, currentLinkRange });
    insideLink = false;
}
