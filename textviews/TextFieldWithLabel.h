#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A caption and a single-line editor side by side, with the editor's events passed on. */
class TextFieldWithLabel : public juce::Component
{
public:
    TextFieldWithLabel (const juce::String& id, const juce::String& labelText, const juce::String& initialText,
                        int labelWidth, int editorWidth, int height);

    juce::Label& getLabel() noexcept { return *label; }
    juce::TextEditor& getEditor() noexcept { return *editor; }

    std::function<void (const juce::String&)> onTextChange;
    std::function<void()> onReturnKey, onEscapeKey, onFocusLost;

private:
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldWithLabel)
};
