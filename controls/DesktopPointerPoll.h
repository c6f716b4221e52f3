#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The desktop's pointer poll.

    For as long as any global mouse listener exists, and every juce::TextEditor registers one,
    the framework asks the window system where the pointer is ten times a second, to fake
    moves for listeners that follow the pointer outside the program's windows. No listener
    here follows it there: the text fields want clicks, which arrive as real events. So a user
    interface whose pointer has come to rest pauses the poll, and the idle program wakes
    nobody. The framework starts the poll again by itself on the next real mouse event, and
    whenever a global listener comes or goes.
*/
namespace DesktopPointerPoll
{
void pause();
bool isRunning();
} // namespace DesktopPointerPoll
