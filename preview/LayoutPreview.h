#pragma once

#include "layout/PluginUI.h"

#include <vector>

/** Builds a layout description as the program does and renders its pages to pictures, for
    the authors of layouts: they see each page without rebuilding the program, and hear about
    every parameter the builder left out, which the program itself passes over in silence.

    The preview counts as the standalone program, so "Standalone" applies to Restriction
    elements. A device settings page stays empty: the device settings exist only while the
    program runs. No display and no audio device are needed.
*/
class LayoutPreview
{
public:
    /** A parameter the builder left out, and why. */
    struct Skip
    {
        int pageNumber = 0; // counted from 1
        juce::String panelId, parameterId, reason;
    };

    /** One rendered page and the file name it is saved under. */
    struct Page
    {
        juce::String fileName;
        juce::Image image;
    };

    LayoutPreview();
    ~LayoutPreview();

    /** Reads the layout file and builds it, looking for the files it names in the layout's
        own folder first. Returns an empty text on success, otherwise one line saying why there
        is nothing to show: the file can't be read, is not a layout, or has no pages.
    */
    juce::String load (const juce::File& layoutFile);

    /** As load(), from the text of a layout whose files are looked for in this folder. */
    juce::String build (const juce::String& layoutText, const juce::File& resourceFolder);

    const std::vector<Skip>& getSkipped() const noexcept { return skipped; }
    PluginUI& getInterface() noexcept;

    /** The size of the layout as its Product gives it. */
    juce::Rectangle<int> getLayoutBounds() const;

    /** Renders every page as the program shows it in a window of this size: scaled to fit,
        centred, black around it. An empty size means the layout's own size. Each picture has
        scale pixels per window pixel. Returns the pages, or an empty list and the reason in
        error when there is nothing sensible to draw.
    */
    std::vector<Page> renderPages (juce::Rectangle<int> windowSize, float scale, juce::String& error);

    /** "NN-ID.png": the page number with at least two digits and the panel ID with every
        character that has no place in a file name replaced, so that no layout text can make
        the name reach outside the folder it is written to.
    */
    static juce::String pageFileName (int pageNumber, const juce::String& panelId);

    /** Writes the pages to PNG files in the folder (created when missing). Every file is
        written under a temporary name first and moved into place only when all of them were
        written, so a failure leaves no partial picture. Returns an empty text on success,
        otherwise one line saying what failed.
    */
    static juce::String writePages (const std::vector<Page>& pages, const juce::File& folder);

    /** The largest picture renderPages() draws, in pixels. */
    static constexpr juce::int64 maxPixelsPerPage = 8192 * 8192;

private:
    class Window;

    juce::String explainMissingPages (const juce::String& layoutText) const;

    std::unique_ptr<Window> window;
    std::vector<Skip> skipped;

    JUCE_DECLARE_NON_COPYABLE (LayoutPreview)
};
