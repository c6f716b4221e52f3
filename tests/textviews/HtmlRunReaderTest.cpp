/*
 * Pins down how HtmlRunReader turns markup into text runs, images and links. A table of markups,
 * read by a fresh reader per case, covers styles, entities, white space and block tags; separate
 * tests cover link targets and ranges, image sizes, resource names, and what a reader keeps from
 * one read() to the next. Several expectations differ from what a browser shows, such as closing
 * tags that toggle a style or a lone ampersand that swallows text, so a change towards standard
 * HTML makes these tests fail.
 */
#include <textviews/HtmlRunReader.h>

#include <gtest/gtest.h>

namespace
{
using juce::Font;
using Link = HtmlRunReader::Link;

// Bit flags, so nested styles are written as B | I.
constexpr int B = Font::bold, I = Font::italic, U = Font::underlined;
constexpr juce::uint32 white = 0xffffffff, yellow = 0xffffff00;

// The defaults are the style of a fresh reader, so a case names only what its markup changes. The
// values are positional: { "bold", 18, B } repeats the size to reach the flags and leaves colour
// and face at white Verdana.
struct ExpectedRun
{
    const char* text;
    float size = 18.0f;
    int flags = 0;
    juce::uint32 colour = white;
    const char* face = "Verdana";
};

// One row of the table: the name shown when it fails, the markup, and the runs in reading order.
// Neighbouring pieces of text with the same style are expected as a single run, as in "ei" from an
// em followed by an i. Images do not belong here, since the test rejects image pieces.
struct MarkupCase
{
    const char* what;
    const char* markup;
    std::vector<ExpectedRun> runs;
};

// Writes line feeds as \n, so that a failure message stays on one line and shows how many there
// are.
juce::String printable (const juce::String& s)
{
    return s.replace ("\n", "\\n");
}

// Each markup is read by a fresh reader (Verdana 18, plain, white).
const MarkupCase markupCases[] = {
    { "plain text is one run", "plain text", { { "plain text" } } },
    { "bold word between plain words", "a <b>bold</b> word", { { "a " }, { "bold", 18, B }, { " word" } } },
    { "strong, em, i and u", "<strong>s</strong><em>e</em><i>i</i><u>u</u>", { { "s", 18, B }, { "ei", 18, I }, { "u", 18, U } } },
    { "a closing tag toggles rather than clears", "</b>on<b>still</b>off", { { "onstill", 18, B }, { "off" } } },
    { "nested styles add up", "<b>b<i>bi</i>b</b>", { { "b", 18, B }, { "bi", 18, B | I }, { "b", 18, B } } },
    { "tag names are case-sensitive", "<B>x</B><I>y</I>", { { "xy" } } },
    { "unknown tags are ignored", "<div>a</div><table class=\"t\">b", { { "ab" } } },

    { "lt and gt show a tag literally", "&lt;b&gt;x", { { "<b>x" } } },
    { "every named entity", "&nbsp;&amp;&quot;&lt;&gt;&laquo;&raquo;", { { " &\"<>\xc2\xab\xc2\xbb" } } },
    { "decimal character codes", "&#65;&#8364;&#233;", { { "A\xe2\x82\xac\xc3\xa9" } } },
    { "unknown entities and bad codes insert nothing", "a&copy;b&#x41;c&#;d&#0;e&#1114112;f&#55296;g", { { "abcdefg" } } },
    { "a lone ampersand swallows up to the next semicolon", "R&D dept; next", { { "R next" } } },

    { "br with a space is a line break", "a<br />b<br>c<br class=\"x\">d", { { "a\nb\nc\nd" } } },
    { "br/ without a space is no line break", "a<br/>b", { { "ab" } } },
    { "a space after a line break is dropped", "a<br />  b<br />\n c", { { "a\nb\nc" } } },
    { "two spaces show as one", "two  spaces", { { "two spaces" } } },
    { "a source line break shows as one space", "line\nbreak", { { "line break" } } },
    { "blank source lines show as one space", "one\n\n\ntwo", { { "one two" } } },
    { "CR LF counts as one line feed", "a\r\nb", { { "a b" } } },
    { "> outside a tag is text", "a>b", { { "a>b" } } },
    { "< inside a tag restarts it", "<<b>x", { { "x", 18, B } } },
    { "an unterminated tag is dropped", "abc<b class=", { { "abc" } } },
    { "an unterminated entity is dropped", "abc&amp", { { "abc" } } },

    { "h2 then text", "<h2>Title</h2>text", { { "Title", 32 }, { "\n\ntext" } } },
    { "h1", "<h1>T</h1>", { { "T", 36 }, { "\n\n" } } },
    { "h3", "<h3>T</h3>", { { "T", 28 }, { "\n\n" } } },
    { "h4", "<h4>T</h4>", { { "T", 24 }, { "\n\n" } } },
    { "a space after a heading is dropped", "<h3>T</h3> \n x", { { "T", 28 }, { "\n\nx" } } },

    { "font colour is opaque and returns", "<font color=\"#A0A0A0\">grey</font>back", { { "grey", 18, 0, 0xffa0a0a0 }, { "back" } } },
    { "font colour with alpha wraps around", "<font color=\"#80FF0000\">x", { { "x", 18, 0, 0x7fff0000 } } },
    { "font size and face return", "<font size=\"14\" face=\"Courier\">x</font>y", { { "x", 14, 0, white, "Courier" }, { "y" } } },
    { "unquoted font values are not recognised", "<font size=14 color=#ff0000>x", { { "x" } } },
    { "small and big", "<small>s</small><big>b</big>", { { "s", 13.5f }, { "b", 22.5f } } },

    { "link inside bold loses the bold", "<b>x<a href=\"http://a.b\">link</a>y</b>z", { { "x", 18, B }, { "link", 18, U, yellow }, { "y" }, { "z", 18, B } } },
    { "link colour returns to the font colour", "<font color=\"#00FF00\"><a href=\"x\">l</a>g", { { "l", 18, U, yellow }, { "g", 18, 0, 0xff00ff00 } } },

    { "list items", "<ul><li>one</li><li>two</li></ul>after", { { "\n  - one\n  - two\nafter" } } },
    { "a list item does not drop the next space", "<li> x", { { "\n  -  x" } } },
    { "ordered list ends with a line feed", "<ol><li>a</ol> b", { { "\n  - a\nb" } } },
    { "paragraphs", "a<p>b</p>c<p class=\"x\"> d", { { "a\nb\nc\nd" } } },

    { "span style declarations",
      "<span style=\"color:#00FF00; font-weight: bold; font-size: 20px; "
      "font-family: 'DejaVu Serif'; text-decoration: underline\">s</span>t",
      { { "s", 20, B | U, 0xff00ff00, "DejaVu Serif" }, { "t" } } },
    { "span: a semicolon inside single quotes does not split", "<span style=\"font-family: 'a;b'; bogus\">s", { { "s", 18, 0, white, "a;b" } } },
    { "span: size without px and weight without bold change nothing",
      "<span style=\"font-size: 20pt; font-weight: normal\">s",
      { { "s" } } },
    { "closing span clears the style flags", "<b><span style=\"color:#FF0000\">r</span>x", { { "r", 18, B, 0xffff0000 }, { "x" } } },

    { "pre keeps every character", "<pre>a  b\n c</pre>d  e", { { "a  b\n c", 12, 0, white, "<Monospaced>" }, { "d e" } } },
    { "pre clears bold", "<b><pre>x</pre>", { { "x", 12, 0, white, "<Monospaced>" } } },
};
} // namespace

