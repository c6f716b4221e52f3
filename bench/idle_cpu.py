#!/usr/bin/env python3
"""How much CPU Ticklane uses while it idles, beside an empty JUCE window on the same JACK device.

Starts a private Xvfb and a JACK dummy server (48 kHz, 512-frame periods), then runs in turn,
a few rounds each: Ticklane (nothing generated, nothing read, its JACK ports up) and
bench/IdleWindow.cpp's empty window with the same audio device. Every run gets a warm-up (long
enough for the app to see that the pointer rests: it stops watching the pointer 8 s after it last
moved, or after it started), then a measuring window over which the program's CPU time is read: from /proc/PID/stat (user + system
time of all its threads in clock ticks, the figure top shows) and, finer, from each thread's
schedstat (nanoseconds run, as the scheduler counts them). Both as a percentage of one core.
Prints one line per run, then the medians and Ticklane's ratio to the window, and the load
average. It judges nothing: the exit status is 0 whenever it measured, whatever the ratio. With
--threads each run also lists its threads: CPU ticks, wake-ups a second and milliseconds run,
which is where a thread that polls gives itself away.

Example:

    ./scripts/build release --target Ticklane --target ticklane_idle_window
    bench/idle_cpu.py build/release/Ticklane build/release/bench/ticklane_idle_window

Without paths it takes the release build's programs, or the debug build's where there is no
release build. Other work on the machine shows up in the figures; the load average is printed
so that a reader can tell.
"""

import argparse
import contextlib
import io
import os
import shutil
import signal
import statistics
import sys
import time

# Running the benchmark must not leave compiled files in the source tree.
sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402
import product_test  # noqa: E402

RATE = 48000
PERIOD = 512
# Both programs link the same library, which names the JACK client after the app.
JACK_CLIENT = "Ticklane"
APP_TITLE = "Ticklane"
WINDOW_TITLE = "Idle window"
TOOLS = ("Xvfb", "xprop", "xdotool", "jackd", "jack_lsp")


class BenchError(Exception):
    pass


# ==============================================================================
APP_PATH = ("Ticklane",)
WINDOW_PATH = ("bench", "ticklane_idle_window")


def default_build():
    """The release build if it has both programs, else the debug build if it has; a comparison
    across two flavours would mean nothing."""
    for flavour in ("release", "debug"):
        folder = os.path.join(ROOT, "build", flavour)
        if all(os.path.exists(os.path.join(folder, *p)) for p in (APP_PATH, WINDOW_PATH)):
            return folder
    return os.path.join(ROOT, "build", "release")


def parse_arguments():
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        epilog="example:\n  bench/idle_cpu.py build/release/Ticklane build/release/bench/ticklane_idle_window\n"
               "  bench/idle_cpu.py --rounds 5 --measure 30",
        formatter_class=argparse.RawDescriptionHelpFormatter)
    build = default_build()
    parser.add_argument("app", nargs="?", default=os.path.join(build, *APP_PATH),
                        help="the Ticklane program (default: %(default)s)")
    parser.add_argument("window", nargs="?", default=os.path.join(build, *WINDOW_PATH),
                        help="the empty window program (default: %(default)s)")
    parser.add_argument("--rounds", type=int, default=3, help="runs of each program, alternating (default: 3)")
    parser.add_argument("--warm-up", type=float, default=12.0, metavar="SECONDS",
                        help="time from the JACK ports coming up to the start of measuring (default: 12)")
    parser.add_argument("--measure", type=float, default=10.0, metavar="SECONDS",
                        help="length of the measuring window (default: 10)")
    parser.add_argument("--threads", action="store_true",
                        help="also print each run's threads, busiest first")
    parser.add_argument("--verbose", action="store_true",
                        help="on failure, also print what the X server, JACK and the programs said")
    args = parser.parse_args()
    if args.rounds < 1 or args.warm_up < 0 or args.measure <= 0:
        parser.error("--rounds must be at least 1, --warm-up not negative and --measure positive")
    return args


# ==============================================================================
def stat_fields(stat_path):
    """The fields of a /proc stat file after the command name, which may hold spaces."""
    with open(stat_path) as f:
        text = f.read()
    return text[text.rindex(")") + 2:].split()


def cpu_ticks(fields):
    """utime + stime; for /proc/PID/stat they cover all the threads."""
    return int(fields[11]) + int(fields[12])


