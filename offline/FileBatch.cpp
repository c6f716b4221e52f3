/*
 * Worker threads draw job indices from an atomic counter while the calling thread prints the
 * results in index order. A worker collects its job's text in its own streams and stores it in
 * that job's slot under the lock. The calling thread waits for one slot after another, so a job
 * that ends early is held back until those before it are printed.
 */
#include "FileBatch.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace FileBatch
{
int defaultThreads() noexcept
{
    // hardware_concurrency() may return 0 when the number is unknown.
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

std::vector<int> run (int count, int threads, const Job& job, std::ostream& out, std::ostream& err)
{
    std::vector<int> codes ((size_t) std::max (0, count), 0);

    if (count <= 1 || threads <= 1)
    {
        for (int i = 0; i < count; ++i)
            codes[(size_t) i] = job (i, out, err);

        return codes;
    }

    struct Report
    {
        std::string out, err;
        bool done = false;
    };

    std::vector<Report> reports ((size_t) count);
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<int> nextIndex { 0 };

    const auto work = [&] {
        // Each index is handed out once. Every worker also draws one index past the end to stop: 3
        // jobs on 2 threads leave the counter at 5.
        for (int i = nextIndex++; i < count; i = nextIndex++)
        {
            std::ostringstream jobOut, jobErr;
            const auto code = job (i, jobOut, jobErr);

            const std::lock_guard<std::mutex> guard (lock);
            auto& r = reports[(size_t) i];
            r.out = jobOut.str();
            r.err = jobErr.str();
            codes[(size_t) i] = code;
            r.done = true;
            finished.notify_all();
        }
    };

    std::vector<std::thread> workers;

    for (int t = 0; t < std::min (threads, count); ++t)
        workers.emplace_back (work);

    for (int i = 0; i < count; ++i)
    {
        std::string reportOut, reportErr;

        {
            std::unique_lock<std::mutex> guard (lock);
            finished.wait (guard, [&] { return reports[(size_t) i].done; });
            // Swapped out under the lock and printed after it, so a slow terminal does not hold up
            // the workers.
            reportOut.swap (reports[(size_t) i].out);
            reportErr.swap (reports[(size_t) i].err);
        }

        out << reportOut;
        out.flush();
        err << reportErr;
        err.flush();
    }

    for (auto& w : workers)
        w.join();

    return codes;
}
}
