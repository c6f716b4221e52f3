/*
 * Drives the HTML text view through its public calls and checks what a user would meet: text,
 * colours, links, the link box, pictures and scrolling. Markup goes in, and the checks then read
 * the editor's text, the link ranges and picture components, or the exact pixel colours of a
 * snapshot. Positions are derived from a link's character range, so they follow the fonts in use.
 * Hover events are handed to the view directly, while clicks and drags pass through
 * SyntheticMouse. The last two tests build their own panel and can also leave their pictures on
 * disk.
 */
#include "resources/EmbeddedAssets.h"
#include <textviews/ZelHtmlTextEdit.h>

#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
/** Keeps the browser closed and remembers what would have been opened. */
class TestHtmlView : public ZelHtmlTextEdit
{
public:
    // Holds the targets in the order they were opened, duplicates included. It is never emptied by
    // itself, so a test that clicks in a loop must clear it before each round.
    juce::StringArray openedInBrowser;

protected:
    // The base version is not called, so no test run can start a real browser.
    void openInBrowser (const juce::String& target) override { openedInBrowser.add (target); }
};

/** A hover event for calling mouseMove directly; clicks go through the window instead. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position)
{
    // One time serves both as the event's and as the press's, and the position is likewise used
    // twice. The event therefore shows no movement and no waiting.
    const auto now = juce::Time::getCurrentTime();
    const auto at = position.toFloat();
    // The position counts from the top left of the component passed in, which is also named as the
    // event's origin. A caller that hovers over another component must convert the point first.
    return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, at, now, 1, false };
}

/** The middle of a character range, in the text editor's coordinates. */
juce::Point<int> centreOf (juce::TextEditor& editor, juce::Range<int> characters)
{
    return editor.getTextBounds (characters).getBounds().getCentre();
}

// Only exact matches count, so the blended pixels at the edges of letters are left out and the
// expected numbers must stay well below the area a word covers. The right and bottom edges are
// exclusive, and an empty area gives 0.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() == colour.getARGB())
                ++count;

    return count;
}

/** Writes a snapshot for a person to look at when TICKLANE_SNAPSHOT_DIR names a folder. */
void keepSnapshot (const juce::Image& snapshot, const char* fileName)
{
    // An unset variable gives the empty default, so an ordinary run writes nothing.
    const auto folder = juce::SystemStats::getEnvironmentVariable ("TICKLANE_SNAPSHOT_DIR", {});

    if (folder.isEmpty())
        return;

    auto file = juce::File (folder).getChildFile (fileName);
    // A FileOutputStream continues at the end of an existing file. Without the deletion a second
    // run would put its picture behind the old one, and viewers would go on showing the first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (snapshot, out);
}

/** A panel of the help page's colour with the view on it, as the layout places it. */
struct Panel : public juce::Component
{
    explicit Panel (juce::Colour colourToUse) : colour (colourToUse) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }
    juce::Colour colour;
};

// Each test gets a new fixture and so a new view. Style, links and callbacks carry over between
// calls within one test, but not from one test to the next.
class HtmlView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setSize (400, 300);
    }

    void show (const juce::String& markup)
    {
        // The false keeps the current style, so a tag left open by one call still affects the next
        // call in the same test. Tests that need the starting style must call clearContent (true)
        // themselves.
        view.clearContent (false);
        view.setHtml (markup);
    }

    void moveTo (juce::Point<int> inEditor) { view.mouseMove (mouseEventAt (editor(), inEditor)); }
    // Clicks go through the view's window, so that the framework judges the movement.
    void clickAt (juce::Point<int> inEditor, bool dragged = false)
    {
        if (dragged)
            SyntheticMouse::drag (editor(), inEditor.toFloat(), { 20.0f, 0.0f });
        else
            SyntheticMouse::clickAt (editor(), inEditor.toFloat());
    }

    juce::TextEditor& editor() { return view.getTextEditor(); }

    TestHtmlView view;
};
} // namespace