TEST (HtmlRunReader, EveryMarkupGivesItsRuns)
{
    for (const auto& c : markupCases)
    {
        HtmlRunReader reader;
        const auto document = reader.read (juce::String::fromUTF8 (c.markup));

        SCOPED_TRACE (c.what);
        // The loop below indexes both lists, so their lengths must agree first. A mismatch ends
        // the whole test, and the cases after it are not run.
        ASSERT_EQ (document.pieces.size(), c.runs.size()) << printable (document.getText());

        for (size_t i = 0; i < c.runs.size(); ++i)
        {
            const auto& run = document.pieces[i].run;
            const auto& expected = c.runs[i];

            EXPECT_FALSE (document.pieces[i].isImage);
            // The expected texts hold UTF-8 bytes, such as \xc2\xab, which have to be decoded
            // before the comparison.
            EXPECT_EQ (printable (run.text), printable (juce::String::fromUTF8 (expected.text))) << "run " << i;
            EXPECT_FLOAT_EQ (run.fontSize, expected.size) << "run " << i;
            EXPECT_EQ (run.styleFlags, expected.flags) << "run " << i;
            // Compared with the alpha included. For the case #80FF0000 the expected 0x7fff0000 is
            // what 32 bits keep of 0xff000000 + 0x80ff0000: the alpha bytes add up to 0x17f, and
            // the carry is lost. Six-digit colours have a top byte of 0 and come out opaque.
            EXPECT_EQ (run.colour.getARGB(), expected.colour) << "run " << i;
            EXPECT_EQ (run.fontFace, juce::String (expected.face)) << "run " << i;
        }
    }
}

