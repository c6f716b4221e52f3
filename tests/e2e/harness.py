"""Helpers for end-to-end tests of the real Ticklane program.

Everything here starts its own processes and stops them again by process id: a virtual X
server with a display number of its own, a JACK server on the dummy driver with a name of its
own, and the program with a temporary HOME. Python standard library only.

    with Xvfb() as x, JackServer() as jack:
        with App(binary, env=x.env() | jack.env()) as app:
            app.start()
            window = app.wait_for_window(x, "Ticklane")
            ...
            click_close_button(x, window)
            assert app.wait_for_exit() == 0
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

DEFAULT_TIMEOUT = 30.0

# What the program's libjack prints on an xrun when the server runs verbosely; its other lines
# ("Jack: ...") are the library's trace, kept in the log but left out of a failure's report.
XRUN_NOTICE = "kXRunCallback"
JACK_TRACE = "Jack: "


class HarnessError(AssertionError):
    pass


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=0.1, what="condition"):
    """Polls predicate until it returns something truthy, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def stop_process(process, sig=signal.SIGTERM, timeout=10.0):
    """Stops one process we started, by its pid: the given signal first, SIGKILL if it hangs."""
    if process is None or process.poll() is not None:
        return
    try:
        os.kill(process.pid, sig)
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.kill(process.pid, signal.SIGKILL)
        process.wait()
    except ProcessLookupError:
        pass


def run(args, env=None, check=True, timeout=20.0):
    """Runs a short command and returns its standard output as text."""
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise HarnessError(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def _merged_env(extra):
    env = dict(os.environ)
    env.update(extra or {})
    return env


# ==============================================================================
class Xvfb:
    """A virtual X server on a display number of its own.

    It runs with -noreset, and the atoms WM_PROTOCOLS and WM_DELETE_WINDOW are created before
    anything else connects: without a window manager nobody else would create them, and a
    program that looks them up (instead of creating them) then never hears a close request.
    """

    def __init__(self, width=1600, height=1000, depth=24):
        self.size = (width, height)
        self.depth = depth
        self.process = None
        self.number = None
        self.display = None

    def __enter__(self):
        # Well away from :0, which programs fall back to when DISPLAY is unset: a server of ours
        # there would draw in the windows of unrelated runs and take them down when it stops.
        first = 300 + os.getpid() % 600
        for candidate in range(first, first + 40):
            if self._start(candidate):
                break
        else:
            raise HarnessError("Xvfb did not start")
        self.display = f":{self.number}"
        try:
            # xprop interns the value of an atom-typed property, one property per call.
            for atom in ("WM_PROTOCOLS", "WM_DELETE_WINDOW"):
                holder = "_TICKLANE_E2E_" + atom
                run(["xprop", "-root", "-display", self.display, "-f", holder, "32a", "-set", holder, atom])
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self, number):
        """Starts Xvfb on display :number; True once it accepts connections, False if it gave
        up (for instance because another server holds that display)."""
        read_end, write_end = os.pipe()
        try:
            process = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0",
                 f"{self.size[0]}x{self.size[1]}x{self.depth}", "-noreset", "-nolisten", "tcp"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        announced = b""
        with os.fdopen(read_end, "rb") as announcements:
            while not announced.endswith(b"\n"):
                chunk = announcements.read(1)
                if not chunk:
                    break
                announced += chunk
        if not announced.strip():
            stop_process(process)
            return False
        self.process = process
        self.number = number
        return True

    def __exit__(self, *exc):
        stop_process(self.process)
        self.process = None

    def env(self):
        return {"DISPLAY": self.display}

    def xdotool(self, *args, check=True):
        return run(["xdotool", *args], env=_merged_env(self.env()), check=check)

    def screenshot(self, path):
        """The whole screen as an image file (ImageMagick's import)."""
        run(["import", "-display", self.display, "-window", "root", str(path)])


