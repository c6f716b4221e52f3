#pragma once

#include "controls/ZelSquareButton2.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/** An in-window message box: title strip, multi-line message, OK and optional Cancel.

    Return confirms and Escape cancels. A countdown dialog closes itself when its bar has run
    out; a pendulum dialog swings a bob as a busy sign until it is closed. Closing fades the
    panel out and hides it; the owner keeps the object and may show it again.

    The colour AlertWindow::backgroundColourId, when set on the dialog, becomes its
    background colour as well.
*/
class ZelDialogWindow : public juce::Component,
                        public juce::KeyListener,
                        public juce::Timer
{
public:
    enum DialogType
    {
        plain = -1,
        countdown = 1,
        pendulum = 4
    };

    ZelDialogWindow();
    ~ZelDialogWindow() override;

    //==============================================================================
    /** Told how the dialog was closed: true for OK or Return, false for Cancel or Escape.
        A countdown that runs out reports nothing.
    */
    std::function<void (bool confirmed)> onClose;

    void setTitle (const juce::String& newTitle);
    void setMessage (const juce::String& newMessage);
    void setDialogType (int newType);
    void setBackgroundColour (juce::Colour newColour);
    void setDraggable (bool shouldBeDraggable) noexcept { draggable = shouldBeDraggable; }
    void setCancelButtonVisible (bool shouldBeVisible);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    int getDialogType() const noexcept { return dialogType; }
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }
    bool isDraggable() const noexcept { return draggable; }
    float getAnimationValue() const noexcept { return animationValue; }
    float getAnimationStep() const noexcept { return animationStep; }

    SquareButton& getOkButton() noexcept { return okButton; }
    SquareButton& getCancelButton() noexcept { return cancelButton; }

    /** Shows the dialog in front with the keyboard focus and restarts its animation, which
        advances once per tick of the given interval.
    */
    void showDialog (int animationIntervalMs = 30);

    /** Fades the dialog out and hides it without reporting anything. May be called from any
        thread.
    */
    void closeDialog();

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void colourChanged() override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

private:
    //==============================================================================
    void timerCallback() override;
    void closeAndReport (bool confirmed);

    SquareButton okButton { "OK" };
    SquareButton cancelButton { "Cancel" };
    int dialogType = plain;
    juce::String title;
    juce::String message;
    juce::Colour backgroundColour { juce::Colours::transparentBlack };
    bool draggable = false;
    float animationValue = 0.0f;
    float animationStep = 0.0f;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelDialogWindow)
};
