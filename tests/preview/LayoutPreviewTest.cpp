/*
 * Takes small layouts written as XML text through the preview's stages: loading or building,
 * drawing the pages, and writing them as PNG files. A layout has to be built before its pages can
 * be rendered, and the stages report trouble as text, with an empty string for success. The
 * command tests run the same path from an argument list and check the exit code and both output
 * streams. Tables of cases hold the inputs that are refused or altered, with the exact wording
 * expected for them.
 */
#include <gtest/gtest.h>

#include "preview/LayoutPreview.h"
#include "preview/LayoutPreviewCommand.h"
#include "support/TemporaryFolders.h"

#include <set>
#include <sstream>

namespace
{
//==============================================================================
juce::String product (const juce::String& panels, const juce::String& size = "Width=\"200\" Height=\"100\"")
{
    // `size` goes in as finished attribute text, so passing "" makes a Product without Width and
    // Height.
    return "<Product Name=\"P\" Code=\"C\" " + size + "><MainWindow>" + panels + "</MainWindow></Product>";
}

// Nothing is escaped, so the arguments have to be valid inside XML as they stand. The Name differs
// from the ID, so output that used the wrong one of the two would not match.
juce::String panel (const juce::String& id, const juce::String& colour, const juce::String& parameters = {})
{
    return "<Panel ID=\"" + id + "\" Name=\"" + id + " page\" Color=\"" + colour + "\">" + parameters + "</Panel>";
}

class TemporaryFolder
{
public:
    // The folder exists as long as this object does. The destructor also runs when a fatal
    // assertion leaves the test early, so nothing stays on disk then either.
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    // Initialised before the constructor's body runs, so createDirectory already has its path.
    juce::File folder = TemporaryFolders::unique ("ticklane-preview");
};

//==============================================================================
struct NameCase
{
    int page;
    const char* id;
    const char* expected;
};
// Page numbers are padded to two digits, and an empty ID becomes "page". In these cases letters,
// digits, dots, hyphens and underscores stay, while other characters become one underscore apiece:
// the two bytes of the last ID's first letter are one character and give one underscore. That
// literal is split because "be" would otherwise be read as more hex digits of the escape.
const NameCase nameCases[] = {
    { 1, "panel_main", "01-panel_main.png" },
    { 12, "Help-2.x", "12-Help-2.x.png" },
    { 100, "x", "100-x.png" },
    { 3, "", "03-page.png" },
    { 4, "../../etc/passwd", "04-.._.._etc_passwd.png" },
    { 5, "a\\b:c d", "05-a_b_c_d.png" },
    { 6, "/abs", "06-_abs.png" },
    { 7, "\xc3\x9c"
         "ber",
      "07-_ber.png" },
};

TEST (LayoutPreview, PageFileNamesStayInsideTheirFolder)
{
    // Used for path arithmetic alone; nothing is created there.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("out");

    for (const auto& c : nameCases)
    {
        // fromUTF8 is needed for the ID with a character outside ASCII; the plain String
        // constructor expects ASCII.
        const auto name = LayoutPreview::pageFileName (c.page, juce::String::fromUTF8 (c.id));
        EXPECT_EQ (name, c.expected);
        // getChildFile resolves ".." and takes an absolute path as it is, so a separator left in
        // the name would give another parent folder.
        EXPECT_EQ (folder.getChildFile (name).getParentDirectory(), folder) << c.id;
    }

    // Three characters for "01-", 64 for the shortened ID and four for ".png", so 71 in total.
    EXPECT_EQ (LayoutPreview::pageFileName (1, juce::String::repeatedString ("a", 300)).length(), 3 + 64 + 4);
}

//==============================================================================
struct LoadCase
{
    const char* what;
    const char* text;
    // The beginning of what follows the file's path. A case can leave the rest of the message
    // open, as "plain text" and "empty" do.
    const char* error;
};
// The "doctype" and "instruction" texts are otherwise layouts with a main window and a panel, so
// what gets them refused is the one construct they name.
const LoadCase loadCases[] = {
    { "binary", "\xff\xfe<P", "is not a layout: it is not UTF-8 text" },
    { "plain text", "hello", "is not a layout: " },
    { "empty", "", "is not a layout: " },
    { "other XML", "<html><body/></html>", "is not a layout: its root element is <html>, not <Product>" },
    { "no main window", "<Product Width=\"10\" Height=\"10\"/>", "is not a layout: its <Product> has no <MainWindow>" },
    { "no panels", "<Product><MainWindow><Parameter/></MainWindow></Product>", "has no pages: its <MainWindow> holds no <Panel>" },
    { "doctype", "<!DOCTYPE p [<!ENTITY a \"a\">]><Product><MainWindow><Panel Name=\"x\"/></MainWindow></Product>",
      "is not a layout: it holds a document type declaration" },
    { "instruction", "<Product><?x y?><MainWindow><Panel Name=\"x\"/></MainWindow></Product>",
      "is not a layout: it holds a processing instruction" },
};

TEST (LayoutPreview, LoadingSaysWhyThereIsNothingToShow)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("layout.xml");