# ==============================================================================
class JackServer:
    """jackd on the dummy driver under a server name of its own; clients reach it through
    JACK_DEFAULT_SERVER (see env()). The server runs verbosely and its log is kept, because it
    is the only outside witness of which clients get activated.
    """

    def __init__(self, name=None, rate=48000, period=512):
        self.name = name or f"ticklane-e2e-{os.getpid()}"
        self.rate = rate
        self.period = period
        self.process = None
        self.log_path = None

    def __enter__(self):
        log = tempfile.NamedTemporaryFile(prefix="jackd-", suffix=".log", delete=False)
        self.log_path = log.name
        self.process = subprocess.Popen(
            ["jackd", "-v", "-n", self.name, "-d", "dummy", "-r", str(self.rate), "-p", str(self.period)],
            stdout=log, stderr=subprocess.STDOUT)
        log.close()
        try:
            wait_until(lambda: "system:playback_1" in self.ports(check=False),
                       what=f"JACK server {self.name}")
        except BaseException:
            # Its own words say why, e.g. "Too many servers already active" when servers that
            # were killed left their entries in /dev/shm.
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, exc_type, *exc):
        stop_process(self.process)
        self.process = None
        if self.log_path:
            if exc_type is not None:
                lines = self.log().splitlines()
                xruns = [line for line in lines if "XRun" in line]
                print(f"--- the JACK server's xruns ({len(xruns)}), the last ten:\n" + "\n".join(xruns[-10:]),
                      file=sys.stderr)
                print("--- last lines of the JACK server's log:\n" + "\n".join(lines[-40:]), file=sys.stderr)
            os.unlink(self.log_path)
            self.log_path = None

    def env(self):
        return {"JACK_DEFAULT_SERVER": self.name, "JACK_NO_START_SERVER": "1"}

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def xruns(self):
        """The xrun lines in the server's log so far. The server writes them as they happen; a
        client's own notice of an xrun can come later than the harm, or not at all when the
        client is the one that was late, so a test that excuses xruns asks the server too."""
        return sum(1 for line in self.log().splitlines() if "XRun" in line)

    def ports(self, check=True):
        """{port name: {"flags": set of properties, "type": JACK port type, "connections": [port
        names]}} from jack_lsp."""
        text = run(["jack_lsp", "-c", "-p", "-t"], env=_merged_env(self.env()), check=check)
        ports, current = {}, None
        for line in text.splitlines():
            if not line.strip():
                continue
            if not line[0].isspace():
                current = ports.setdefault(line.strip(), {"flags": set(), "type": "", "connections": []})
            elif current is not None and line.strip().startswith("properties:"):
                props = line.split(":", 1)[1]
                current["flags"] = {p.strip() for p in props.split(",") if p.strip()}
            elif current is not None and ":" not in line:
                # Every port name has a colon; a type ("32 bit float mono audio") has none.
                current["type"] = line.strip()
            elif current is not None:
                current["connections"].append(line.strip())
        return ports

    def client_ports(self, client):
        return {name: info for name, info in self.ports().items() if name.startswith(client + ":")}

    def audio_ports(self, client):
        """The client's audio ports: the program's MIDI ports sit on the same client."""
        return {name: info for name, info in self.client_ports(client).items() if info["type"].endswith("audio")}


