/*
 * Runs a text entry from one method: showEditor sets up the prompt and the editor, builds a new OK
 * button, starts the fade and schedules the keyboard focus. Return and OK go through commit, which
 * delivers the text and then cancels; Escape and clicks on the dark layer go straight to cancel,
 * which is showEditor with show false. Positions are worked out inside showEditor alone, so the
 * component needs its size before that call.
 */
#include "MobileStyleTextEditor.h"

namespace
{
// Longer than the fade, so the focus is requested after the fade-in has had its time.
constexpr int focusDelayMs = 250;
constexpr int fadeMs = 200;
} // namespace

//==============================================================================
void MobileStyleTextEditor::TextEditorWithClearButton::mouseUp (const juce::MouseEvent& e)
{
    // The hit area is the circle's bounding square, so a click in its corners empties the text
    // too.
    if (clearButtonArea.toNearestInt().contains (e.getPosition()))
        setText ({}, false);

    juce::TextEditor::mouseUp (e);
}

void MobileStyleTextEditor::TextEditorWithClearButton::paint (juce::Graphics& g)
{
    juce::TextEditor::paint (g);

    const auto contrast = findColour (juce::TextEditor::backgroundColourId).contrasting (1.0f);
    g.setColour (contrast.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (clearButtonArea);

    const auto inner = std::max (clearButtonArea.getWidth() - 10.0f, 0.0f);
    const auto left = clearButtonArea.getX() + 5.0f;
    const auto top = clearButtonArea.getY() + 5.0f;

    g.setColour (contrast);
    g.drawLine (left, top, left + inner, top + inner, 1.5f);
    g.drawLine (left + inner, top, left, top + inner, 1.5f);
}

void MobileStyleTextEditor::TextEditorWithClearButton::resized()
{
    // An editor 200 wide and 40 high gets a circle of 28 at x = 166, which leaves 6 pixels above,
    // below and to the right. Heights up to 12 give an empty circle.
    const auto side = (float) std::max (getHeight() - 12, 0);
    clearButtonArea = { (float) (getWidth() - getHeight() + 6), 6.0f, side, side };
    juce::TextEditor::resized();
}

//==============================================================================
MobileStyleTextEditor::MobileStyleTextEditor (int maxLengthToUse, const juce::String& allowedCharactersToUse)
    : maxLength (maxLengthToUse), allowedCharacters (allowedCharactersToUse)
{
    setColour (juce::Label::backgroundColourId, juce::Colour (0xFF000000));
    addChildComponent (prompt);
    addChildComponent (editor);
}

MobileStyleTextEditor::~MobileStyleTextEditor()
{
    // The animator is shared by the whole desktop and may still be fading this component; false
    // drops the fade without jumping to its end.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
}

//==============================================================================
void MobileStyleTextEditor::showEditor (bool show, const juce::String& promptText, const juce::String& initialText,
                                        int editorWidth, int height)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (! show)
    {
        animator.fadeOut (this, fadeMs);
        return;
    }

    const auto overlayColour = findColour (juce::Label::backgroundColourId);
    const juce::Font font (0.85f * (float) height);

    prompt.setVisible (true);
    prompt.setText (promptText, juce::dontSendNotification);
    prompt.setSize ((int) std::ceil (font.getStringWidthFloat (promptText)), height);
    prompt.setFont (font);
    prompt.setCentreRelative (0.5f, 0.05f);
    prompt.setInterceptsMouseClicks (false, false);

    editor.setVisible (true);
    editor.setInputRestrictions (maxLength, allowedCharacters);
    editor.setSelectAllWhenFocused (true);
    editor.setFont (font);
    editor.setSize (editorWidth, height);
    editor.setCentreRelative (0.46f, 0.16f);
    editor.setColour (juce::TextEditor::backgroundColourId, overlayColour);
    editor.setColour (juce::TextEditor::textColourId, overlayColour.contrasting (1.0f));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFF3399FF));
    editor.onReturnKey = [this] { commit(); };
    editor.onEscapeKey = [this] { cancel(); };
    // Comes after the font and the text colour, because a TextEditor applies those to text
    // inserted later, not to text it already holds.
    editor.setText (initialText, false);

    juce::Timer::callAfterDelay (focusDelayMs, [safeThis = juce::WeakReference<MobileStyleTextEditor> (this)] {
        if (safeThis == nullptr)
            return;

        safeThis->editor.setVisible (true);

        // The entry may have been dismissed during the delay, and a component that is not showing
        // cannot take the keyboard focus.
        if (safeThis->editor.isShowing())
            safeThis->editor.grabKeyboardFocus();
    });

    okButton = std::make_unique<juce::TextButton> ("OK");
    addAndMakeVisible (*okButton);
    okButton->setBounds (editor.getRight() + 5, editor.getY(), 80, editor.getHeight());
    okButton->setColour (juce::TextButton::buttonColourId, overlayColour);
    okButton->onClick = [this] { commit(); };

    animator.fadeIn (this, fadeMs);
}

void MobileStyleTextEditor::commit()
{
    if (onTextEntered)
        onTextEntered (editor.getText());

    cancel();
}

void MobileStyleTextEditor::cancel()
{
    showEditor (false, {}, {}, 0, 0);
}

//==============================================================================
void MobileStyleTextEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));
}

void MobileStyleTextEditor::mouseUp (const juce::MouseEvent& e)
{
    // A press on the dark layer that is released over the editor keeps the entry open. The prompt
    // lets clicks through, so they land here as well.
    if (! editor.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        cancel();
}
