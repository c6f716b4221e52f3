#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <vector>

/** The framework's on-screen keyboard with its own key drawing (shaded white keys, rounded
    black keys), coloured marks on chosen keys, optional note numbers, an optional velocity
    read-out that follows the mouse, and a report of right-clicks. A right click never plays.
*/
class MidiKeyboardWithOverlays : public juce::MidiKeyboardComponent
{
public:
    MidiKeyboardWithOverlays (juce::MidiKeyboardState& stateToUse, Orientation orientationToUse);

    //==============================================================================
    /** Marks a key with a rectangle given in proportions of the key (0 ... 1 across and down),
        so that it follows the key when the keyboard is resized or scrolled. A transparent black
        colour (0) uses the default for white or black keys.
    */
    void addKeyOverlay (int midiNoteNumber, juce::Rectangle<float> proportionOfKey, juce::Colour colour = {});
    void clearKeyOverlays();

    void setShowNoteNumbers (bool shouldShow);
    void setShowVelocityBubble (bool shouldShow);
    void setCustomDrawing (bool shouldDrawOwnKeys);

    int getNumKeyOverlays() const noexcept { return (int) keyOverlays.size(); }
    bool isShowingNoteNumbers() const noexcept { return showNoteNumbers; }
    bool isShowingVelocityBubble() const noexcept { return showVelocityBubble; }
    juce::BubbleMessageComponent& getBubble() noexcept { return bubble; }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    std::function<void (int midiNoteNumber)> onRightClick;

protected:
    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;

private:
    //==============================================================================
    struct KeyOverlay
    {
        int note;
        juce::Rectangle<float> area;
        juce::Colour colour;
    };

    void drawOverlay (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> keyArea, juce::Colour fallback) const;

    //==============================================================================
    bool customDrawing = true;
    std::vector<KeyOverlay> keyOverlays;
    juce::Colour whiteOverlayColour { juce::Colours::red.withAlpha ((juce::uint8) 0x80) };
    juce::Colour blackOverlayColour { juce::Colours::yellow.withAlpha ((juce::uint8) 0x80) };
    bool showNoteNumbers = false;
    bool showVelocityBubble = false;
    juce::BubbleMessageComponent bubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardWithOverlays)
};
