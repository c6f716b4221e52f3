#pragma once

#include "MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Builds the event the framework would deliver for a mouse release over a component, so that
    a handler can be called without a window or a display. The dragged flag is only what the
    event carries: widgets judge movement from the mouse source, which only the gestures of
    SyntheticMouse (through a window) move, so clicks against drags are tested with those.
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

inline bool isAnimating()
{
    return juce::Desktop::getInstance().getAnimator().isAnimating();
}

/** Mouse events for driving widgets.

    event() builds one event for calling a handler directly, without a window. The gestures
    below (gesture, press, click, clickAt, heldClick, drag) go through the window the target
    lies in, as a user's would:
    the framework's mouse source then works out itself whether the press moved or was held
    long, exactly as it does for a real mouse. They put the target's top-level component on the
    desktop for the gesture when it is not there yet, so the test binary needs an X display
    (tests/support/PrivateXServer.cpp gives it one).
*/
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

/** How long the framework lets a button be held before it counts the press as a long one. */
constexpr int longPressMs = 300;

/** A press held still this long is a slow but deliberate click, well past longPressMs. */
constexpr int slowClickMs = 500;

/** Keeps a top-level component on the desktop, in a borderless window of its own, while it
    lives; a component that already was there is left alone.
*/
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& topLevel) : component (&topLevel)
    {
        if (topLevel.getPeer() != nullptr)
            return;

        added = true;
        topLevel.addToDesktop (0);
        topLevel.setVisible (true);
    }

    ~OnDesktop()
    {
        if (added && component != nullptr)
            component->removeFromDesktop();
    }

private:
    juce::Component::SafePointer<juce::Component> component;
    bool added = false;

    JUCE_DECLARE_NON_COPYABLE (OnDesktop)
};

/** The time of the last event sent. The framework judges a long press by the events' times,
    not by the clock, so a held press costs no waiting; times only ever grow, and gestures are
    a second apart so that none is taken for a double click.
*/
inline juce::int64& lastEventTime()
{
    static juce::int64 time = 0;
    return time;
}

/** Presses over target at from, moves in small steps to to, and releases there holdMs after
    the press, all through target's window. Points are in target's own coordinates.
*/
inline void gesture (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int holdMs,
                     juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
{
    auto& topLevel = *target.getTopLevelComponent();
    const OnDesktop onDesktop (topLevel);
    auto* peer = topLevel.getPeer();

    if (peer == nullptr)
    {
        ADD_FAILURE() << "no window for the mouse: the test binary needs an X display";
        return;
    }

    constexpr auto type = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure;
    const auto orientation = juce::MouseInputSource::defaultOrientation;
    const auto start = topLevel.getLocalPoint (&target, from);
    const auto end = topLevel.getLocalPoint (&target, to);
    const auto pressTime = juce::jmax (lastEventTime() + 1000, juce::Time::currentTimeMillis());
    lastEventTime() = pressTime + holdMs;

    peer->handleMouseEvent (type, start, {}, pressure, orientation, pressTime);
    peer->handleMouseEvent (type, start, buttons, pressure, orientation, pressTime);

    constexpr int steps = 4;

    for (int i = 1; i <= steps && start != end; ++i)
        peer->handleMouseEvent (type, start + (end - start) * ((float) i / (float) steps), buttons,
                                pressure, orientation, pressTime + holdMs * i / (steps + 1));

    // A handler may have closed the window the press went to.
    if (juce::ComponentPeer::isValidPeer (peer))
        peer->handleMouseEvent (type, end, {}, pressure, orientation, pressTime + holdMs);
}

/** A press a user makes on something clickable, and whether it is a click: however long the
    button is held, a press that stays put clicks and one that moves does not.
*/
struct PressCase
{
    const char* name;
    int holdMs;
    float moveBy;
    bool isClick;
};

inline const PressCase pressCases[] = {
    { "quick click", 50, 0.0f, true },
    { "slow click", slowClickMs, 0.0f, true },
    { "slow click with a 3 px tremble", slowClickMs, 3.0f, true },
    { "quick drag", 50, 20.0f, false },
    { "slow drag", slowClickMs, 20.0f, false },
};

/** Performs a press case at a point of target (its centre by default). */
inline void press (juce::Component& target, const PressCase& c, juce::Point<float> at)
{
    gesture (target, at, at + juce::Point<float> (c.moveBy, 0.0f), c.holdMs);
}

inline void press (juce::Component& target, const PressCase& c)
{
    press (target, c, target.getLocalBounds().getCentre().toFloat());
}

/** A press and release at the centre; a drag moves 20 pixels between them. Both are quick. */
inline void click (juce::Component& target, bool turnsIntoDrag = false,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto centre = target.getLocalBounds().getCentre().toFloat();
    const auto release = turnsIntoDrag ? centre + juce::Point<float> (20.0f, 0.0f) : centre;

    // A binary without a display can still hand a quick, still click to the handlers directly:
    // its mouse source never moves, so no widget can take that click for a drag.
    if (! turnsIntoDrag && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        target.mouseDown (event (target, centre, centre, false, mods));
        target.mouseUp (event (target, centre, centre, false, mods));
        return;
    }

    gesture (target, centre, release, 50, mods);
}

/** A still press at a point, held past the framework's long-press time before release. */
inline void heldClick (juce::Component& target, juce::Point<float> at, int holdMs = slowClickMs)
{
    gesture (target, at, at, holdMs);
}

inline void heldClick (juce::Component& target)
{
    heldClick (target, target.getLocalBounds().getCentre().toFloat());
}

/** A quick or slow click at a point of target. */
inline void clickAt (juce::Component& target, juce::Point<float> at, bool slow = false)
{
    gesture (target, at, at, slow ? slowClickMs : 50);
}

/** A press that moves by offset before the release. */
inline void drag (juce::Component& target, juce::Point<float> at, juce::Point<float> offset, int holdMs = 50)
{
    gesture (target, at, at + offset, holdMs);
}
} // namespace SyntheticMouse
