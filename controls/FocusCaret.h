#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** A text caret that blinks only while its text field has the keyboard focus.

    The framework's caret starts its blink timer for every editable text field and keeps it
    running for good, focused or not: a page of fields woke the idle program about twenty
    times a second for a caret nobody could see. This one stops its timer whenever the field
    loses the focus (the field moves its caret then too) and starts it again on focus.
*/
class FocusCaret : public juce::CaretComponent
{
public:
    explicit FocusCaret (juce::Component* keyFocusOwner);

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

    bool isBlinking() const noexcept { return blink.isTimerRunning(); }

    static constexpr int blinkIntervalMs = 380;

private:
    bool shouldShow() const;
    void tick();

    struct Blink : juce::Timer
    {
        explicit Blink (FocusCaret& c) : caret (c) {}
        void timerCallback() override { caret.tick(); }
        FocusCaret& caret;
    };

    juce::Component* const owner;
    Blink blink { *this };

    JUCE_DECLARE_NON_COPYABLE (FocusCaret)
};

//==============================================================================
/** The framework's look with a FocusCaret in every text field it draws. */
class FocusCaretLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
};
