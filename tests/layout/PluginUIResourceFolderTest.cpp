/*
 * Checks where a layout's pictures, fonts and pages are loaded from once it has a resource folder
 * of its own. The fixture writes files to a temporary folder, hands that folder to the interface
 * and records the elements it skips. Files named like embedded assets get different contents, so
 * an image width or a piece of text reveals which source was used. The folder must be set before
 * `buildFromXml`, since resources are looked up during the build.
 */
#include "LayoutTestSupport.h"

#include "controls/SingleFrameImgButton.h"
#include "resources/EmbeddedAssets.h"
#include "textviews/ZelHtmlTextEdit.h"
#include "support/TemporaryFolders.h"

using namespace LayoutTest;

namespace
{
//==============================================================================
/** A layout's folder with files of its own, one of them named like an embedded asset, and a
    picture in the folder above it that no layout may reach.
*/
class PluginUIResourceFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = TemporaryFolders::unique ("ticklane-resources");
        folder = root.getChildFile ("layout");
        // A fatal failure in `SetUp` keeps the test body from running, while `TearDown` still runs
        // and removes the files.
        ASSERT_TRUE (folder.createDirectory());

        // Has the name of the embedded 680-pixel logo but is 20 pixels wide, so the width tells
        // the two apart.
        writePicture (folder.getChildFile ("logo_Zel_680x219.png"), 20, 10);
        writePicture (folder.getChildFile ("own.png"), 30, 15);
        writePicture (root.getChildFile ("outside.png"), 40, 20);
        // This file exists but can't be decoded, which must be treated like a missing picture.
        folder.getChildFile ("broken.png").replaceWithText ("not a picture");
        folder.getChildFile ("page.htm").replaceWithText ("<p>From the folder</p>");
        folder.getChildFile ("help.htm").replaceWithText ("<p>Our own help</p>");

        int size = 0;
        // The embedded font is copied into the folder under a name that is not its own. A label
        // using "digits.ttf" can then be compared with one using the embedded font directly.
        const auto* font = EmbeddedAssets::findResource ("LCD7segment_ttf", size);
        ASSERT_NE (font, nullptr);
        ASSERT_TRUE (folder.getChildFile ("digits.ttf").replaceWithData (font, (size_t) size));

        ui.setResourceFolder (folder);
        ui.onParameterSkipped = [this] (const juce::String& id, const juce::String& reason) { skipped.add (id + ": " + reason); };
    }

    void TearDown() override
    {
        // Deletes from the root, so the picture above the layout folder goes as well.
        root.deleteRecursively();
    }

    // Writes a PNG in one colour; the tests look at the size alone. The assertion leaves just this
    // helper, but it still marks the set-up as failed and so stops the test body.
    static void writePicture (const juce::File& file, int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // `folder` is what the layout may use. `root` is its parent and holds the picture that must
    // stay out of reach.
    juce::File root, folder;
    TestUI ui;
    // One entry per skipped element, as the identifier, a colon and the reason.
    juce::StringArray skipped;
};

// The file name goes into the attribute without escaping, so it must not contain a double quote,
// an ampersand or a less-than sign.
juce::String pictureButton (const juce::String& id, const juce::String& file)
{
    return "<Parameter ID=\"" + id + "\" Type=\"SingleImgButton\" Width=\"50\" Height=\"50\"><SingleImgButton ButtonImage=\""
        + file + "\"/></Parameter>";
}

struct PictureCase
{
    const char* id;
    const char* file;
    // The expected image width in pixels, which also identifies the source of the picture.
    int width;
}; // width 0: left out
// "icon_1024.png" is not in the folder and falls back to the embedded asset. "." names the folder
// itself, which exists but is no picture.
const PictureCase pictureCases[] = {
    { "own", "own.png", 30 },
    { "shadowing", "logo_Zel_680x219.png", 20 },
    { "embedded", "icon_1024.png", 1024 },
    { "up", "../outside.png", 0 },
    { "broken", "broken.png", 0 },
    { "folder", ".", 0 },
};

