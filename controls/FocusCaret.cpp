#include "FocusCaret.h"

FocusCaret::FocusCaret (juce::Component* keyFocusOwner)
    : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner)
{
}

// The framework's own version would start the blink it never stops; this one blinks only
// while the caret can be seen.
void FocusCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    setBounds (characterArea.withWidth (2));
    const auto show = shouldShow();
    setVisible (show);

    if (show)
        blink.startTimer (blinkIntervalMs);
    else
        blink.stopTimer();
}

bool FocusCaret::shouldShow() const
{
    return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
}

void FocusCaret::tick()
{
    if (shouldShow())
    {
        setVisible (! isVisible());
        return;
    }

    setVisible (false);
    blink.stopTimer();
}

//==============================================================================
juce::CaretComponent* FocusCaretLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return new FocusCaret (keyFocusOwner);
}