def context_switches(status_path):
    """How often a thread has left the CPU so far: a thread that polls shows up here even when
    each wake costs too little to show in its CPU time."""
    count = 0
    with open(status_path) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                count += int(line.split()[1])
    return count


def run_time_ns(schedstat_path):
    """Nanoseconds the thread has run so far: the scheduler's own count, the quantity the
    clock ticks sample, without their 10 ms grain."""
    with open(schedstat_path) as f:
        return int(f.read().split()[0])


def thread_ticks(pid):
    """{thread id: (CPU ticks, context switches, name, run time in ns)} of every thread the
    process has now.
    Threads that libjack and JUCE start keep the process's name, so the main thread and the
    real-time ones (JACK's process threads and the MIDI sender) are marked."""
    threads = {}
    task_folder = f"/proc/{pid}/task"
    for tid in os.listdir(task_folder):
        try:
            with open(os.path.join(task_folder, tid, "comm")) as f:
                name = f.read().strip()
            fields = stat_fields(os.path.join(task_folder, tid, "stat"))
            switches = context_switches(os.path.join(task_folder, tid, "status"))
            nanoseconds = run_time_ns(os.path.join(task_folder, tid, "schedstat"))
        except (FileNotFoundError, ProcessLookupError):
            continue
        if int(tid) == pid:
            name += " (main)"
        elif int(fields[38]) in (os.SCHED_FIFO, os.SCHED_RR):
            name += " (real-time)"
        threads[int(tid)] = (cpu_ticks(fields), switches, name, nanoseconds)
    return threads


class Run:
    def __init__(self, round_number, label, ticks, seconds, threads):
        self.round = round_number
        self.label = label
        self.ticks = ticks
        self.seconds = seconds
        self.threads = threads
        self.percent = 100.0 * ticks / os.sysconf("SC_CLK_TCK") / seconds
        # A thread that ended while the run was measured takes its time with it; none of these
        # programs ends one while it idles.
        self.precise_percent = 100.0 * sum(t[4] for t in threads) / 1e9 / seconds


def measure_one(round_number, label, binary, title, xserver, jack, args, settings=None):
    env = {**xserver.env(), **jack.env()}
    with harness.App(binary, env=env) as app:
        for path, values in (settings or {}).items():
            harness.write_properties(path(app.home), values)
        app.start()
        try:
            app.wait_for_window(xserver, title)
            harness.wait_until(lambda: len(jack.audio_ports(JACK_CLIENT)) == 4 or not app.is_running(),
                               what=f"{label}'s JACK ports")
        except harness.HarnessError as error:
            raise BenchError(f"{label} did not come up: {last_words(app, error)}") from None
        if not app.is_running():
            raise BenchError(f"{label} ended early: {last_words(app, None)}")

        time.sleep(args.warm_up)
        pid = app.process.pid
        stat = f"/proc/{pid}/stat"
        threads_before = thread_ticks(pid)
        start_ticks, start_time = cpu_ticks(stat_fields(stat)), time.monotonic()
        time.sleep(args.measure)
        end_ticks, end_time = cpu_ticks(stat_fields(stat)), time.monotonic()
        threads_after = thread_ticks(pid)
        if not app.is_running():
            raise BenchError(f"{label} ended while it was measured: {last_words(app, None)}")

        threads = []
        for tid, (ticks, switches, name, nanoseconds) in threads_after.items():
            ticks_before, switches_before, _, ns_before = threads_before.get(tid, (0, 0, name, 0))
            threads.append((ticks - ticks_before, (switches - switches_before) / args.measure, name, tid,
                            nanoseconds - ns_before))
        threads.sort(reverse=True)
        # Its own quit request, as a user's close would be; the harness kills it if it hangs.
        harness.stop_process(app.process, signal.SIGTERM)
    # The next program takes the same client name only once this one's ports are gone.
    harness.wait_until(lambda: not jack.client_ports(JACK_CLIENT), what=f"{label}'s JACK client to leave")
    return Run(round_number, label, end_ticks - start_ticks, end_time - start_time, threads)