//==============================================================================
TEST_F (HtmlView, StartsEmptyWhiteOnBlackAndReadOnly)
{
    EXPECT_TRUE (editor().isEmpty());
    EXPECT_TRUE (editor().isReadOnly());
    EXPECT_TRUE (editor().isMultiLine());
    EXPECT_FALSE (editor().isPopupMenuEnabled());
    // Later checks build on these two indents: a picture's x of 5, the 20 added to the content
    // height and the heading's smallest y of 20. Change them together.
    EXPECT_EQ (editor().getLeftIndent(), 5);
    EXPECT_EQ (editor().getTopIndent(), 20);
    EXPECT_EQ (editor().findColour (juce::TextEditor::backgroundColourId), juce::Colours::black);
    EXPECT_EQ (editor().findColour (juce::TextEditor::textColourId), juce::Colours::white);
    EXPECT_EQ (editor().findColour (juce::TextEditor::outlineColourId).getAlpha(), 0);
    // The editor fills the view exactly, so outside the mobile style a point in the editor is the
    // same point in the view. The checks of the link box rely on this.
    EXPECT_EQ (editor().getBounds(), view.getLocalBounds());
    EXPECT_TRUE (view.getLinks().empty());
}

TEST_F (HtmlView, InsertsTheRunsWithTheirColours)
{
    show ("a <b>bold</b> word<br /><font color=\"#00FF00\" size=\"60\">MMM</font> back");

    EXPECT_EQ (editor().getText(), "a bold word\nMMM back");
    // One line in size 60 plus the top indent of 20 is the least height possible, and the first
    // line comes on top of that.
    EXPECT_GT (view.getContentHeight(), 60 + 20);

    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds());
    // "a bold word" takes the characters 0 to 10 and the line feed is 11, so the three letters of
    // "MMM" are 12 to 14. The end of a range is exclusive, hence 15.
    const auto greenLine = editor().getTextBounds ({ 12, 15 }).getBounds();
    const auto firstLine = editor().getTextBounds ({ 0, 11 }).getBounds();

    EXPECT_GT (countPixels (snapshot, greenLine, juce::Colour (0xff00ff00)), 100);
    EXPECT_GT (countPixels (snapshot, firstLine, juce::Colours::white), 20);
    // No green in the first line shows that the font tag colours only the text after it, not what
    // was inserted before.
    EXPECT_EQ (countPixels (snapshot, firstLine, juce::Colour (0xff00ff00)), 0);
}

TEST_F (HtmlView, TransparentBackgroundShowsThePanel)
{
    // The panel is destroyed before the fixture's view. That does no harm, as a JUCE component
    // lets go of its children without deleting them.
    Panel panel (juce::Colour (0xff404044));
    panel.setSize (400, 300);
    panel.addAndMakeVisible (view);
    view.setBackgroundColour (juce::Colour (0x00000000));
    show ("text");

    const auto snapshot = panel.createComponentSnapshot (panel.getLocalBounds());
    // The point lies far below the single line of text, so only the background can decide its
    // colour. The view's own black would show here if the alpha of 0 were ignored.
    EXPECT_EQ (snapshot.getPixelAt (200, 250).getARGB(), 0xff404044u);
}

TEST_F (HtmlView, ClearContentKeepsOrResetsTheStyle)
{
    // Both bold tags stay open on purpose, and the link and the picture give the clearing
    // something to remove.
    show ("<b>open bold <a href=\"t\">link</a> <b>x <img src=\"logo_Zel_680x219.png\" width=\"100\">");
    ASSERT_EQ (view.getLinks().size(), 1u);
    ASSERT_EQ (view.getNumImages(), 1);

    show ("kept");
    EXPECT_EQ (editor().getText(), "kept");
    EXPECT_TRUE (view.getLinks().empty());
    EXPECT_EQ (view.getNumImages(), 0);
    EXPECT_TRUE (editor().getFont().isBold()); // the style left open goes on

    view.clearContent (true);
    view.setHtml ("<a href=\"t\">y</a>");
    ASSERT_EQ (view.getLinks().size(), 1u);
    // The range starts at 0 only if the character count began again with the clearing. A count
    // left from the earlier content would push the link to the right.
    EXPECT_EQ (view.getLinks()[0].range, juce::Range<int> (0, 1));
    EXPECT_FALSE (editor().getFont().isBold());
}

