#pragma once

#include <functional>
#include <ostream>
#include <vector>

//==============================================================================
/** Runs one job per file on several threads and prints what each job wrote in the order the
    files were given, each as soon as it and every job before it are done.
*/
namespace FileBatch
{
/** A job writes its report to `out` and its errors to `err` and returns its exit status. */
using Job = std::function<int (int index, std::ostream& out, std::ostream& err)>;

/** Runs `job` for 0 .. count - 1 on up to `threads` threads. A single job runs on the calling
        thread straight onto `out` and `err`. Returns every job's status, in order.
    */
std::vector<int> run (int count, int threads, const Job& job, std::ostream& out, std::ostream& err);

/** The threads to use when the user does not say: every core. */
int defaultThreads() noexcept;
}