TEST_F (PluginUIResourceFolder, PicturesComeFromTheFolderFirstAndNeverFromOutsideIt)
{
    juce::String parameters;

    for (const auto& c : pictureCases)
        parameters << pictureButton (c.id, c.file);

    // This path is known only at run time, so it can't be in the table. It points to a real
    // picture, which means a refusal is due to its place and not to a missing file.
    parameters << pictureButton ("absolute", root.getChildFile ("outside.png").getFullPathName());
    ui.buildFromXml (product (panel (parameters, "ID=\"a\" Name=\"A\" Background=\"logo_Zel_680x219.png\"")));
    ASSERT_EQ (ui.getNumPages(), 1);

    for (const auto& c : pictureCases)
    {
        SCOPED_TRACE (c.id);
        auto* button = childAs<SingleFrameImgButton> (*ui.getPage (0), c.id);

        if (c.width == 0)
        {
            EXPECT_EQ (button, nullptr);
            EXPECT_TRUE (skipped.contains (juce::String (c.id) + ": missing image \"" + c.file + "\""));
        }
        else
        {
            ASSERT_NE (button, nullptr);
            EXPECT_EQ (button->getImage().getWidth(), c.width);
        }
    }

    EXPECT_EQ (childAs<SingleFrameImgButton> (*ui.getPage (0), "absolute"), nullptr);
    // Three cases of width 0 plus the absolute path make 4; another number would mean that
    // something else was skipped too.
    EXPECT_EQ (skipped.size(), 4);

    // The background is the first child and so lies behind the controls. It must follow the same
    // order of sources as the buttons: 20 pixels wide, not 680.
    auto* background = dynamic_cast<juce::ImageComponent*> (ui.getPage (0)->getChildComponent (0));
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (background->getImage().getWidth(), 20);
}

TEST_F (PluginUIResourceFolder, FontsAndPagesComeFromTheFolderFirst)
{
    ui.buildFromXml (onePage ("<Parameter ID=\"digits\" Type=\"Label\" Width=\"200\" Height=\"40\"><Label FontFace=\"digits.ttf\"/>12</Parameter>"
                              "<Parameter ID=\"lcd\" Type=\"Label\" Width=\"200\" Height=\"40\"><Label FontFace=\"LCD7segment.ttf\"/>12</Parameter>"
                              "<Parameter ID=\"page\" Type=\"HtmlView\" Width=\"300\" Height=\"100\"><HtmlView src=\"page.htm\"/></Parameter>"
                              "<Parameter ID=\"help\" Type=\"HtmlView\" Width=\"300\" Height=\"100\"><HtmlView src=\"help.htm\"/></Parameter>"));

    const auto digits = ui.findLabel ("digits")->getFont();
    // Guards the comparison below: if both fonts had failed to load, they would share the default
    // typeface and still be equal.
    EXPECT_NE (digits.getTypefaceName(), juce::Font().getTypefaceName());
    EXPECT_EQ (digits.getTypefaceName(), ui.findLabel ("lcd")->getFont().getTypefaceName());
    // The XML sets no size, so the font height follows the label: 36 is nine tenths of 40.
    EXPECT_FLOAT_EQ (digits.getHeight(), 36.0f);

    auto* page = childAs<ZelHtmlTextEdit> (*ui.getPage (0), "page");
    auto* help = childAs<ZelHtmlTextEdit> (*ui.getPage (0), "help");
    ASSERT_NE (page, nullptr);
    ASSERT_NE (help, nullptr);
    EXPECT_TRUE (page->getTextEditor().getText().contains ("From the folder"));
    // Both the folder and the embedded assets have a "help.htm". The folder's text must appear and
    // the embedded text must not.
    EXPECT_TRUE (help->getTextEditor().getText().contains ("Our own help"));
    EXPECT_FALSE (help->getTextEditor().getText().contains ("Generate the LTC Signal"));
    EXPECT_TRUE (skipped.isEmpty());
}
} // namespace