    for (const auto& c : loadCases)
    {
        SCOPED_TRACE (c.what);
        // appendData adds at the end, so the previous case's text has to go first. Creating the
        // file anew also makes sure that one exists for the "empty" case, which has no bytes to
        // append.
        file.deleteFile();
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (file.appendData (c.text, std::strlen (c.text)));

        LayoutPreview preview;
        const auto error = preview.load (file);
        EXPECT_TRUE (error.startsWith (file.getFullPathName() + " " + c.error)) << error;
        // The message has to fit on one line, whatever the input was.
        EXPECT_FALSE (error.containsChar ('\n'));
    }

    LayoutPreview missing, folder, fine;
    EXPECT_EQ (missing.load (temp.folder.getChildFile ("none.xml")), "cannot read " + temp.folder.getChildFile ("none.xml").getFullPathName() + ": no such file");
    EXPECT_EQ (folder.load (temp.folder), "cannot read " + temp.folder.getFullPathName() + ": it is a folder");

    // A byte order mark is no reason to turn a layout down.
    const auto layout = product (panel ("p", "0xFF102030"));
    // Put together as raw bytes so that the mark comes first and nothing else is added;
    // getNumBytesAsUTF8 leaves out the terminating zero.
    juce::MemoryBlock bytes ("\xef\xbb\xbf", 3);
    bytes.append (layout.toRawUTF8(), layout.getNumBytesAsUTF8());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (fine.load (file), "");
    EXPECT_EQ (fine.getInterface().getNumPages(), 1);
}

//==============================================================================
TEST (LayoutPreview, SkippedParametersNameTheirPageAndTheReason)
{
    // Of the seven parameters, "ok" and "app" can be shown; the other five fail for a type that is
    // unknown, an image that is missing, a configuration element that is absent, or a restriction.
    // They sit on the second page so that a wrong page number would show.
    const auto secondPage =
        "<Parameter ID=\"ok\" Type=\"Label\" Width=\"10\" Height=\"10\"><Label/>fine</Parameter>"
        "<Parameter ID=\"typo\" Type=\"Lable\" Width=\"10\" Height=\"10\"><Lable/></Parameter>"
        "<Parameter ID=\"pic\" Type=\"SingleImgButton\" Width=\"10\" Height=\"10\"><SingleImgButton ButtonImage=\"gone.png\"/></Parameter>"
        "<Parameter ID=\"bare\" Type=\"TextButton\" Width=\"10\" Height=\"10\"/>"
        "<Parameter ID=\"mac\" Type=\"Label\"><Restriction ShowIf=\"Mac\"/><Label/></Parameter>"
        "<Parameter ID=\"app\" Type=\"Label\"><Restriction ShowIf=\"Standalone\"/><Label/></Parameter>"
        "<Parameter ID=\"noapp\" Type=\"Label\"><Restriction HideIf=\"Standalone\"/><Label/></Parameter>";

    LayoutPreview preview;
    // Skipped parameters are no error: build still returns an empty string, and what was left out
    // has to be asked for with getSkipped.
    ASSERT_EQ (preview.build (product (panel ("first", "0xFF000000") + panel ("second/page", "0xFF000000", secondPage)), {}), "");

    std::vector<juce::String> lines;

    // Joined into one line per entry, so a single comparison covers the page number, both IDs, the
    // reason and the order. The panel's ID appears as written, with its slash, unlike in a file
    // name.
    for (const auto& skip : preview.getSkipped())
        lines.push_back (juce::String (skip.pageNumber) + " " + skip.panelId + " " + skip.parameterId + ": " + skip.reason);

    EXPECT_EQ (lines, (std::vector<juce::String> {
                          "2 second/page typo: unknown Type \"Lable\"",
                          "2 second/page pic: missing image \"gone.png\"",
                          "2 second/page bare: Type \"TextButton\" has no <TextButton> configuration element",
                          "2 second/page mac: its Restriction (ShowIf \"Mac\", HideIf \"\") excludes it here",
                          "2 second/page noapp: its Restriction (ShowIf \"\", HideIf \"Standalone\") excludes it here",
                      }));

    // The preview counts as the standalone program.
    EXPECT_NE (preview.getInterface().findLabel ("app"), nullptr);
}

