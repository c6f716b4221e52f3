#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A full-area text entry: it covers its parent with a dark layer and shows a prompt, an editor
    with a round clear button and an "OK" button, fading in and out. Return or OK hands the text
    to onTextEntered; Escape or a click beside the editor dismisses the entry.
*/
class MobileStyleTextEditor : public juce::Component
{
public:
    //==============================================================================
    /** A text editor with a round button at its right end that empties it. */
    class TextEditorWithClearButton : public juce::TextEditor
    {
    public:
        TextEditorWithClearButton() = default;

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

        juce::Rectangle<float> getClearButtonArea() const noexcept { return clearButtonArea; }

    private:
        juce::Rectangle<float> clearButtonArea;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditorWithClearButton)
    };

    //==============================================================================
    /** Limits applied to the editor each time it is shown; 0 and empty allow anything. */
    MobileStyleTextEditor (int maxLength, const juce::String& allowedCharacters);
    ~MobileStyleTextEditor() override;

    /** With show true, lays out and fades in the entry with this prompt and initial text; with
        show false, fades it out and ignores the other arguments.
    */
    void showEditor (bool show, const juce::String& promptText, const juce::String& initialText,
                     int editorWidth, int height);

    juce::Label& getPrompt() noexcept { return prompt; }
    TextEditorWithClearButton& getEditor() noexcept { return editor; }
    juce::TextButton* getOkButton() const noexcept { return okButton.get(); }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void (const juce::String&)> onTextEntered;

private:
    //==============================================================================
    void commit();
    void cancel();

    //==============================================================================
    juce::Label prompt;
    TextEditorWithClearButton editor;
    std::unique_ptr<juce::TextButton> okButton;
    int maxLength = 0;
    juce::String allowedCharacters;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MobileStyleTextEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MobileStyleTextEditor)
};
