#include "WakeupSignal.h"

#if JUCE_WINDOWS
    #include <windows.h>
#else
    #include <cerrno>
    #include <ctime>
#endif

#if JUCE_WINDOWS
//==============================================================================
// An auto-reset event: SetEvent never blocks, and merges wakes, which the class allows.
WakeupSignal::WakeupSignal() : event (CreateEventW (nullptr, FALSE, FALSE, nullptr)) {}

WakeupSignal::~WakeupSignal()
{
    if (event != nullptr)
        CloseHandle (event);
}

void WakeupSignal::notify() noexcept
{
    SetEvent (event);
}

void WakeupSignal::wait() noexcept
{
    WaitForSingleObject (event, INFINITE);
}

bool WakeupSignal::waitUntil (Clock::time_point deadline) noexcept
{
    const auto left = deadline - Clock::now();

    if (left <= Clock::duration::zero())
        return WaitForSingleObject (event, 0) == WAIT_OBJECT_0;

    // Rounded up, so a wait never ends before its deadline by the rounding; JUCE sets the
    // system timer to 1 ms, which bounds how late it ends.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds> (left).count();
    return WaitForSingleObject (event, (DWORD) juce::jmin<decltype (ms)> (ms, 0x7ffffff0)) == WAIT_OBJECT_0;
}

#else
//==============================================================================
WakeupSignal::WakeupSignal()
{
    sem_init (&semaphore, 0, 0);
}

WakeupSignal::~WakeupSignal()
{
    sem_destroy (&semaphore);
}

void WakeupSignal::notify() noexcept
{
    sem_post (&semaphore);
}

void WakeupSignal::wait() noexcept
{
    while (sem_wait (&semaphore) != 0 && errno == EINTR)
    {
    }
}

bool WakeupSignal::waitUntil (Clock::time_point deadline) noexcept
{
    #if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30))
    // steady_clock is CLOCK_MONOTONIC here, so the deadline is passed on as it stands and a
    // change of the wall clock cannot stretch or cut the wait.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds> (deadline.time_since_epoch()).count();
    const timespec when { (time_t) (sinceEpoch / 1000000000), (long) (sinceEpoch % 1000000000) };

    for (;;)
    {
        if (sem_clockwait (&semaphore, CLOCK_MONOTONIC, &when) == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
    #else
    // Older C libraries only wait against the wall clock.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds> (deadline - Clock::now()).count();
    timespec when {};
    clock_gettime (CLOCK_REALTIME, &when);
    const auto total = (juce::int64) when.tv_nsec + juce::jmax<juce::int64> (0, left);
    when.tv_sec += (time_t) (total / 1000000000);
    when.tv_nsec = (long) (total % 1000000000);

    for (;;)
    {
        if (sem_timedwait (&semaphore, &when) == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
    #endif
}
#endif