# ==============================================================================
class PipeWire:
    """A private PipeWire with WirePlumber, for running JACK programs under pw-jack.

    It gets a runtime folder, a configuration folder and a session bus (on a socket in that
    runtime folder) of its own, so it neither sees nor disturbs a user's PipeWire, and nothing
    listens on the network. No sound card is needed: the graph runs on a null sink described
    as `system`, so the JACK side sees a client `system` with the playback ports
    system:playback_AUX0, ... and, as its capture side, the sink's monitor ports
    system:monitor_AUX0, ... (PipeWire's own dummy driver is there too).

    env() is what pw-jack gives a program (PipeWire's libjack first on the library path) plus
    the private folders and bus; session_env() is the same without the library path, for a
    program started through pw-jack itself.
    """

    # ld.so expands ${LIB}; this is the path pw-jack itself puts first.
    JACK_LIBRARY_PATH = "/usr/${LIB}/pipewire-0.3/jack"
    DEVICE = "system"

    def __init__(self, rate=48000, quantum=512, max_quantum=8192, channels=2):
        self.rate = rate
        self.period = quantum
        self.max_quantum = max_quantum
        self.channels = channels
        self.folder = None
        self.processes = []

    def _config(self):
        # A null source (support.null-audio-sink as Audio/Source) shows only its last channel
        # on the JACK side in PipeWire 0.3.65, so the sink's monitor stands in for capture.
        positions = " ".join(f"AUX{i}" for i in range(self.channels))
        return (f"context.properties = {{\n"
                f"    default.clock.rate = {self.rate}\n"
                f"    default.clock.allowed-rates = [ {self.rate} ]\n"
                f"    default.clock.quantum = {self.period}\n"
                f"    default.clock.min-quantum = 16\n"
                f"    default.clock.max-quantum = {self.max_quantum}\n"
                f"    default.clock.quantum-limit = {self.max_quantum}\n"
                f"}}\n"
                f"context.objects = [\n"
                f"    {{ factory = adapter\n"
                f"      args = {{ factory.name = support.null-audio-sink node.name = ticklane-e2e-{self.DEVICE}\n"
                f"               node.description = {self.DEVICE} media.class = Audio/Sink\n"
                f"               audio.channels = {self.channels} audio.position = [ {positions} ]\n"
                f"               object.linger = true monitor.channel-volumes = false }} }}\n"
                f"]\n")

    def _bus_config(self):
        return ('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                "<busconfig>\n  <type>session</type>\n"
                f"  <listen>unix:path={self.bus_path}</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                '  <policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                '<allow eavesdrop="true"/><allow own="*"/></policy>\n'
                "</busconfig>\n")

    def _spawn(self, name, args):
        log = open(os.path.join(self.folder, name + ".log"), "wb")
        try:
            process = subprocess.Popen(args, env=_merged_env(self.session_env()), stdout=log,
                                       stderr=subprocess.STDOUT, cwd=self.folder)
        finally:
            log.close()
        self.processes.append((name, process))
        return process

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="ticklane-e2e-pipewire-")
        self.runtime = os.path.join(self.folder, "run")
        self.config = os.path.join(self.folder, "config")
        self.bus_path = os.path.join(self.runtime, "bus")
        os.makedirs(self.runtime, mode=0o700)
        fragments = os.path.join(self.config, "pipewire", "pipewire.conf.d")
        os.makedirs(fragments)
        with open(os.path.join(fragments, "50-ticklane-e2e.conf"), "w") as f:
            f.write(self._config())
        bus_config = os.path.join(self.folder, "bus.conf")
        with open(bus_config, "w") as f:
            f.write(self._bus_config())
        # PipeWire's libjack (0.3.65) keeps what it allocated for a client's ports after the
        # client is closed, which a program built with the leak checker would die of at exit.
        self.leak_suppressions = os.path.join(self.folder, "lsan.supp")
        with open(self.leak_suppressions, "w") as f:
            f.write("leak:*/pipewire-0.3/jack/libjack.so*\nleak:libpipewire-0.3.so*\n")
        try:
            self._spawn("dbus", ["dbus-daemon", "--config-file", bus_config, "--nofork"])
            wait_until(lambda: os.path.exists(self.bus_path), what="the private session bus")
            self._spawn("pipewire", ["pipewire"])
            wait_until(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")),
                       what="the private PipeWire's socket")
            self._spawn("wireplumber", ["wireplumber"])
            wait_until(lambda: "WirePlumber" in run(["pw-cli", "ls", "Client"], env=_merged_env(self.session_env()),
                                                    check=False),
                       what="WirePlumber on the private PipeWire")
            wait_until(lambda: f"{self.DEVICE}:monitor_AUX{self.channels - 1}" in self.ports(check=False),
                       what=f"the JACK ports of {self.DEVICE} on the private PipeWire")
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, exc_type, *exc):
        ended = [name for name, process in self.processes if process.poll() is not None]
        for name, process in reversed(self.processes):
            stop_process(process)
        if ended:
            print(f"--- ended before the private PipeWire was stopped: {', '.join(ended)}", file=sys.stderr)
        if exc_type is not None or ended:
            for name, _ in self.processes:
                with open(os.path.join(self.folder, name + ".log"), errors="replace") as f:
                    lines = f.read().splitlines()
                print(f"--- last lines of {name}'s log:\n" + "\n".join(lines[-20:]), file=sys.stderr)
        self.processes = []
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
            self.folder = None

    def session_env(self):
        leak_options = os.environ.get("LSAN_OPTIONS")
        return {"XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": self.config,
                "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.bus_path}",
                "PIPEWIRE_RUNTIME_DIR": self.runtime,
                "LSAN_OPTIONS": (leak_options + ":" if leak_options else "") + f"suppressions={self.leak_suppressions}"}

    def env(self):
        library_path = os.environ.get("LD_LIBRARY_PATH")
        return {**self.session_env(),
                "LD_LIBRARY_PATH": self.JACK_LIBRARY_PATH + (":" + library_path if library_path else "")}

    def force_quantum(self, frames):
        """Sets the graph's period (0 gives the choice back to PipeWire), as a user does."""
        run(["pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(frames)],
            env=_merged_env(self.session_env()))

    def quantum(self):
        """The period JACK clients are given now."""
        return int(run(["jack_bufsize"], env=_merged_env(self.env())).split()[0])

    # The JACK view of the graph reads the same through PipeWire's libjack.
    ports = JackServer.ports
    client_ports = JackServer.client_ports
    audio_ports = JackServer.audio_ports


# ==============================================================================
class App:
    """The program under test with a HOME of its own (a temporary folder unless one is given),
    so settings files can be prepared before start(). Leaving the with-block kills the program
    if it still runs; the folder is removed only if the App created it.
    """

    def __init__(self, binary, home=None, env=None, args=()):
        self.binary = str(binary)
        self.args = [str(a) for a in args]
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="ticklane-e2e-home-")
        self.extra_env = dict(env or {})
        self.process = None
        self.log_path = os.path.join(self.home, "app.log")

    def start(self):
        env = _merged_env(self.extra_env)
        env["HOME"] = self.home
        env.pop("XDG_CONFIG_HOME", None)
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen([self.binary, *self.args], env=env, stdout=log,
                                            stderr=subprocess.STDOUT, cwd=self.home)
        return self

    def __enter__(self):
        return self

    def __exit__(self, exc_type, *exc):
        stop_process(self.process, signal.SIGKILL)
        if exc_type is not None and os.path.exists(self.log_path):
            log = self.log()
            own = [line for line in log.splitlines() if not line.startswith(JACK_TRACE)][-60:]
            print(f"--- output of {self.binary} ({log.count(XRUN_NOTICE)} xruns), "
                  f"without libjack's trace:\n" + "\n".join(own), file=sys.stderr)
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def is_running(self):
        return self.process is not None and self.process.poll() is None

    def wait_for_window(self, xserver, title, timeout=DEFAULT_TIMEOUT):
        """The id of the program's visible top-level window with exactly this title."""
        def find():
            if not self.is_running():
                raise HarnessError(f"the program ended early ({self.process.returncode}):\n{self.log()}")
            out = xserver.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid),
                                  "--name", f"^{title}$", check=False)
            ids = out.split()
            return ids[0] if ids else None
        return wait_until(find, timeout, what=f"a window titled {title!r}")

    def wait_for_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            # The with-block prints the program's output when this error leaves it.
            raise HarnessError(f"the program did not quit within {timeout:.0f} s")

    def send_signal(self, sig):
        os.kill(self.process.pid, sig)


