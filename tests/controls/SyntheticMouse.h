#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Builds the event the framework would deliver for a mouse release over a component, so that
    widgets can be driven without a window or a display.
*/
inline juce::MouseEvent makeMouseUp (juce::Component& target,
                                     juce::Point<float> position,
                                     juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier,
                                     bool wasDragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, buttons,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, position, now, 1, wasDragged };
}

/** The colour of one pixel of a component rendered on its own. */
inline juce::Colour pixelOf (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
}

/** Lets queued timers and component animations run for the given time. */
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop until the condition holds, for at most a few seconds, so that a slow
    machine never turns into a failure. Returns whether the condition was met.
*/
template <typename Condition>
bool pumpUntil (Condition condition)
{
    for (int i = 0; i < 500 && ! condition(); ++i)
        pumpMessages (10);

    return condition();
}

inline bool isAnimating()
{
    return juce::Desktop::getInstance().getAnimator().isAnimating();
}

/** Mouse events for driving a component's handlers directly, without a window. */
namespace SyntheticMouse
{
inline juce::MouseEvent event (juce::Component& target, juce::Point<float> position,
                               juce::Point<float> downPosition, bool wasDragged,
                               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, downPosition, now, 1, wasDragged);
}

/** A press and release at the centre; a drag moves 20 pixels between them. */
inline void click (juce::Component& target, bool turnsIntoDrag = false,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto release = turnsIntoDrag ? centre + juce::Point<float> (20.0f, 0.0f) : centre;

    target.mouseDown (event (target, centre, centre, false, mods));

    if (turnsIntoDrag)
        target.mouseDrag (event (target, release, centre, true, mods));

    target.mouseUp (event (target, release, centre, turnsIntoDrag, mods));
}
} // namespace SyntheticMouse
