#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

//==============================================================================
/** Reads the small HTML subset of the help view into what a text editor can take: runs of
    text that share one font and colour, inline images, and the character ranges of links.

    Reading is kept apart from the editor so that every rule (tags, entities, whitespace,
    styles) can be checked as data. The reader keeps its style between calls, as the view
    does between two pieces of markup; resetStyle() and restartCount() start afresh.
*/
class HtmlRunReader
{
public:
    //==============================================================================
    /** Text that is inserted with one font and one colour. */
    struct Run
    {
        juce::String text;
        juce::String fontFace;
        float fontSize = 0.0f;
        int styleFlags = 0; // juce::Font::bold | italic | underlined
        juce::Colour colour;
        juce::String linkTarget; // the link being read while the run was inserted, if any
    };

    /** A picture placed in the text. The line feeds that make room for it follow as a run. */
    struct Image
    {
        juce::Image image;
        int width = 0;
        int height = 0;
        float fontHeight = 0.0f; // of the font in force, which places the picture
        int characterIndex = 0;  // where the picture sits in the text
    };

    struct Link
    {
        juce::String target;
        juce::Range<int> range; // characters, start inclusive, end exclusive

        bool operator== (const Link& other) const { return target == other.target && range == other.range; }
    };

    /** One piece of the document, in the order it is inserted: a run or an image. */
    struct Piece
    {
        bool isImage = false;
        Run run;
        Image image;
    };

    struct Document
    {
        std::vector<Piece> pieces;
        std::vector<Link> links;

        /** All the text of the runs, as the editor holds it afterwards. */
        juce::String getText() const;
    };

    //==============================================================================
    HtmlRunReader();

    /** Verdana 18, plain, opaque white, both for the current and the saved style. */
    void resetStyle();

    /** Counts characters from zero again, as for an emptied editor. */
    void restartCount() noexcept { characterCount = 0; }

    /** Reads markup, continuing from the style and character count the last call left. */
    Document read (const juce::String& markup);

    //==============================================================================
    int getCharacterCount() const noexcept { return characterCount; }
    juce::String getFontFace() const { return fontFace; }
    float getFontSize() const noexcept { return fontSize; }
    int getStyleFlags() const noexcept { return styleFlags; }
    juce::Colour getTextColour() const noexcept { return textColour; }

    /** The colour new text takes: the text colour, or the link colour inside a link. */
    juce::Colour getEditorColour() const noexcept { return editorColour; }

    /** The font the style asks for; its height is kept within what a font can be. */
    static juce::Font makeFont (const juce::String& face, float size, int styleFlags);

    /** "logo-big.png" becomes "logobig_png", the key of the embedded assets. */
    static juce::String toResourceName (const juce::String& fileName);

    const juce::Colour linkColour { 0xffffff00 };

private:
    //==============================================================================
    // The markup is split into text, tags and entities, and the text gathered into runs, in
    // HtmlRunReader.cpp; each tag's change of style, picture or link is in HtmlRunReaderTags.cpp.
    void flushPending (Document&);
    void insert (Document&, const juce::String& text);
    void apply();

    void handleTag (Document&, const juce::String& tag);
    void handleEntity (Document&, const juce::String& name);
    void handleFont (const juce::String& tag);
    void handleSpan (const juce::String& tag);
    void handleImage (Document&, const juce::String& tag);
    void startLink (const juce::String& tag);
    void endLink (Document&);

    //==============================================================================
    juce::String fontFace, savedFontFace;
    float fontSize = 18.0f, savedFontSize = 18.0f;
    int styleFlags = 0;
    juce::Colour textColour, savedTextColour, editorColour;

    // What apply() last handed to the editor; text takes this font until the next apply().
    juce::String appliedFace;
    float appliedSize = 18.0f;
    int appliedFlags = 0;

    juce::String currentLinkTarget;
    juce::Range<int> currentLinkRange;
    bool insideLink = false;
    int characterCount = 0;

    bool preformatted = false;
    juce::juce_wchar lastAccepted = 0;
    juce::String pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HtmlRunReader)
};
