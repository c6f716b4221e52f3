#pragma once

#include <juce_events/juce_events.h>

/** Lets queued messages, timers and component animations run for the given time. Wait a fixed
    time only to show that something does not happen; wait for what does with pumpUntil().
*/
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