def last_words(app, error):
    """One line on why a program did not come up: its exit status and last line of output, or
    the harness's own first line."""
    if not app.is_running() and app.process is not None:
        lines = [line for line in app.log().splitlines()
                 if line.strip() and not line.startswith(harness.JACK_TRACE)]
        said = lines[-1].strip() if lines else "no output"
        return f"exit status {app.process.returncode}, last said: {said}"
    return str(error).splitlines()[0] if error else "unknown reason"


# ==============================================================================
def print_run(run, args):
    print(f"{run.round:<6} {run.label:<13} {run.ticks:>6} {run.seconds:>8.2f} {run.percent:>7.2f}"
          f" {run.precise_percent:>8.3f} {os.getloadavg()[0]:>6.2f}", flush=True)
    if args.threads:
        for ticks, wakes, name, tid, nanoseconds in run.threads:
            print(f"{'':<6}   {tid:<7} {name:<31} {ticks:>6} {wakes:>8.0f} wakes/s {nanoseconds / 1e6:>8.1f} ms")


def print_summary(runs, load_at_start, args):
    tick_percent = 100.0 / os.sysconf("SC_CLK_TCK") / args.measure
    labels = ("Ticklane", "empty window")
    print()
    for title, key in (("as top shows it (clock ticks)", "percent"), ("as the scheduler counts it", "precise_percent")):
        medians = {label: statistics.median(getattr(r, key) for r in runs if r.label == label) for label in labels}
        print(f"# {title}")
        for label in labels:
            print(f"{label:<13} median {medians[label]:7.3f} % of a core")
        for label in labels[1:]:
            if medians[label] > 0:
                print(f"ratio         {medians['Ticklane'] / medians[label]:7.3f} (Ticklane / {label})")
            else:
                print(f"ratio         none: the {label} used no measurable CPU time")
    print(f"resolution    {tick_percent:.2f} % of a core for the ticks (one clock tick over the measuring window)")
    print("load average  {:.2f} {:.2f} {:.2f} at the end, {:.2f} {:.2f} {:.2f} at the start".format(
        *os.getloadavg(), *load_at_start))
    print(f"cores         {os.cpu_count()}")


def main():
    args = parse_arguments()
    for path in (args.app, args.window):
        if not os.access(path, os.X_OK):
            raise BenchError(f"no program at {path} (build it first, see --help)")
    for tool in TOOLS:
        if shutil.which(tool) is None:
            raise BenchError(f"{tool} is not installed")

    programs = (("Ticklane", os.path.abspath(args.app), APP_TITLE,
                 {harness.settings_path: {"audioSetup": product_test.jack_device_setup()}}),
                ("empty window", os.path.abspath(args.window), WINDOW_TITLE, None))
    load_at_start = os.getloadavg()
    print(f"# {RATE} Hz, {PERIOD}-frame periods, {args.warm_up:g} s warm-up, {args.measure:g} s measured, "
          f"{args.rounds} rounds")
    print(f"# Ticklane:     {programs[0][1]}")
    print(f"# empty window: {programs[1][1]}")
    print(f"{'round':<6} {'program':<13} {'ticks':>6} {'seconds':>8} {'cpu%':>7} {'precise%':>8} {'load1':>6}")

    runs = []
    # The harness reports on standard error whatever the servers and programs said when something
    # fails; that stays out of the way unless asked for.
    diagnostics = io.StringIO()
    try:
        with contextlib.redirect_stderr(diagnostics):
            with harness.Xvfb() as xserver, harness.JackServer(rate=RATE, period=PERIOD) as jack:
                for round_number in range(1, args.rounds + 1):
                    for label, binary, title, settings in programs:
                        run = measure_one(round_number, label, binary, title, xserver, jack, args, settings)
                        runs.append(run)
                        print_run(run, args)
    except (BenchError, harness.HarnessError, OSError) as error:
        if args.verbose:
            sys.stderr.write(diagnostics.getvalue())
        message = str(error).splitlines()[0] if str(error) else type(error).__name__
        if "Too many servers already active" in diagnostics.getvalue():
            message += " (jackd: too many servers already active; see /dev/shm/jack*)"
        raise BenchError(message) from None

    print_summary(runs, load_at_start, args)


if __name__ == "__main__":
    try:
        main()
    except BenchError as error:
        print(f"idle_cpu.py: {error}", file=sys.stderr)
        sys.exit(1)
    except KeyboardInterrupt:
        sys.exit(130)