// The tag ends in a quote character, so neither the 2 of the tag name, which would give 32, nor
// the 1 inside the id, which would give 36, sets the size. The plain headings in the table follow
// the same sum: h1 gives 36, h4 gives 24.
TEST (HtmlRunReader, HeadingSizeFollowsTheLastCharacterOfTheTag)
{
    // Only the last character counts: "h2 id=x" reads as a number 0 and gives (10 - 0) * 4.
    HtmlRunReader reader;
    const auto document = reader.read ("<h2 id=\"x1\">T</h2>");

    ASSERT_FALSE (document.pieces.empty());
    EXPECT_FLOAT_EQ (document.pieces.front().run.fontSize, 40.0f);
}

// Ranges count characters of the shown text, not of the markup, and exclude their end. The text is
// "ab one cd two": "one" covers 3 to 5 and "two" 10 to 12, hence { 3, 6 } and { 10, 13 }.
TEST (HtmlRunReader, LinksCarryTheirTargetAndCharacterRange)
{
    HtmlRunReader reader;
    const auto document = reader.read ("ab <a href=\"http://x.org/a\">one</a> cd <a href=\"page2\">two</a>");

    const std::vector<Link> expected { { "http://x.org/a", { 3, 6 } }, { "page2", { 10, 13 } } };
    EXPECT_EQ (document.links, expected);

    // Ties the ranges to the text itself: cutting it at these positions must give back the words
    // of the links.
    EXPECT_EQ (document.getText().substring (3, 6), "one");
    EXPECT_EQ (document.getText().substring (10, 13), "two");
    EXPECT_EQ (document.pieces[1].run.linkTarget, "http://x.org/a");
    // Piece 2 is the " cd " between the links; its empty target shows that a link ends at its
    // closing tag.
    EXPECT_EQ (document.pieces[2].run.linkTarget, "");
}

// Further attributes become part of the target: a" title="b loses its quotes and is read as "a
// title=b". A tag without "href=" still makes a link, with an empty target.
TEST (HtmlRunReader, LinkTargetIsEverythingAfterHrefWithoutQuotes)
{
    struct TargetCase
    {
        const char* markup;
        const char* target;
    };
    const TargetCase cases[] = {
        { "<a href=\"help.htm\">x</a>", "help.htm" },
        { "<a href=\"a\" title=\"b\">x</a>", "a title=b" },
        { "<a href=plain>x</a>", "plain" },
        { "<a hrefx>x</a>", "" },
    };

    for (const auto& c : cases)
    {
        HtmlRunReader reader;
        const auto document = reader.read (c.markup);
        ASSERT_EQ (document.links.size(), 1u) << c.markup;
        EXPECT_EQ (document.links[0].target, c.target) << c.markup;
    }
}

