#pragma once

#include "HtmlRunReader.h"

#include <functional>
#include <memory>

//==============================================================================
/** Read-only, scrollable styled text with clickable links and pictures, from a small subset
    of HTML (see HtmlRunReader for what it understands).

    Links whose target starts with "http" open in the default browser; any other target goes
    to onLinkClicked. Hovering an "http" link shows its target in a small box.
*/
class ZelHtmlTextEdit : public juce::Component
{
public:
    //==============================================================================
    ZelHtmlTextEdit();
    ~ZelHtmlTextEdit() override;

    /** Called with the target of a clicked link that does not start with "http". */
    std::function<void (const juce::String& target)> onLinkClicked;

    //==============================================================================
    /** Empties the text, its links and pictures; with resetStyle the style also returns to
        Verdana 18 in white on opaque black.
    */
    void clearContent (bool resetStyle);

    /** Appends the rendered markup to what is shown; call clearContent (false) first to
        replace it.
    */
    void setHtml (const juce::String& markup);

    void setBackgroundColour (juce::Colour);
    void setLinkPopupEnabled (bool shouldShowLinkTargets);

    /** Touch-screen behaviour: dragging anywhere scrolls the text and selects nothing. */
    void setMobileStyle (bool shouldUseMobileStyle);

    juce::TextEditor& getTextEditor() noexcept { return *textEditor; }

    //==============================================================================
    /** The links of the text, in document order. */
    const std::vector<HtmlRunReader::Link>& getLinks() const noexcept { return links; }

    /** The target of the link at a point of this view, or an empty string. */
    juce::String getLinkTargetAt (juce::Point<int> positionInView) const;

    int getContentHeight() const noexcept { return contentHeight; }
    int getNumImages() const noexcept { return images.size(); }
    juce::ImageComponent* getImage (int index) const { return images[index]; }

    bool isLinkPopupVisible() const noexcept { return linkPopupVisible; }
    juce::String getLinkPopupText() const { return linkPopupText; }

    /** Where the hover box is drawn: its corner kept inside the view. */
    juce::Rectangle<int> getLinkPopupBounds() const;

    static constexpr int linkPopupHeight = 25;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

protected:
    /** Opens an "http" target; tests replace it to keep the browser closed. */
    virtual void openInBrowser (const juce::String& target);

private:
    //==============================================================================
    const HtmlRunReader::Link* findLinkAt (const juce::MouseEvent&) const;
    juce::Component* getTextArea() const;
    void placeImage (const HtmlRunReader::Image&);
    void insertRun (const HtmlRunReader::Run&);

    //==============================================================================
    std::unique_ptr<juce::TextEditor> textEditor;
    std::unique_ptr<juce::Component> touchShield;
    juce::Viewport dragViewport;

    HtmlRunReader reader; // the current and saved font, size, style flags and colours

    bool linkPopupEnabled = true;
    bool mobileStyle = false;
    int contentHeight = 0;

    bool linkPopupVisible = false;
    juce::String linkPopupText;
    juce::Point<int> linkPopupPosition;
    juce::Font linkPopupFont;
    int linkPopupWidth = 100;

    juce::OwnedArray<juce::ImageComponent> images;
    std::vector<HtmlRunReader::Link> links;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelHtmlTextEdit)
};
