#pragma once

#include <juce_core/juce_core.h>

#include <chrono>

#if ! JUCE_WINDOWS
    #include <semaphore.h>
#endif

//==============================================================================
/** Lets one thread sleep until another wakes it, where the waker may be the audio thread.

    notify() never blocks, allocates or takes a lock: it is a POSIX sem_post (an atomic
    increment, plus a futex wake when someone sleeps; async-signal-safe) or a Windows SetEvent.
    A condition variable would not do, since notifying one safely means taking its mutex,
    which the sleeping side holds while it checks its condition.

    Wakes are counted but may merge: a sleeper woken once may find several notifications
    behind it, and a notification given while nobody sleeps wakes the next sleep at once. So
    a sleeper always checks its own condition again after waking; a spurious wake costs a
    loop, a missed one cannot happen as long as the condition is set before notify().
*/
class WakeupSignal
{
public:
    using Clock = std::chrono::steady_clock;

    WakeupSignal();
    ~WakeupSignal();

    /** Any thread, the audio thread included. */
    void notify() noexcept;

    /** Sleeps until notified. */
    void wait() noexcept;

    /** Sleeps until notified or until `deadline` has passed; true when notified. */
    bool waitUntil (Clock::time_point deadline) noexcept;

private:
#if JUCE_WINDOWS
    void* event = nullptr;
#else
    sem_t semaphore;
#endif

    JUCE_DECLARE_NON_COPYABLE (WakeupSignal)
};