TEST (LayoutPreview, ADeviceSettingsPageIsShownEmpty)
{
    LayoutPreview preview;
    // The second panel is written out by hand because the panel helper has no place for the extra
    // attributes.
    ASSERT_EQ (preview.build (product (panel ("main", "0xFF000000")
                                       + "<Panel ID=\"devices\" Name=\"Device Settings\" Color=\"0xFF404044\" SpecialFunction=\"AudioMidiSettings\""
                                         " WithCloseButton=\"true\"/>"),
                              {}),
               "");

    juce::String error;
    const auto pages = preview.renderPages ({}, 1.0f, error);
    ASSERT_EQ (pages.size(), 2u);
    EXPECT_EQ (pages[1].fileName, "02-devices.png");
    EXPECT_EQ (pages[1].image.getPixelAt (100, 80).getARGB(), 0xFF404044u);
    // getPage counts from 0 while the file names count from 1, so this is page 02. It has no
    // children at all, although the panel asks for a close button.
    EXPECT_EQ (preview.getInterface().getPage (1)->getNumChildComponents(), 0);
}

//==============================================================================
TEST (LayoutPreview, PagesAreDrawnAsTheProgramShowsThem)
{
    LayoutPreview preview;
    ASSERT_EQ (preview.build (product (panel ("red", "0xFFC00000") + panel ("blue", "0xFF0000C0")), {}), "");

    juce::String error;
    // An empty size means the layout's own, here 200 x 100.
    auto pages = preview.renderPages ({}, 1.0f, error);
    ASSERT_EQ (pages.size(), 2u);
    EXPECT_EQ (pages[0].fileName, "01-red.png");
    EXPECT_EQ (pages[1].fileName, "02-blue.png");
    EXPECT_EQ (pages[0].image.getBounds(), juce::Rectangle<int> (200, 100));
    // Row 80 lies well below the tabs, so the pixel shows the page's plain colour.
    EXPECT_EQ (pages[0].image.getPixelAt (100, 80).getARGB(), 0xFFC00000u);
    EXPECT_EQ (pages[1].image.getPixelAt (100, 80).getARGB(), 0xFF0000C0u);

    // The tabs are drawn across the top of each page.
    std::set<juce::uint32> tabBarColours;

    // Row 15 runs through the tabs. If they were not drawn, it would hold the single red of the
    // page, so more than three colours means that something was painted over it.
    for (int x = 0; x < 200; ++x)
        tabBarColours.insert (pages[0].image.getPixelAt (x, 15).getARGB());

    EXPECT_GT (tabBarColours.size(), 3u);

    // A square window: the interface fills its width, centred, with black above and below.
    pages = preview.renderPages ({ 400, 400 }, 1.0f, error);
    ASSERT_EQ (pages.size(), 2u);
    EXPECT_EQ (pages[1].image.getBounds(), juce::Rectangle<int> (400, 400));
    // The 200 x 100 page is doubled to 400 x 200 and fills rows 100 to 299. Rows 20 and 380 are
    // therefore in the black bands, and row 250 corresponds to row 75 of the page.
    EXPECT_EQ (pages[1].image.getPixelAt (200, 20).getARGB(), 0xFF000000u);
    EXPECT_EQ (pages[1].image.getPixelAt (200, 380).getARGB(), 0xFF000000u);
    EXPECT_EQ (pages[1].image.getPixelAt (200, 250).getARGB(), 0xFF0000C0u);

    pages = preview.renderPages ({}, 2.0f, error);
    ASSERT_EQ (pages.size(), 2u);
    EXPECT_EQ (pages[0].image.getBounds(), juce::Rectangle<int> (400, 200));
    // The scale multiplies the pixels and leaves the arrangement alone, so this is the point (100,
    // 80) of the unscaled page.
    EXPECT_EQ (pages[0].image.getPixelAt (200, 160).getARGB(), 0xFFC00000u);
}

