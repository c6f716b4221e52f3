#include "DesktopPointerPoll.h"

namespace
{
juce::Timer& pollTimer()
{
    // The poll is the desktop's own timer, which it inherits privately. A C-style cast is the
    // conversion the language provides to an inaccessible base; it names the same object.
    return (juce::Timer&) juce::Desktop::getInstance();
}
} // namespace

void DesktopPointerPoll::pause()
{
    pollTimer().stopTimer();
}

bool DesktopPointerPoll::isRunning()
{
    return pollTimer().isTimerRunning();
}
