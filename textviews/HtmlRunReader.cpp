/*
 * Turns markup into a Document, a list of text runs with their style and of pictures. read() walks
 * the characters once, being in plain text, in a tag or in an entity; plain text gathers in
 * pending and goes through insert() when a tag or entity begins. insert() stamps it with the
 * applied style and joins it to the last run if nothing differs. The style lives in members and is
 * not reset by read(), so one left open carries on into the next call until resetStyle().
 */
#include "HtmlRunReader.h"

#include <set>

namespace
{
/** "&#233;" and the like; nothing for codes no character has. */
juce::String characterFromCode (const juce::String& digits)
{
    // The highest code, 0x10ffff, is 1114111 and has seven digits, so anything longer is refused
    // before conversion. A sign or a hexadecimal "x41" fails the digit test.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 7)
        return {};

    const auto code = digits.getLargeIntValue();

    if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return {};

    return juce::String::charToString ((juce::juce_wchar) code);
}

bool isFontInstalled (const juce::String& face)
{
    // The list is fetched once, on the first call, so fonts installed later go unnoticed. Names
    // must match exactly, including case.
    static const auto installed = [] {
        const auto names = juce::Font::findAllTypefaceNames();
        return std::set<juce::String> (names.begin(), names.end());
    }();

    return installed.count (face) > 0;
}
} // namespace

//==============================================================================
juce::String HtmlRunReader::Document::getText() const
{
    juce::String text;

    for (const auto& piece : pieces)
        if (! piece.isImage)
            text << piece.run.text;

    return text;
}

//==============================================================================
HtmlRunReader::HtmlRunReader()
{
    resetStyle();
}

void HtmlRunReader::resetStyle()
{
    // The saved values start equal to the current ones, and apply() has to come last to pass the
    // new style on to the text.
    fontFace = savedFontFace = "Verdana";
    fontSize = savedFontSize = 18.0f;
    textColour = savedTextColour = editorColour = juce::Colours::white;
    styleFlags = 0;
    apply();
}

juce::Font HtmlRunReader::makeFont (const juce::String& face, float size, int flags)
{
    // Faces the system lacks (Verdana on Linux) would fall back glyph by glyph without bold
    // or italic; the default sans-serif face keeps the styles.
    const auto usable = face.startsWithChar ('<') || isFontInstalled (face);
    // A name beginning with "<" is one of JUCE's placeholders, such as "<Sans-Serif>". It is never
    // in the list of installed faces, so it is let through separately.
    return juce::Font (usable ? face : juce::Font::getDefaultSansSerifFontName(), size, flags);
}

juce::String HtmlRunReader::toResourceName (const juce::String& fileName)
{
    // For example "my-logo.png" becomes "mylogo_png".
    return fileName.replaceCharacter ('.', '_').removeCharacters ("-");
}

//==============================================================================
HtmlRunReader::Document HtmlRunReader::read (const juce::String& markup)
{
    enum class State
    {
        text,
        tag,
        entity
    };

    Document document;
    auto state = State::text;
    juce::String token;
    lastAccepted = 0;
    pending.clear();

    const auto text = markup.replace ("\r\n", "\n");

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (state == State::tag)
        {
            // A new "<" inside a tag starts it afresh: "<b <i>" gives only the tag "i".
            if (c == '<')
            {
                token.clear();
            }
            else if (c == '>')
            {
                state = State::text;
                handleTag (document, token);
            }
            else
            {
                token += c;
            }
        }
        else if (state == State::entity)
        {
            if (c == ';')
            {
                state = State::text;
                handleEntity (document, token);
            }
            else
            {
                token += c;
            }
        }
        else if (c == '<' || c == '&')
        {
            // The text gathered so far must go out before the tag is handled, or it would take on
            // the style that the tag brings.
            flushPending (document);
            state = c == '<' ? State::tag : State::entity;
            token.clear();
        }
        else if (preformatted)
        {
            pending += c;
            lastAccepted = c;
        }
        else
        {
            // A line feed is written as a space but remembered as a line feed, so the indentation
            // after it is dropped: "a", line feed, two spaces, "b" gives "a b".
            const auto afterLineFeed = lastAccepted == '\n' && (c == '\n' || c == ' ');
            const auto afterSpace = lastAccepted == ' ' && c == ' ';

            if (! (afterLineFeed || afterSpace))
            {
                lastAccepted = c;
                pending += (c == '\n' ? (juce::juce_wchar) ' ' : c);
            }
        }
    }

    flushPending (document);
    return document;
}

//==============================================================================
void HtmlRunReader::handleEntity (Document& document, const juce::String& name)
{
    // Entities bypass the joining of spaces, so several nbsp in a row all stay. An unknown name
    // inserts nothing.
    if (name == "nbsp")
        insert (document, " ");
    else if (name == "amp")
        insert (document, "&");
    else if (name == "quot")
        insert (document, "\"");
    else if (name == "lt")
        insert (document, "<");
    else if (name == "gt")
        insert (document, ">");
    else if (name == "laquo")
        insert (document, juce::String::charToString (0xab));
    else if (name == "raquo")
        insert (document, juce::String::charToString (0xbb));
    else if (name.startsWithChar ('#'))
        insert (document, characterFromCode (name.substring (1)));
}

//==============================================================================
void HtmlRunReader::flushPending (Document& document)
{
    if (pending.isNotEmpty())
        insert (document, pending);

    pending.clear();
}

void HtmlRunReader::insert (Document& document, const juce::String& text)
{
    if (text.isEmpty())
        return;

    Run run { text, appliedFace, appliedSize, appliedFlags, editorColour, insideLink ? currentLinkTarget : juce::String() };
    // Counted before the runs are joined, so the total is right whether or not a new piece is
    // made.
    characterCount += text.length();

    if (! document.pieces.empty() && ! document.pieces.back().isImage)
    {
        auto& last = document.pieces.back().run;

        if (last.fontFace == run.fontFace && last.fontSize == run.fontSize && last.styleFlags == run.styleFlags
            && last.colour == run.colour && last.linkTarget == run.linkTarget)
        {
            last.text += text;
            return;
        }
    }

    Piece piece;
    piece.run = std::move (run);
    document.pieces.push_back (std::move (piece));
}

void HtmlRunReader::apply()
{
    // Changed font values reach new text only through this copy. The colour is not part of it, as
    // insert() reads editorColour directly.
    appliedFace = fontFace;
    appliedSize = fontSize;
    appliedFlags = styleFlags;
}