TEST (LayoutPreview, RefusesPagesWithoutASizeOrTooLargeToDraw)
{
    // Attributes for the Product and the error they lead to. In both cases the build succeeds, and
    // the size matters first when the pages are drawn. The second asks for 100000 x 100000, ten
    // thousand million pixels.
    const std::pair<const char*, const char*> cases[] = {
        { "", "the layout's Product gives no Width and Height; choose a size with --size" },
        { "Width=\"100000\" Height=\"100000\"", "a page of 100000 x 100000 at scale 1 is too large to draw" },
    };

    for (const auto& [size, expected] : cases)
    {
        LayoutPreview preview;
        ASSERT_EQ (preview.build (product (panel ("p", "0xFF000000"), size), {}), "");

        juce::String error;
        EXPECT_TRUE (preview.renderPages ({}, 1.0f, error).empty());
        EXPECT_EQ (error, expected);

        // The program would scale such a layout into its window, and so can the preview.
        EXPECT_EQ (preview.renderPages ({ 64, 32 }, 1.0f, error).size(), 1u);
    }
}

//==============================================================================
TEST (LayoutPreview, WritesEveryPageUnderItsNameAndLeavesNothingElse)
{
    TemporaryFolder temp;
    // Neither "new" nor "out" exists yet, so writePages has to create both levels.
    const auto out = temp.folder.getChildFile ("new/out");
    juce::Image small (juce::Image::RGB, 4, 3, true);

    ASSERT_EQ (LayoutPreview::writePages ({ { "01-a.png", small } }, out), "");
    // Plants a file that is no picture under the second page's name. The next call then has to
    // replace it, as well as the picture that the first call wrote.
    ASSERT_TRUE (out.getChildFile ("02-b.png").replaceWithText ("an old picture"));
    ASSERT_EQ (LayoutPreview::writePages ({ { "01-a.png", small }, { "02-b.png", small } }, out), "");

    juce::StringArray names;

    // Folders and hidden files are listed too, so a temporary file left behind by the writing
    // would show up here.
    for (const auto& f : out.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());

    // The order in which a folder is listed is not fixed, so the names are sorted before they are
    // compared.
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "01-a.png", "02-b.png" }));

    // Decoding proves that the planted text is gone: a file that is no picture would give an image
    // with empty bounds instead of 4 x 3.
    const auto decoded = juce::ImageFileFormat::loadFrom (out.getChildFile ("02-b.png"));
    EXPECT_EQ (decoded.getBounds(), juce::Rectangle<int> (4, 3));

    // A file where the folder should be: an error, and the file stays as it was.
    const auto blocked = temp.folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    EXPECT_EQ (LayoutPreview::writePages ({ { "01-a.png", small } }, blocked),
               "cannot write to " + blocked.getFullPathName() + ": it is a file, not a folder");
    EXPECT_EQ (blocked.loadFileAsString(), "x");
}

