/*
 * Layers extra drawing and mouse reports over the framework's keyboard. Each key is painted from
 * the bottom up: the custom body if wanted, the framework's part, the coloured mark, then the
 * number on white keys. The mouse handlers pass left-button gestures on to the framework, which
 * plays the notes, and keep right-button ones for onRightClick. The setters that change how keys
 * look ask for a repaint, while the bubble is a child component that the mouse handlers show and
 * hide.
 */
#include "MidiKeyboardWithOverlays.h"

//==============================================================================
MidiKeyboardWithOverlays::MidiKeyboardWithOverlays (juce::MidiKeyboardState& stateToUse, Orientation orientationToUse)
    : juce::MidiKeyboardComponent (stateToUse, orientationToUse)
{
    bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colours::white);

    // The read-out floats over other keys; they must stay playable through it.
    bubble.setInterceptsMouseClicks (false, false);
    // Added hidden; showAt in mouseMove makes it visible.
    addChildComponent (bubble);
}

//==============================================================================
void MidiKeyboardWithOverlays::addKeyOverlay (int midiNoteNumber, juce::Rectangle<float> proportionOfKey, juce::Colour colour)
{
    keyOverlays.push_back ({ midiNoteNumber, proportionOfKey, colour });
    repaint();
}

void MidiKeyboardWithOverlays::clearKeyOverlays()
{
    keyOverlays.clear();
    repaint();
}

void MidiKeyboardWithOverlays::setShowNoteNumbers (bool shouldShow)
{
    showNoteNumbers = shouldShow;
    repaint();
}

void MidiKeyboardWithOverlays::setShowVelocityBubble (bool shouldShow)
{
    showVelocityBubble = shouldShow;

    // Once the flag is off, mouseMove leaves the bubble alone, so one that is showing has to be
    // hidden here.
    if (! showVelocityBubble)
        bubble.setVisible (false);
}

void MidiKeyboardWithOverlays::setCustomDrawing (bool shouldDrawOwnKeys)
{
    customDrawing = shouldDrawOwnKeys;
    repaint();
}

//==============================================================================
void MidiKeyboardWithOverlays::drawOverlay (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> keyArea,
                                            juce::Colour fallback) const
{
    // The first mark added for a note wins; later ones for the same note still count in
    // getNumKeyOverlays but are not drawn.
    for (const auto& overlay : keyOverlays)
    {
        if (overlay.note != midiNoteNumber)
            continue;

        g.setColour (overlay.colour.getARGB() == 0 ? fallback : overlay.colour);
        g.fillRect (overlay.area.getProportion<float> (keyArea.withZeroOrigin()) + keyArea.getPosition());
        return;
    }
}

void MidiKeyboardWithOverlays::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    if (customDrawing)
    {
        const auto white = findColour (whiteNoteColourId);
        g.setGradientFill (juce::ColourGradient::vertical (white.darker (0.4f), 0.0f, white, area.getHeight()));
        // Two pixels stay free on each side. The clamp keeps a key narrower than 4 pixels from
        // giving a negative width.
        g.fillRect (area.getX() + 2.0f, area.getY() + 2.0f,
                    std::max (0.0f, area.getWidth() - 4.0f), std::max (0.0f, area.getHeight() - 4.0f));
    }

    // Runs in both modes and after the shading, so that the framework's tints for pressed and
    // hovered keys lie over the gradient and not beneath it.
    juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);
    drawOverlay (midiNoteNumber, g, area, whiteOverlayColour);

    if (showNoteNumbers)
    {
        g.setColour (textColour);
        // The text height follows the key width up to a cap of 10: a key 10 wide gets 8, and from
        // 12.5 wide it stays at 10.
        g.setFont (juce::Font (std::min (0.8f * getKeyWidth(), 10.0f)).withHorizontalScale (0.8f));
        g.drawText (juce::String (midiNoteNumber),
                    juce::Rectangle<float> (area.getX() + 1.0f, area.getY(),
                                            std::max (0.0f, area.getWidth() - 1.0f), std::max (0.0f, area.getHeight() - 16.0f)),
                    juce::Justification::centredBottom, false);
    }
}