// One reader is used throughout, because its style flags and its character count outlive a read(),
// while the returned document holds only the pieces and links of its own markup.
TEST (HtmlRunReader, StyleAndCountCarryOverUntilReset)
{
    HtmlRunReader reader;
    reader.read ("<b>12345");

    auto document = reader.read ("x");
    ASSERT_EQ (document.pieces.size(), 1u);
    // This markup has no tag; the bold comes from the <b> that the first read left open.
    EXPECT_EQ (document.pieces[0].run.styleFlags, B);

    document = reader.read ("<a href=\"t\">y</a>");
    ASSERT_EQ (document.links.size(), 1u);
    // The count runs on over the reads: five digits and the "x" come first, so "y" is character 6.
    EXPECT_EQ (document.links[0].range, juce::Range<int> (6, 7));

    reader.restartCount();
    reader.resetStyle();
    document = reader.read ("<b>z</b><a href=\"t\">w</a>");
    ASSERT_EQ (document.links.size(), 1u);
    // After the restart "z" is character 0 and "w" is character 1; without it the range would go
    // on from the seven characters read before.
    EXPECT_EQ (document.links[0].range, juce::Range<int> (1, 2));
    EXPECT_EQ (reader.getCharacterCount(), 2);
    EXPECT_EQ (reader.getStyleFlags(), 0);
}

// An image takes up room in the text as line feeds, one for each whole 18-point line that fits its
// height: 219 / 18 gives 12, 110 / 18 gives 6 and 22 / 18 gives 1. A quoted width scales the
// height in proportion, so 68 of 680 makes 219 into 21.9, rounded to 22. A width of 0 or one
// without quotes leaves the image at its own size.
TEST (HtmlRunReader, ImagesComeFromTheEmbeddedAssets)
{
    struct ImageCase
    {
        const char* markup;
        int width, height, lineFeeds;
    };
    const ImageCase cases[] = {
        { "<img src=\"logo_Zel_680x219.png\">", 680, 219, 12 },              // 219 / 18 = 12.2
        { "<img src=\"logo_Zel_680x219.png\" width=\"340\">", 340, 110, 6 }, // 109.5 rounds up
        { "<img src=\"logo_Zel_680-x219.png\" width=\"68\">", 68, 22, 1 },   // "-" is dropped
        { "<img src=\"logo_Zel_680x219.png\" width=\"0\">", 680, 219, 12 },
        { "<img src=\"logo_Zel_680x219.png\" width=340>", 680, 219, 12 },
    };

    for (const auto& c : cases)
    {
        HtmlRunReader reader;
        const auto document = reader.read (juce::String ("ab") + c.markup + "c");

        SCOPED_TRACE (c.markup);
        // The pieces are "ab", the image and "c"; the ASSERTs protect the access to pieces[1]
        // below.
        ASSERT_EQ (document.pieces.size(), 3u);
        ASSERT_TRUE (document.pieces[1].isImage);

        const auto& image = document.pieces[1].image;
        EXPECT_TRUE (image.image.isValid());
        EXPECT_EQ (image.width, c.width);
        EXPECT_EQ (image.height, c.height);
        // The image sits after the two characters of "ab", at the first of its line feeds.
        EXPECT_EQ (image.characterIndex, 2);
        EXPECT_EQ (document.getText(), "ab" + juce::String::repeatedString ("\n", c.lineFeeds) + "c");
    }
}

// Covers an unknown name, a src without quotes, a missing src and a file that is no image. The
// text around the tag must close up, with no line feeds left behind.
TEST (HtmlRunReader, ImagesThatAreNotEmbeddedAreIgnored)
{
    const char* cases[] = { "<img src=\"missing.png\">", "<img src=logo_Zel_680x219.png>", "<img>",
                            "<img src=\"help.htm\">" };

    for (const auto* markup : cases)
    {
        HtmlRunReader reader;
        const auto document = reader.read (juce::String ("a") + markup + "b");
        EXPECT_EQ (document.getText(), "ab") << markup;

        // The number of pieces is left open, since only the joined text and the absence of an
        // image matter here.
        for (const auto& piece : document.pieces)
            EXPECT_FALSE (piece.isImage) << markup;
    }
}

// Follows the names JUCE's BinaryData gives to embedded files. This is also why
// "logo_Zel_680-x219.png" finds the logo in the image cases above.
TEST (HtmlRunReader, ResourceNamesDropHyphensAndUnderscoreDots)
{
    EXPECT_EQ (HtmlRunReader::toResourceName ("my-logo.png"), "mylogo_png");
    EXPECT_EQ (HtmlRunReader::toResourceName ("a.b.c"), "a_b_c");
}
