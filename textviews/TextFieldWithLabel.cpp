/*
 * Builds a label and an editor next to each other at fixed sizes and forwards the editor's events
 * to the owner's callbacks. The layout is done once, in the constructor.
 */
#include "TextFieldWithLabel.h"

TextFieldWithLabel::TextFieldWithLabel (const juce::String& id, const juce::String& labelText,
                                        const juce::String& initialText, int labelWidth, int editorWidth, int height)
    : label (std::make_unique<juce::Label> ("lbl_" + id, labelText)),
      editor (std::make_unique<juce::TextEditor> ("txe_" + id))
{
    setSize (labelWidth + editorWidth, height);
    setComponentID (id);

    // Leaves 6 pixels around the text but never goes below 8: a height of 24 gives 18, a height of
    // 12 gives 8.
    const juce::Font font ((float) std::max (height - 6, 8));

    label->setBounds (0, 0, labelWidth, height);
    label->setFont (font);
    addAndMakeVisible (*label);

    editor->setPasswordCharacter (0);
    editor->setBounds (labelWidth, 0, editorWidth, height);
    editor->setFont (font);
    editor->setScrollbarsShown (false);
    // The callbacks are looked up at each event, so the owner may set them after construction;
    // calling an empty std::function would throw.
    editor->onTextChange = [this] {
        if (onTextChange)
            onTextChange (editor->getText());
    };
    editor->onReturnKey = [this] { if (onReturnKey) onReturnKey(); };
    editor->onEscapeKey = [this] { if (onEscapeKey) onEscapeKey(); };
    editor->onFocusLost = [this] { if (onFocusLost) onFocusLost(); };
    // Comes after setFont(), which applies to text added later.
    editor->setText (initialText, true);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF000000));
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFFADD8E6));
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFFFFFFFF));
    addAndMakeVisible (*editor);
}
