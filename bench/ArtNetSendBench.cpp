// How close to its due time each ArtTimeCode packet arrives, sent to a receiver on
// 127.0.0.1 at 25 fps. Prints figures; asserts nothing about timing.

#include "engine/artnet/ArtNetReceiver.h"
#include "engine/artnet/ArtNetSender.h"
#include "engine/timecode/TimecodeArithmetic.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
    #include <pthread.h>
    #include <sched.h>
#endif

void runArtNetSendBench()
{
    using Clock = ArtNetSender::Clock;
    constexpr int type = 1, numFrames = 75; // three seconds
    const auto period = std::chrono::milliseconds (40);

    // The audio thread hands each frame over about one block ahead of its time.
    const auto handOverAhead = std::chrono::milliseconds (10);

    ArtNetReceiver receiver (numFrames + 8);
    receiver.setStreamId (ArtNetReceiver::anyStream);

    if (! receiver.start ("127.0.0.1", 0))
    {
        std::printf ("Art-Net send timing: no socket on 127.0.0.1\n");
        return;
    }

    ArtNetSender sender;
    sender.setDestination ({ 0x7f000001u, receiver.getBoundPort() });
    sender.start();

    std::vector<Clock::time_point> due;
    due.reserve (numFrames);
    const auto first = Clock::now() + std::chrono::milliseconds (50);
    const auto rate = ArtNetTimecode::toFrameRate (type);

    std::thread audio ([&] {
#if ! JUCE_WINDOWS
        // Like an audio thread, above the sending thread where the system grants it.
        sched_param param {};
        param.sched_priority = sched_get_priority_min (SCHED_FIFO) + 10;
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
#endif
        Timecode t { 1, 0, 0, 0 };

        for (int i = 0; i < numFrames; ++i)
        {
            due.push_back (first + i * period);
            std::this_thread::sleep_until (due.back() - handOverAhead);
            sender.push (due.back(), t, type);
            t = TimecodeArithmetic::next (t, rate);
        }
    });

    audio.join();
    std::this_thread::sleep_until (due.back() + std::chrono::milliseconds (100));
    sender.stop();
    receiver.stop();

    std::vector<double> lateness;

    receiver.drain ([&] (const ArtNetReceiver::Arrival& a) {
        // Frames dropped as late leave gaps; each arrival is matched to its own frame.
        const auto index = (size_t) (TimecodeArithmetic::toFrameCount (a.frame.timecode, rate)
                                     - TimecodeArithmetic::toFrameCount ({ 1, 0, 0, 0 }, rate));

        if (index < due.size())
            lateness.push_back (std::chrono::duration<double, std::micro> (a.time - due[index]).count());
    });

    double load = -1.0;
#if ! JUCE_WINDOWS
    getloadavg (&load, 1);
#endif

    if (lateness.empty())
    {
        std::printf ("Art-Net send timing: nothing arrived (%lld sent, %lld dropped late)\n",
                     (long long) sender.getNumSent(), (long long) sender.getNumDroppedLate());
        return;
    }

    std::sort (lateness.begin(), lateness.end());
    std::printf ("Art-Net send timing, 25 fps to 127.0.0.1: %zu of %d frames arrived (%lld dropped late), "
                 "arrival minus due time: median %.0f us, worst %.0f us, earliest %.0f us (load average %.1f)\n",
                 lateness.size(), numFrames, (long long) sender.getNumDroppedLate(),
                 lateness[lateness.size() / 2], lateness.back(), lateness.front(), load);
}
