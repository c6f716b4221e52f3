#pragma once

#include "standalone/timing/TimedMidiSender.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
    #include <pthread.h>
    #include <sched.h>
#endif

namespace ShellTestDoubles
{

//==============================================================================
/** A MIDI output that writes down what it is sent and when, on the sending thread. */
struct RecordingMidiSink : public ZelStandalone::TimedMidiSender::Sink
{
    using Clock = ZelStandalone::TimedMidiSender::Clock;

    struct Received
    {
        Clock::time_point at;
        std::vector<juce::uint8> bytes;
    };

    void sendMidi (const juce::uint8* data, int size) override
    {
        const auto now = Clock::now();
        const std::lock_guard<std::mutex> lock (mutex);
        received.push_back ({ now, std::vector<juce::uint8> (data, data + size) });
    }

    std::vector<Received> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

    std::mutex mutex;
    std::vector<Received> received;
};

//==============================================================================
/** Asks for a real-time priority for the calling thread, as audio threads get on a studio
    machine; `aboveLowest` 0 is the priority the MIDI sending thread asks for. Where the
    system refuses, the thread runs as it was.
*/
inline void askForRealtimePriority (int aboveLowest)
{
#if ! JUCE_WINDOWS
    sched_param param {};
    param.sched_priority = sched_get_priority_min (SCHED_FIFO) + aboveLowest;
    pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
#else
    juce::ignoreUnused (aboveLowest);
#endif
}

//==============================================================================
/** Measures, while it exists, how late a thread that sleeps in steps of a quarter millisecond wakes
    up: the scheduling delay the machine itself adds at that moment. It asks for the same
    priority as the MIDI sending thread, so it suffers the same delays and no others.
*/
class SchedulingDelayProbe
{
public:
    using Clock = std::chrono::steady_clock;

    SchedulingDelayProbe()
    {
        // One per core of a small machine, since a stall may hold up one core only.
        for (auto& t : threads)
            t = std::thread ([this] { run(); });
    }

    ~SchedulingDelayProbe()
    {
        running = false;

        for (auto& t : threads)
            t.join();
    }

    /** The longest delay seen so far. */
    Clock::duration worst() const { return Clock::duration (worstTicks.load()); }

private:
    void run()
    {
        askForRealtimePriority (0);

        while (running)
        {
            const auto wanted = Clock::now() + std::chrono::microseconds (250);
            std::this_thread::sleep_until (wanted);
            const auto late = (Clock::now() - wanted).count();
            auto seen = worstTicks.load();

            while (late > seen && ! worstTicks.compare_exchange_weak (seen, late))
            {
            }
        }
    }

    std::atomic<bool> running { true };
    std::atomic<Clock::rep> worstTicks { 0 };
    std::thread threads[2];
};

} // namespace ShellTestDoubles