void MidiKeyboardWithOverlays::drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour noteFillColour)
{
    if (customDrawing)
    {
        auto c = noteFillColour;

        if (isDown)
            c = c.overlaidWith (findColour (keyDownOverlayColourId));

        if (isOver)
            c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

        g.setColour (c);
        g.fillRoundedRectangle (area, 4.0f);

        if (isDown)
        {
            // A pressed key stays flat and gets an outline in the untinted colour; the raised
            // highlight below is for keys that are up.
            g.setColour (noteFillColour);
            g.drawRoundedRectangle (area, 4.0f, 1.0f);
        }
        else
        {
            const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
            juce::Rectangle<float> highlight;

            // The highlight is centred across the key and stops an eighth short of its front end,
            // which the orientation places at the bottom, left or right. A horizontal key of 20 by
            // 80 gets one 13 wide and 70 high, starting 3.5 in.
            switch (getOrientation())
            {
                case horizontalKeyboard: highlight = { x + 0.175f * w, y, 0.65f * w, 0.875f * h }; break;
                case verticalKeyboardFacingLeft: highlight = { x + 0.125f * w, y + 0.175f * h, 0.875f * w, 0.65f * h }; break;
                case verticalKeyboardFacingRight: highlight = { x, y + 0.175f * h, 0.875f * w, 0.65f * h }; break;
                default: break;
            }

            g.setGradientFill (juce::ColourGradient::vertical (c.brighter (0.4f), highlight.getY(), c, highlight.getBottom()));
            g.fillRoundedRectangle (highlight, 3.0f);
        }
    }
    else
    {
        // The framework's version fills the whole black key, so here it replaces the custom
        // drawing, where for white keys it is added on top.
        juce::MidiKeyboardComponent::drawBlackNote (midiNoteNumber, g, area, isDown, isOver, noteFillColour);
    }

    drawOverlay (midiNoteNumber, g, area, blackOverlayColour);
}

//==============================================================================
void MidiKeyboardWithOverlays::mouseDown (const juce::MouseEvent& e)
{
    // Press, drag and release use the same test, so that a right-button gesture reaches the
    // framework in none of its stages.
    if (! e.mods.isRightButtonDown())
        juce::MidiKeyboardComponent::mouseDown (e);
}

void MidiKeyboardWithOverlays::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::MidiKeyboardComponent::mouseDrag (e);
}

void MidiKeyboardWithOverlays::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
    {
        juce::MidiKeyboardComponent::mouseUp (e);
        return;
    }

    // The key under the release point is the one reported, not the one pressed; off the keys the
    // note is negative and nothing is called.
    const auto note = getNoteAndVelocityAtPosition (e.position).note;

    if (note >= 0 && onRightClick)
        onRightClick (note);
}

void MidiKeyboardWithOverlays::mouseMove (const juce::MouseEvent& e)
{
    if (showVelocityBubble)
    {
        const auto note = getNoteAndVelocityAtPosition (e.position).note;

        if (note >= 0)
        {
            const auto key = getRectangleForKey (note).getSmallestIntegerContainer();
            // On a horizontal keyboard the read-out runs from 0 at the top of the key to 127 at
            // its last pixel: 101 high, y 50 gives 6350 / 100, so 63. The lower bound of 1 avoids
            // dividing by zero on a key one pixel high.
            const auto shownVelocity = (int) e.position.y * 127 / std::max (1, key.getHeight() - 1);
            // A time of 0 means no automatic removal, so hiding is left to this class. The last
            // argument must stay false because the bubble is a member and must not delete itself.
            bubble.showAt (key, juce::AttributedString (juce::String (shownVelocity)), 0, false, false);
        }
        else
        {
            bubble.setVisible (false);
        }
    }

    juce::MidiKeyboardComponent::mouseMove (e);
}

void MidiKeyboardWithOverlays::mouseExit (const juce::MouseEvent& e)
{
    bubble.setVisible (false);
    juce::MidiKeyboardComponent::mouseExit (e);
}