//==============================================================================
struct CommandCase
{
    std::vector<const char*> arguments;
    // The middle of the line that is expected; the test puts the program's name before it and the
    // hint about --help after it.
    const char* error;
};
// An option's value may follow as the next argument or after an equals sign, and one that is
// missing at the end is reported as "". The width 0 in "0x10" falls below the range and 20000
// above it. "1e3" and "nan" are here because an ordinary C number parser would accept both.
const CommandCase usageCases[] = {
    { {}, "wants a layout file and an output folder" },
    { { "a.xml" }, "wants a layout file and an output folder" },
    { { "a.xml", "out", "more" }, "wants a layout file and an output folder" },
    { { "a.xml", "out", "--size" }, "--size wants WIDTHxHEIGHT in pixels, each 1 to 16384, such as 1024x512, not \"\"" },
    { { "--size", "1024", "a.xml", "out" }, "--size wants WIDTHxHEIGHT in pixels, each 1 to 16384, such as 1024x512, not \"1024\"" },
    { { "--size=0x10", "a.xml", "out" }, "--size wants WIDTHxHEIGHT in pixels, each 1 to 16384, such as 1024x512, not \"0x10\"" },
    { { "--size=-5x10", "a.xml", "out" }, "--size wants WIDTHxHEIGHT in pixels, each 1 to 16384, such as 1024x512, not \"-5x10\"" },
    { { "--size", "20000x10", "a.xml", "out" }, "--size wants WIDTHxHEIGHT in pixels, each 1 to 16384, such as 1024x512, not \"20000x10\"" },
    { { "--scale", "0", "a.xml", "out" }, "--scale wants a number above 0 and up to 8, such as 2, not \"0\"" },
    { { "--scale=1e3", "a.xml", "out" }, "--scale wants a number above 0 and up to 8, such as 2, not \"1e3\"" },
    { { "--scale", "nan", "a.xml", "out" }, "--scale wants a number above 0 and up to 8, such as 2, not \"nan\"" },
    { { "--verbose", "a.xml", "out" }, "unknown option --verbose" },
};

// Runs the command in this process with string streams in place of the console. `out` and `err`
// are replaced, not added to, and the exit code is returned.
int runCommand (const std::vector<const char*>& arguments, std::string& out, std::string& err)
{
    juce::StringArray args;

    for (auto* a : arguments)
        args.add (a);

    std::ostringstream o, e;
    const auto code = LayoutPreviewCommand::run (args, o, e);
    out = o.str();
    err = e.str();
    return code;
}

TEST (LayoutPreviewCommand, WrongArgumentsGiveOneLineAndExitCodeTwo)
{
    for (const auto& c : usageCases)
    {
        std::string out, err;
        EXPECT_EQ (runCommand (c.arguments, out, err), LayoutPreviewCommand::usageError) << c.error;
        EXPECT_EQ (err, std::string ("ticklane-layout: ") + c.error + " (see ticklane-layout --help)\n");
        // Complaints go to the error stream alone, so a script that reads the normal output gets
        // nothing.
        EXPECT_EQ (out, "");
    }

    std::string out, err;
    // One path is too few for a normal run, but --help takes precedence and the command succeeds.
    EXPECT_EQ (runCommand ({ "a.xml", "--help" }, out, err), LayoutPreviewCommand::success);
    EXPECT_EQ (out, LayoutPreviewCommand::helpText().toStdString());
    EXPECT_EQ (err, "");
}

TEST (LayoutPreviewCommand, PrintsWhatWasSkippedAndWhatWasWritten)
{
    TemporaryFolder temp;
    // The space in the name checks that the path goes through as one argument.
    const auto layout = temp.folder.getChildFile ("my layout.xml");
    ASSERT_TRUE (layout.replaceWithText (product (panel ("main", "0xFF303030",
                                                         "<Parameter ID=\"k\" Type=\"Knobb\"><Knobb/></Parameter><Parameter ID=\"pic\" Type=\"SingleImgButton\"><SingleImgButton ButtonImage=\"x.png\"/></Parameter>"))));
    const auto out = temp.folder.getChildFile ("out");

    std::string printed, err;
    // The options come after the paths here, one in each spelling. The raw pointers stay valid
    // because `layout` and `out` outlive the call. Skipped parameters do not change the exit code.
    ASSERT_EQ (runCommand ({ layout.getFullPathName().toRawUTF8(), out.getFullPathName().toRawUTF8(), "--size=100x50", "--scale", "1.5" },
                           printed, err),
               LayoutPreviewCommand::success)
        << err;

    // Skipped parameters come first, each under its page's file name without the extension,
    // followed by a line for the file written.
    EXPECT_EQ (printed, "01-main: skipped \"k\": unknown Type \"Knobb\"\n"
                        "01-main: skipped \"pic\": missing image \"x.png\"\n"
                        "wrote "
                   + out.getChildFile ("01-main.png").getFullPathName().toStdString() + "\n");
    EXPECT_EQ (err, "");
    // 100 x 50 at scale 1.5 gives 150 x 75 pixels, so the size option replaces the layout's own
    // 200 x 100 before the scale is applied.
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (out.getChildFile ("01-main.png")).getBounds(), juce::Rectangle<int> (150, 75));
}
} // namespace