//==============================================================================
TEST_F (HtmlView, HoveringAnHttpLinkShowsTheHandAndTheTargetBox)
{
    show ("see <a href=\"http://ticklane.example.org\">the site</a> or <a href=\"page2\">page two</a> here");
    ASSERT_EQ (view.getLinks().size(), 2u);

    const auto overSite = centreOf (editor(), view.getLinks()[0].range);
    moveTo (overSite);

    EXPECT_TRUE (editor().getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    ASSERT_TRUE (view.isLinkPopupVisible());
    EXPECT_EQ (view.getLinkPopupText(), "http://ticklane.example.org");

    const auto box = view.getLinkPopupBounds();
    // The box hangs 15 pixels right of and below the mouse. The link is near the top left of a 400
    // x 300 view, so nothing has to push the box back inside.
    EXPECT_EQ (box.getPosition(), overSite + juce::Point<int> (15, 15));
    EXPECT_EQ (box.getHeight(), 25);
    EXPECT_GT (box.getWidth(), 100);

    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds());
    // The sample is taken 3 pixels below the top edge of a box 25 high, where the background shows
    // rather than the letters of the target.
    EXPECT_EQ (snapshot.getPixelAt (box.getX() + 6, box.getY() + 3).getARGB(), 0xfff5f5dcu);

    // A link of our own: the hand, but no box.
    moveTo (centreOf (editor(), view.getLinks()[1].range));
    EXPECT_TRUE (editor().getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_FALSE (view.isLinkPopupVisible());

    // Off every link: the arrow again.
    moveTo ({ 10, 250 });
    EXPECT_TRUE (editor().getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_FALSE (view.isLinkPopupVisible());
}

TEST_F (HtmlView, LinkPopupCanBeSwitchedOff)
{
    show ("<a href=\"http://x.org\">site</a>");
    view.setLinkPopupEnabled (false);

    // Switching off the box must not switch off the link: the hand still has to appear.
    moveTo (centreOf (editor(), view.getLinks()[0].range));
    EXPECT_TRUE (editor().getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_FALSE (view.isLinkPopupVisible());
}

TEST_F (HtmlView, LinkBoxStaysInsideTheView)
{
    // One link over many lines, so the mouse can be anywhere over it.
    const auto words = juce::String::repeatedString ("word ", 600);

    // The mouse position is in editor coordinates, and the target's length decides how wide the
    // box becomes.
    struct ClampCase
    {
        const char* what;
        int width, height;
        juce::Point<int> mouse;
        const char* target;
    };
    const ClampCase cases[] = {
        { "room enough", 400, 300, { 20, 40 }, "http://a.org" },
        { "at the right edge", 400, 300, { 380, 40 }, "http://a.org" },
        { "at the bottom", 400, 300, { 20, 290 }, "http://a.org" },
        { "in the corner", 400, 300, { 380, 290 }, "http://a.org" },
        { "wider than view", 120, 300, { 60, 40 }, "http://example.org/a/path/much/wider/than/the/view" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        view.setSize (c.width, c.height);
        show (juce::String ("<a href=\"") + c.target + "\">" + words + "</a>");
        // The text is much longer than the view. With the caret at the start the editor shows the
        // top, so the mouse positions lie on lines full of words.
        editor().setCaretPosition (0);
        moveTo (c.mouse);
        ASSERT_TRUE (view.isLinkPopupVisible());

        const auto box = view.getLinkPopupBounds();
        // This is where the box would go with room enough. For the mouse at y 290 it is 305, and a
        // box 25 high in a view of 300 must then move up to 275.
        const auto wanted = c.mouse + juce::Point<int> (15, 15);

        EXPECT_GE (box.getX(), 0);
        EXPECT_GE (box.getY(), 0);
        EXPECT_LE (box.getBottom(), c.height);
        EXPECT_LE (box.getX(), wanted.x);
        EXPECT_LE (box.getY(), wanted.y);

        // A box that fits must end inside the right edge. One that is wider than the view cannot,
        // so it starts at 0 and the beginning of the target stays readable.
        if (box.getWidth() <= c.width)
            EXPECT_LE (box.getRight(), c.width);
        else
            EXPECT_EQ (box.getX(), 0);

        // Moved only as far as it must be.
        EXPECT_TRUE (box.getX() == wanted.x || box.getRight() == c.width || box.getX() == 0);
        EXPECT_TRUE (box.getY() == wanted.y || box.getBottom() == c.height);
    }
}

TEST_F (HtmlView, ClicksOpenHttpTargetsInTheBrowserAndReportTheOthers)
{
    // The choice rests on how the target begins: lower-case http and https go to the browser and
    // the rest to the callback. The upper-case entry pins down that the comparison minds the case.
    struct ClickCase
    {
        const char* target;
        bool toBrowser;
    };
    const ClickCase cases[] = {
        { "http://ticklane.example.org", true },
        { "https://ticklane.example.org/help", true },
        { "page2", false },
        { "mailto:studio@example.org", false },
        { "HTTP://upper.case", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        juce::StringArray reported;
        // The callback refers to this round's list, which ends with the round, so it has to be set
        // again before the next click.
        view.onLinkClicked = [&] (const juce::String& target) { reported.add (target); };
        view.openedInBrowser.clear();

        show (juce::String ("x <a href=\"") + c.target + "\">the link</a> y");
        clickAt (centreOf (editor(), view.getLinks()[0].range));

        // Exactly one of the two lists receives the target, and it receives it once. Comparing
        // whole arrays also catches a click that is reported twice.
        EXPECT_EQ (view.openedInBrowser, c.toBrowser ? juce::StringArray (c.target) : juce::StringArray());
        EXPECT_EQ (reported, c.toBrowser ? juce::StringArray() : juce::StringArray (c.target));
    }
}

TEST_F (HtmlView, ClicksBesideLinksOrAfterDragsDoNothing)
{
    int reports = 0;
    view.onLinkClicked = [&] (const juce::String&) { ++reports; };
    show ("plain words <a href=\"page2\">link</a> more plain words");

    clickAt (centreOf (editor(), { 0, 5 }));
    // This press begins on the link, unlike the one before, so only the movement can keep it from
    // counting as a click.
    clickAt (centreOf (editor(), view.getLinks()[0].range), true);
    EXPECT_EQ (reports, 0);

    view.onLinkClicked = nullptr;
    clickAt (centreOf (editor(), view.getLinks()[0].range)); // an empty callback is skipped
    EXPECT_TRUE (view.openedInBrowser.isEmpty());
}

TEST_F (HtmlView, ALinkHeldStillIsFollowedHoweverLongAndADragIsNot)
{
    juce::StringArray reported;
    view.onLinkClicked = [&] (const juce::String& target) { reported.add (target); };
    show ("plain words <a href=\"page2\">a link of some length</a> and <a href=\"http://x.org\">a site</a>");

    // Every kind of press is tried on both links, so the callback and the browser are held to the
    // same judgement of click or drag.
    for (const auto& c : SyntheticMouse::pressCases)
    {
        reported.clear();
        view.openedInBrowser.clear();

        SyntheticMouse::press (editor(), c, centreOf (editor(), view.getLinks()[0].range).toFloat());
        SyntheticMouse::press (editor(), c, centreOf (editor(), view.getLinks()[1].range).toFloat());

        EXPECT_EQ (reported, c.isClick ? juce::StringArray ("page2") : juce::StringArray()) << c.name;
        EXPECT_EQ (view.openedInBrowser, c.isClick ? juce::StringArray ("http://x.org") : juce::StringArray()) << c.name;
    }
}

//==============================================================================
TEST_F (HtmlView, ImagesSitInTheTextAreaWithRoomMadeBelow)
{
    show ("above<br /><img src=\"logo_Zel_680x219.png\" width=\"340\">below");
    ASSERT_EQ (view.getNumImages(), 1);

    const auto* image = view.getImage (0);
    EXPECT_EQ (image->getWidth(), 340);
    // The height follows the width in the picture's own proportions: 219 * 340 / 680 is 109.5,
    // which rounds to 110.
    EXPECT_EQ (image->getHeight(), 110);
    EXPECT_EQ (image->getX(), 5);
    EXPECT_TRUE (image->isVisible());

    // It scrolls with the text: its parent is the editor's scrolled content.
    ASSERT_NE (image->getParentComponent(), nullptr);
    EXPECT_TRUE (editor().isParentOf (image));
    // A direct child of the editor would stay in place while the text moves, so the parent has to
    // be the holder inside it.
    EXPECT_NE (image->getParentComponent(), &editor());

    const auto text = editor().getText();
    // The word is looked up in the editor's own text, so the check does not depend on how many
    // characters make the room for the picture.
    const auto belowLine = editor().getTextBounds ({ text.indexOf ("below"), text.length() }).getBounds();
    const auto aboveLine = editor().getTextBounds ({ 0, 5 }).getBounds();
    // The picture's area is converted to editor coordinates before the two are compared. The line
    // may begin up to 25 pixels above the picture's bottom edge.
    EXPECT_GE (belowLine.getY(), editor().getLocalArea (image, image->getLocalBounds()).getBottom() - 25);
    EXPECT_GT (belowLine.getY(), aboveLine.getBottom() + 100);
}

TEST_F (HtmlView, OddMarkupKeepsLinksOnTheirText)
{
    // Whatever comes before, a link's range must still cover its own text in the editor.
    const char* prefixes[] = {
        "<font size=\"0\">tiny</font>",
        "<font size=\"-5\" face=\"\">odd</font>",
        "<span style=\"font-family: ''; font-size: 0px\">empty face</span>",
        "&#99999999999;&#-1;&#;&;",
        "<img src=\"logo_Zel_680x219.png\" width=\"99999999\">",
        "<a href=\"\"></a></a></a>",
        "</b></i></u></font></span></small></big></h2></pre>",
        "<pre>\r\n\t tabs\r</pre>",
        "<b><b><b><i><i><u>deep</u></i></i></b></b></b>",
    };

    for (const auto* prefix : prefixes)
    {
        SCOPED_TRACE (prefix);
        // Nothing resets the style between rounds, so each prefix also meets whatever the ones
        // before it left behind.
        show (juce::String (prefix) + " before <a href=\"t\">the link</a> after");

        ASSERT_FALSE (view.getLinks().empty());
        // A prefix may add links of its own, as the one with the empty href might, so the link
        // under test is taken from the end of the list.
        const auto& link = view.getLinks().back();
        EXPECT_EQ (link.target, "t");
        EXPECT_EQ (editor().getText().substring (link.range.getStart(), link.range.getEnd()), "the link");
    }
}

//==============================================================================
TEST_F (HtmlView, MobileStyleScrollsByDraggingAndLetsNothingBeSelected)
{
    const auto words = juce::String::repeatedString ("word ", 300);
    view.setLinkPopupEnabled (false);
    view.setMobileStyle (true);
    show ("<a href=\"http://x.org\">site</a> " + words + "<a href=\"end\">last</a>");

    auto* viewport = editor().findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (viewport, nullptr);
    EXPECT_EQ (viewport->getParentComponent(), &view);
    EXPECT_EQ (viewport->getBounds(), view.getLocalBounds());
    EXPECT_EQ (viewport->getScrollOnDragMode(), juce::Viewport::ScrollOnDragMode::all);
    EXPECT_FALSE (viewport->isVerticalScrollBarShown());
    // In this style the editor is as tall as its whole content and the viewport does the
    // scrolling. The editor itself has nothing left to scroll.
    EXPECT_EQ (editor().getHeight(), view.getContentHeight());
    EXPECT_GT (view.getContentHeight(), view.getHeight());

    // Presses land on the cover, not on the editor, so no selection can start.
    view.setVisible (true);
    // getComponentAt finds nothing in an invisible component, and a new one starts out invisible.
    // That is why the view is made visible just before.
    auto* hit = view.getComponentAt (juce::Point<int> (100, 100));
    ASSERT_NE (hit, nullptr);
    EXPECT_NE (hit, &editor());
    EXPECT_EQ (hit->getParentComponent(), &editor());

    // Links are still found through the cover, also after scrolling, and no box appears.
    juce::StringArray reported;
    view.onLinkClicked = [&] (const juce::String& target) { reported.add (target); };
    // Content height less view height is the furthest the viewport can scroll, which brings the
    // last link into sight.
    viewport->setViewPosition (0, view.getContentHeight() - view.getHeight());
    const auto last = centreOf (editor(), view.getLinks()[1].range);

    // The link's centre is known in editor coordinates but the event belongs to the cover, so the
    // point is converted first.
    view.mouseMove (mouseEventAt (*hit, hit->getLocalPoint (&editor(), last)));
    EXPECT_TRUE (editor().getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_FALSE (view.isLinkPopupVisible());

    SyntheticMouse::clickAt (*hit, hit->getLocalPoint (&editor(), last).toFloat());
    EXPECT_EQ (reported, juce::StringArray ("end"));

    view.setMobileStyle (false);
    // Leaving the mobile style must take the editor out of the viewport again and give it back the
    // view's size, not the content's.
    EXPECT_EQ (editor().getParentComponent(), &view);
    EXPECT_EQ (editor().getBounds(), view.getLocalBounds());
}

//==============================================================================
TEST (HtmlHelpPage, ReadsWellOnTheHelpPanel)
{
    int size = 0;
    const auto* page = EmbeddedAssets::findResource ("help_htm", size);
    ASSERT_NE (page, nullptr);

    // As the layout places it: 1014 x 498 at (5, 10) on the panel, transparent, scrolling.
    Panel panel (juce::Colour (0xff404044));
    panel.setSize (1024, 518);
    TestHtmlView view;
    panel.addAndMakeVisible (view);
    view.setBounds (5, 10, 1014, 498);
    view.setBackgroundColour (juce::Colour (0x00000000));
    view.setLinkPopupEnabled (true);
    view.getTextEditor().setScrollbarsShown (true);
    view.setMobileStyle (false);
    view.clearContent (false);
    view.setHtml (page);
    // The caret goes back to the start so that the snapshot shows the top of the page, and the
    // heading's position is measured unscrolled.
    view.getTextEditor().setCaretPosition (0);

    // The heading shows whole, below the top indent.
    EXPECT_GE (view.getTextEditor().getTextBounds ({ 0, 1 }).getBounds().getY(), 20);

    const auto text = view.getTextEditor().getText();

    for (const auto* part : { "Zel Ticklane", "Generate the LTC Signal", "Decode the LTC Signal", "2.15.12",
                              "23.59.50.0", "Full Frame", "Quarter Frame", "Version 1.0.0", "LGPL-3.0" })
        EXPECT_TRUE (text.contains (part)) << part;

    // A "<" left in the text would mean a tag came through as words, and an "&" an entity that was
    // not decoded.
    EXPECT_FALSE (text.contains ("<"));
    EXPECT_FALSE (text.contains ("&"));
    EXPECT_FALSE (text.contains ("  \n"));

    // The headings stand out in the accent colour; the body text is white.
    const auto snapshot = panel.createComponentSnapshot (panel.getLocalBounds());
    EXPECT_GT (countPixels (snapshot, snapshot.getBounds(), juce::Colour (0xffffb35c)), 50);
    EXPECT_GT (countPixels (snapshot, snapshot.getBounds(), juce::Colours::white), 500);

    keepSnapshot (snapshot, "help_page.png");

    auto& editor = view.getTextEditor();
    // From here on everything grows until the whole page fits without scrolling, for the second
    // picture. The panel gets 20 more than the content: 10 above the view, as placed earlier, and
    // 10 below.
    editor.setSize (editor.getWidth(), view.getContentHeight());
    view.setSize (view.getWidth(), view.getContentHeight());
    panel.setSize (panel.getWidth(), view.getContentHeight() + 20);
    keepSnapshot (panel.createComponentSnapshot (panel.getLocalBounds()), "help_page_whole.png");
}

TEST (HtmlSampler, DrawsPicturesAndTheLinkBox)
{
    Panel panel (juce::Colour (0xff404044));
    panel.setSize (620, 420);
    TestHtmlView view;
    panel.addAndMakeVisible (view);
    view.setBounds (10, 10, 600, 400);
    view.setHtml ("<h3>Sampler</h3><i>italic</i>, <b>bold</b>, <u>underlined</u>, <small>small</small>, <big>big</big>, "
                  "<span style=\"color:#40C0FF; font-family: 'DejaVu Serif'\">serif span</span>, "
                  "&laquo;quoted&raquo; &amp; &lt;escaped&gt;<br />"
                  "<img src=\"logo_Zel_680x219.png\" width=\"272\">"
                  "Visit <a href=\"https://ticklane.example.org\">the web site</a> or read "
                  "<a href=\"help\">the help</a>.<ul><li>first item</li><li>second item</li></ul>"
                  "<pre>01:00:00:00  pre  formatted</pre>");

    ASSERT_EQ (view.getNumImages(), 1);
    const auto* image = view.getImage (0);
    const auto link = centreOf (view.getTextEditor(), view.getLinks()[0].range);
    // The hover comes before the snapshot so that the box is in the picture. The target begins
    // with https, which shows that the box is not kept for plain http.
    view.mouseMove (mouseEventAt (view.getTextEditor(), link));
    ASSERT_TRUE (view.isLinkPopupVisible());

    const auto snapshot = view.createComponentSnapshot (view.getLocalBounds());
    keepSnapshot (snapshot, "html_sampler.png");

    // The logo's dark badge is drawn where the picture sits, over the black background.
    const auto imageArea = view.getLocalArea (image, image->getLocalBounds());
    EXPECT_GT (countPixels (snapshot, imageArea, juce::Colour (0xff1e2025)), 50);
    EXPECT_EQ (countPixels (snapshot, view.getLinkPopupBounds().reduced (6, 2), juce::Colour (0xfff5f5dc)) > 100, true);

    // The text after the picture starts below it.
    const auto text = view.getTextEditor().getText();
    const auto visit = view.getTextEditor().getTextBounds ({ text.indexOf ("Visit"), text.indexOf ("Visit") + 5 });
    EXPECT_GE (visit.getBounds().getY(), imageArea.getBottom() - 10);
}