# ==============================================================================
def window_geometry(xserver, window):
    """(x, y, width, height) of a window in screen coordinates."""
    values = {}
    for line in xserver.xdotool("getwindowgeometry", "--shell", str(window)).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value)
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def move_window(xserver, window, x, y):
    xserver.xdotool("windowmove", "--sync", str(window), str(x), str(y))


# JUCE's own title bar (used when the native one is off): the buttons are 1.2 title-bar heights
# wide and sit at the right, close outermost; the window has a one-pixel border.
JUCE_TITLE_BAR_HEIGHT = 26
JUCE_BORDER = 1


# JUCE counts a press held longer than 0.3 s as a long one; a slow click is held well past it.
SLOW_CLICK_SECONDS = 0.5


def slow_click(xserver, hold=SLOW_CLICK_SECONDS, button="1"):
    """Presses where the pointer is, holds the button still, then releases: a deliberate, slow
    click, as a user new to the program makes."""
    xserver.xdotool("mousedown", button)
    time.sleep(hold)
    xserver.xdotool("mouseup", button)


def click_close_button(xserver, window, title_bar_height=JUCE_TITLE_BAR_HEIGHT, border=JUCE_BORDER):
    """Clicks the close button of JUCE's own title bar, the way a user would."""
    _, _, width, _ = window_geometry(xserver, window)
    button_width = int(title_bar_height * 1.2)
    x = width - border - button_width // 2
    y = border + title_bar_height // 2
    xserver.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "1")


# ==============================================================================
def settings_path(home):
    """The shell's settings file under a HOME (the XDG-style application-data folder)."""
    return os.path.join(home, ".config", "Ticklane", "Ticklane.settings")


def globals_path(home):
    """The engine's own settings file under a HOME: the sync settings, among others."""
    return os.path.join(home, ".config", "Quillmarsh", "Ticklane", "Ticklane.globals")


def read_properties(path):
    """{key: value} of a JUCE XML properties file; XML values come back as their XML text."""
    root = ET.parse(path).getroot()
    values = {}
    for element in root.findall("VALUE"):
        children = list(element)
        if children:
            values[element.get("name")] = ET.tostring(children[0], encoding="unicode")
        else:
            values[element.get("name")] = element.get("val", "")
    return values


def write_properties(path, values):
    """Writes a JUCE XML properties file; values that are XML elements are stored as elements."""
    root = ET.Element("PROPERTIES")
    for key, value in values.items():
        element = ET.SubElement(root, "VALUE", name=key)
        if isinstance(value, ET.Element):
            element.append(value)
        else:
            element.set("val", str(value))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    ET.ElementTree(root).write(path, encoding="UTF-8", xml_declaration=True)


# ==============================================================================
def grab_pixels(xserver, x, y, width, height):
    """The screen's pixels in a rectangle, as rows of (red, green, blue) tuples."""
    data = subprocess.run(["import", "-display", xserver.display, "-window", "root",
                           "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True, timeout=20).stdout
    # Binary PPM: "P6", width, height, maximum value, one white-space byte, then the samples.
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    position += 1
    w, h = int(fields[1]), int(fields[2])
    samples = data[position:position + 3 * w * h]
    return [[tuple(samples[3 * (r * w + c):3 * (r * w + c) + 3]) for c in range(w)] for r in range(h)]
