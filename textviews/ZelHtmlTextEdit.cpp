/*
 * Shows marked-up help text in a read-only text editor. setHtml() has the reader turn markup into
 * pieces, inserts the runs as styled text, lays pictures over the text area as child components,
 * and keeps the links as character ranges. Mouse handlers turn a position into a text index and
 * look it up in those ranges. This works because the reader's character count and the editor's
 * text are cleared together and grow together. In mobile style the editor sits at full height
 * inside dragViewport, which then does the scrolling.
 */
#include "ZelHtmlTextEdit.h"

ZelHtmlTextEdit::ZelHtmlTextEdit()
    : textEditor (std::make_unique<juce::TextEditor>())
{
    using juce::TextEditor;

    textEditor->setScrollbarsShown (false);
    textEditor->setMultiLine (true, true);
    textEditor->setReadOnly (true);
    textEditor->setPopupMenuEnabled (false);
    textEditor->setLineSpacing (1.1f);
    textEditor->setIndents (5, 20);
    textEditor->setColour (TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEditor->setColour (TextEditor::highlightColourId, findColour (TextEditor::backgroundColourId).contrasting (1.0f));
    textEditor->setColour (TextEditor::highlightedTextColourId, findColour (TextEditor::highlightColourId).contrasting (1.0f));

    linkPopupFont = HtmlRunReader::makeFont ("Arial", 14.0f, juce::Font::plain);

    addAndMakeVisible (*textEditor);
    // Gives the editor the reader's starting font and colours before any text arrives.
    clearContent (true);
    resized();

    // The text editor takes the mouse; listening through it is how links get found.
    addMouseListener (this, true);
}

ZelHtmlTextEdit::~ZelHtmlTextEdit()
{
    removeMouseListener (this);
    // The viewport may be holding the editor without owning it, so it lets go before the editor is
    // destroyed.
    dragViewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void ZelHtmlTextEdit::clearContent (bool resetStyle)
{
    // The count restarts with the emptied editor; otherwise the ranges of later links would be
    // shifted by the length of the old text.
    reader.restartCount();
    links.clear();
    // Pictures are components on top of the text, so clearing the editor's text does not remove
    // them.
    images.clear();

    textEditor->clear();
    textEditor->setCaretPosition (0);
    textEditor->repaint();

    // Without a reset, the next markup carries on in the style the last one ended with.
    if (resetStyle)
    {
        reader.resetStyle();
        textEditor->setFont (HtmlRunReader::makeFont (reader.getFontFace(), reader.getFontSize(), reader.getStyleFlags()));
        textEditor->setColour (juce::TextEditor::textColourId, juce::Colours::white);
        textEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    }
}

void ZelHtmlTextEdit::setHtml (const juce::String& markup)
{
    // The markup is added to what is already shown; a new page needs clearContent() first.
    const auto document = reader.read (markup);

    // Inserting moves the caret and scrolls the editor to the end; a reader expects to stay
    // where they were (at the top of a new page), and the editor's own scroll back to a caret
    // at 0 would stop short of the top indent.
    auto* scroller = getTextArea() != nullptr ? getTextArea()->findParentComponentOfClass<juce::Viewport>() : nullptr;
    const auto viewPosition = scroller != nullptr ? scroller->getViewPosition() : juce::Point<int>();

    // The order matters: a picture is placed by the text height reached when its turn comes.
    for (const auto& piece : document.pieces)
    {
        if (piece.isImage)
            placeImage (piece.image);
        else
            insertRun (piece.run);
    }

    // The ranges already count from the start of the whole text, so they are appended without an
    // offset.
    links.insert (links.end(), document.links.begin(), document.links.end());
    // Measured after the last insertion, as resized() gives the editor this height in mobile
    // style.
    contentHeight = textEditor->getTextHeight();

    if (scroller != nullptr)
        scroller->setViewPosition (viewPosition);

    if (mobileStyle)
        resized();
}

void ZelHtmlTextEdit::insertRun (const HtmlRunReader::Run& run)
{
    // Font and colour apply to text inserted from now on, so both are set before the insertion.
    textEditor->setFont (HtmlRunReader::makeFont (run.fontFace, run.fontSize, run.styleFlags));
    textEditor->setColour (juce::TextEditor::textColourId, run.colour);
    // Text goes in at the caret, which a click may have moved, and would replace a selection;
    // moving to the end avoids both.
    textEditor->moveCaretToEnd();
    textEditor->insertTextAtCaret (run.text);
}

// The top is two font heights above the end of the text so far: with 200 of text and a font height
// of 18 it is 200 - 36 = 164.
void ZelHtmlTextEdit::placeImage (const HtmlRunReader::Image& image)
{
    auto* textArea = getTextArea();

    if (textArea == nullptr)
        return;

    auto* component = images.add (std::make_unique<juce::ImageComponent>());
    component->setImage (image.image, juce::RectanglePlacement::stretchToFit);
    // Clicks pass through the picture to the text area beneath.
    component->setInterceptsMouseClicks (false, false);

    // The picture covers the line it was named in; the line feeds that follow it in the
    // text push what comes next below it.
    component->setBounds (textEditor->getLeftIndent(),
                          textEditor->getTextHeight() - juce::roundToInt (2.0f * image.fontHeight),
                          image.width, image.height);
    // As a child of the text area, the picture scrolls with the text.
    textArea->addAndMakeVisible (component);
}

// TextEditor offers no access to its inner viewport, so it is found among the children. The result
// is the component that holds the text, or null if there is no viewport.
juce::Component* ZelHtmlTextEdit::getTextArea() const
{
    for (auto* child : textEditor->getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport->getViewedComponent();

    return nullptr;
}

//==============================================================================
void ZelHtmlTextEdit::setBackgroundColour (juce::Colour colour)
{
    // Lasts until clearContent() is called with a style reset, which sets black again.
    textEditor->setColour (juce::TextEditor::backgroundColourId, colour);
}

void ZelHtmlTextEdit::setLinkPopupEnabled (bool shouldShowLinkTargets)
{
    linkPopupEnabled = shouldShowLinkTargets;
}

void ZelHtmlTextEdit::setMobileStyle (bool shouldUseMobileStyle)
{
    if (shouldUseMobileStyle == mobileStyle)
        return;

    mobileStyle = shouldUseMobileStyle;

    if (mobileStyle)
    {
        // A plain component over the text takes the presses, so a drag scrolls the viewport
        // instead of selecting text.
        touchShield = std::make_unique<juce::Component>();
        // The shield takes its cursor from the editor, so the hand that mouseMove() sets there
        // still shows.
        touchShield->setMouseCursor (juce::MouseCursor::ParentCursor);
        textEditor->addAndMakeVisible (*touchShield);

        // Moves the editor into the viewport; false leaves its ownership with textEditor.
        dragViewport.setViewedComponent (textEditor.get(), false);
        // Both bars are hidden, and scrolling without a bar is allowed vertically but not
        // horizontally.
        dragViewport.setScrollBarsShown (false, false, true, false);
        dragViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
        addAndMakeVisible (dragViewport);
    }
    else
    {
        // The viewport releases the editor before this view takes it back as a direct child.
        dragViewport.setViewedComponent (nullptr, false);
        removeChildComponent (&dragViewport);
        touchShield.reset();
        addAndMakeVisible (*textEditor);
    }

    resized();
}

//==============================================================================
const HtmlRunReader::Link* ZelHtmlTextEdit::findLinkAt (const juce::MouseEvent& e) const
{
    // Events arrive from nested children too, so the position is first converted to the editor's
    // coordinates.
    const auto index = textEditor->getTextIndexAt (e.getEventRelativeTo (textEditor.get()).getPosition());

    for (const auto& link : links)
        if (link.range.contains (index))
            return &link;

    return nullptr;
}

juce::String ZelHtmlTextEdit::getLinkTargetAt (juce::Point<int> positionInView) const
{
    const auto index = textEditor->getTextIndexAt (textEditor->getLocalPoint (this, positionInView));

    for (const auto& link : links)
        if (link.range.contains (index))
            return link.target;

    return {};
}

void ZelHtmlTextEdit::mouseMove (const juce::MouseEvent& e)
{
    // Each move first undoes the hand and the popup, then looks for a link afresh. Leaving a link
    // therefore hides the popup, and moving along one shows it again at the new position.
    if (textEditor->getMouseCursor() != juce::MouseCursor::NormalCursor)
    {
        textEditor->setMouseCursor (juce::MouseCursor::NormalCursor);
        linkPopupVisible = false;
        repaint();
    }

    const auto* link = findLinkAt (e);

    if (link == nullptr)
        return;

    textEditor->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    textEditor->updateMouseCursor();

    // Targets within the help text get the hand but no popup. The prefix matches https as well.
    if (link->target.startsWith ("http") && linkPopupEnabled)
    {
        linkPopupText = link->target;
        // Rounded up, with 5 pixels on each side: a text 120.3 wide gives 121 + 10 = 131.
        linkPopupWidth = (int) std::ceil (linkPopupFont.getStringWidthFloat (linkPopupText)) + 10;
        linkPopupPosition = e.getEventRelativeTo (this).getPosition() + juce::Point<int> (15, 15);
        linkPopupVisible = true;
        repaint();
    }
}

void ZelHtmlTextEdit::mouseUp (const juce::MouseEvent& e)
{
    // A drag selects or, in mobile style, scrolls; only a click follows a link, however long
    // the button was held.
    if (e.source.hasMovedSignificantlySincePressed())
        return;

    const auto* link = findLinkAt (e);

    if (link == nullptr)
        return;

    // Web addresses open in the browser; other targets are left to the owner's callback, if one is
    // set.
    if (link->target.startsWith ("http"))
        openInBrowser (link->target);
    else if (onLinkClicked != nullptr)
        onLinkClicked (link->target);
}

void ZelHtmlTextEdit::openInBrowser (const juce::String& target)
{
    juce::URL (target).launchInDefaultBrowser();
}

//==============================================================================
juce::Rectangle<int> ZelHtmlTextEdit::getLinkPopupBounds() const
{
    // In a view 400 wide a popup of 131 asked for at 450 moves back to 269. The outer limit of 0
    // wins when the popup is wider than the view, so its start stays visible.
    const auto x = juce::jmax (0, juce::jmin (linkPopupPosition.x, getWidth() - linkPopupWidth));
    const auto y = juce::jmax (0, juce::jmin (linkPopupPosition.y, getHeight() - linkPopupHeight));
    return { x, y, linkPopupWidth, linkPopupHeight };
}

// Drawn after the children, because the editor fills the view and would cover anything drawn in
// paint().
void ZelHtmlTextEdit::paintOverChildren (juce::Graphics& g)
{
    if (! linkPopupVisible)
        return;

    const auto box = getLinkPopupBounds();
    g.setColour (juce::Colour (0xfff5f5dc));
    g.fillRoundedRectangle (box.toFloat(), 5.0f);
    g.setColour (juce::Colours::black);
    g.setFont (linkPopupFont);
    g.drawText (linkPopupText, box, juce::Justification::centred, true);
}

void ZelHtmlTextEdit::resized()
{
    // In mobile style the editor is as tall as its content, so dragViewport has the whole text to
    // scroll; otherwise it fills the view and scrolls inside itself.
    textEditor->setBounds (0, 0, getWidth(), mobileStyle ? contentHeight : getHeight());

    if (mobileStyle)
    {
        // The shield has to span the whole text, not just the visible part, to catch presses after
        // scrolling.
        touchShield->setBounds (textEditor->getLocalBounds());
        dragViewport.setBounds (getLocalBounds());
    }
}
