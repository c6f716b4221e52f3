#include "LayoutPreview.h"

#include "layout/LayoutSyntax.h"

#include <cstring>
#include <limits>

namespace
{
// Long enough for any sensible panel ID, short enough for every file system.
constexpr int maxIdCharactersInFileName = 64;

// Lets queued asynchronous updates (layouts, repaints the controls ask for) happen before a
// page is drawn, as they would have in the running program by the time anybody looks.
void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

//==============================================================================
/** Stands in for the program's editor: a black window holding the interface, which it
    scales to fit and centres just as the editor does.
*/
class LayoutPreview::Window : public juce::Component
{
public:
    Window()
    {
        addAndMakeVisible (ui);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    void resized() override
    {
        if (ui.getWidth() <= 0 || ui.getHeight() <= 0 || getWidth() <= 0 || getHeight() <= 0)
            return;

        const auto scale = juce::jmin ((float) getWidth() / (float) ui.getWidth(),
                                       (float) getHeight() / (float) ui.getHeight());
        ui.setTransform (juce::AffineTransform::scale (scale));
        ui.centreWithSize (ui.getWidth(), ui.getHeight());
    }

    //==============================================================================
    /** The program is a standalone application, so the preview shows what it would show.
        Without the program's device settings there is nothing to put on a settings page.
    */
    class Interface : public PluginUI
    {
    protected:
        bool runsStandalone() const override { return true; }
        std::unique_ptr<juce::Component> createDeviceSettingsComponent() override { return nullptr; }
    };

    Interface ui;
};

//==============================================================================
LayoutPreview::LayoutPreview()
    : window (std::make_unique<Window>())
{
    auto& ui = window->ui;
    ui.onParameterSkipped = [this, &ui] (const juce::String& id, const juce::String& reason) {
        // Parameters are built right after their page, so the newest page is theirs.
        const auto pageNumber = ui.getNumPages();
        const auto* page = ui.getPage (pageNumber - 1);
        skipped.push_back ({ pageNumber, page != nullptr ? page->getName() : juce::String(), id, reason });
    };
}

LayoutPreview::~LayoutPreview() = default;

PluginUI& LayoutPreview::getInterface() noexcept
{
    return window->ui;
}

juce::Rectangle<int> LayoutPreview::getLayoutBounds() const
{
    return { window->ui.getWidth(), window->ui.getHeight() };
}

//==============================================================================
juce::String LayoutPreview::load (const juce::File& layoutFile)
{
    const auto name = layoutFile.getFullPathName();

    if (layoutFile.isDirectory())
        return "cannot read " + name + ": it is a folder";

    if (! layoutFile.existsAsFile())
        return "cannot read " + name + ": no such file";

    juce::MemoryBlock data;

    if (! layoutFile.loadFileAsData (data))
        return "cannot read " + name;

    auto* bytes = static_cast<const char*> (data.getData());
    auto size = data.getSize();

    if (size >= 3 && std::memcmp (bytes, "\xEF\xBB\xBF", 3) == 0)
    {
        bytes += 3;
        size -= 3;
    }

    // An empty file has no data block at all, and the C library may not be handed a null one.
    if (size > (size_t) std::numeric_limits<int>::max()
        || (size > 0 && (std::memchr (bytes, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))))
        return name + " is not a layout: it is not UTF-8 text";

    if (auto error = build (juce::String::fromUTF8 (bytes, (int) size), layoutFile.getParentDirectory()); error.isNotEmpty())
        return name + " " + error;

    return {};
}

juce::String LayoutPreview::build (const juce::String& layoutText, const juce::File& resourceFolder)
{
    auto& ui = window->ui;

    // As the editor does it: the interface is visible before it is built, so that its page
    // host is laid out, and the tab bar has its usual depth.
    ui.setResourceFolder (resourceFolder);
    ui.tabs->setTabBarDepth (30);
    ui.buildFromXml (layoutText);
    settle();

    if (ui.getNumPages() == 0)
        return explainMissingPages (layoutText);

    return {};
}

juce::String LayoutPreview::explainMissingPages (const juce::String& layoutText) const
{
    using namespace LayoutSyntax;

    // The builder turns these down before reading any XML, and they must not be read here either.
    if (layoutText.containsIgnoreCase ("<!DOCTYPE"))
        return "is not a layout: it holds a document type declaration";

    if (hasProcessingInstruction (layoutText))
        return "is not a layout: it holds a processing instruction";

    if (elementNestingDepth (layoutText) > maxNestingDepth)
        return "is not a layout: its elements nest more than " + juce::String (maxNestingDepth) + " deep";

    juce::XmlDocument document (layoutText);
    const auto root = document.getDocumentElement();

    if (root == nullptr)
    {
        const auto why = document.getLastParseError();
        return "is not a layout: " + (why.isNotEmpty() ? why : juce::String ("it holds no XML element"));
    }

    if (! root->getTagName().equalsIgnoreCase ("Product"))
        return "is not a layout: its root element is <" + root->getTagName() + ">, not <Product>";

    if (findChildIgnoringCase (*root, "MainWindow") == nullptr)
        return "is not a layout: its <Product> has no <MainWindow>";

    return "has no pages: its <MainWindow> holds no <Panel>";
}

//==============================================================================
std::vector<LayoutPreview::Page> LayoutPreview::renderPages (juce::Rectangle<int> windowSize, float scale, juce::String& error)
{
    auto& ui = window->ui;
    const auto size = windowSize.isEmpty() ? getLayoutBounds() : windowSize.withZeroOrigin();

    if (size.isEmpty())
    {
        error = "the layout's Product gives no Width and Height; choose a size with --size";
        return {};
    }

    const auto pixels = (double) size.getWidth() * scale * (double) size.getHeight() * scale;

    if (! (scale > 0.0f) || pixels > (double) maxPixelsPerPage)
    {
        error = "a page of " + juce::String (size.getWidth()) + " x " + juce::String (size.getHeight())
            + " at scale " + juce::String (scale) + " is too large to draw";
        return {};
    }

    window->setBounds (size);
    settle();

    std::vector<Page> pages;

    for (int i = 0; i < ui.getNumPages(); ++i)
    {
        ui.tabs->setCurrentTabIndex (i);
        settle();
        pages.push_back ({ pageFileName (i + 1, ui.getPage (i)->getName()),
                           window->createComponentSnapshot (window->getLocalBounds(), true, scale) });
    }

    ui.tabs->setCurrentTabIndex (0);
    return pages;
}

//==============================================================================
juce::String LayoutPreview::pageFileName (int pageNumber, const juce::String& panelId)
{
    juce::String id;

    for (auto c : panelId.substring (0, maxIdCharactersInFileName))
        id << ((c < 128 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '_' || c == '-' || c == '.' ? c : (juce::juce_wchar) '_');

    return juce::String (pageNumber).paddedLeft ('0', 2) + "-" + (id.isNotEmpty() ? id : juce::String ("page")) + ".png";
}

juce::String LayoutPreview::writePages (const std::vector<Page>& pages, const juce::File& folder)
{
    if (folder.existsAsFile())
        return "cannot write to " + folder.getFullPathName() + ": it is a file, not a folder";

    if (! folder.isDirectory())
        if (const auto result = folder.createDirectory(); result.failed())
            return "cannot create " + folder.getFullPathName() + ": " + result.getErrorMessage();

    // All pictures are written under temporary names first and only then moved into place;
    // whatever fails before that leaves the folder as it was.
    std::vector<std::unique_ptr<juce::TemporaryFile>> written;

    for (const auto& page : pages)
    {
        auto temporary = std::make_unique<juce::TemporaryFile> (folder.getChildFile (page.fileName));

        if (! writePng (page.image, temporary->getFile()))
            return "cannot write " + temporary->getFile().getFullPathName();

        written.push_back (std::move (temporary));
    }

    for (auto& temporary : written)
        if (! temporary->overwriteTargetFileWithTemporary())
            return "cannot move " + temporary->getFile().getFullPathName() + " into place as " + temporary->getTargetFile().getFullPathName();

    return {};
}
