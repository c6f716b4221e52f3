/*
 * Acts on the calling thread alone, so a sending thread has to call it from its own code.
 */
#include "SendingThreadPriority.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
    #include <windows.h>
#else
    #include <pthread.h>
    #include <sched.h>
#endif

void raiseSendingThreadPriority (bool timeCriticalOnWindows) noexcept
{
#if JUCE_WINDOWS
    SetThreadPriority (GetCurrentThread(), timeCriticalOnWindows ? THREAD_PRIORITY_TIME_CRITICAL : THREAD_PRIORITY_HIGHEST);
#else
    juce::ignoreUnused (timeCriticalOnWindows);
    sched_param param {};
    // The range is the system's to choose, so its minimum is asked for.
    param.sched_priority = sched_get_priority_min (SCHED_FIFO);
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
#endif
}
