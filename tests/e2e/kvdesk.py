"""The real Kalvora on a virtual desktop of its own, driven by keys and mouse
and read over the accessibility bus, as a presenter who cannot see the screen
meets it through a screen reader.

One Desktop per process: it lays out a demo program folder (tools/make-demo),
starts the playout simulator, Xvfb, a session bus, the accessibility bus and
the program, and ends every one of them again on every way out. A first
start (first_start=True) runs the program on its bare program folder instead
and waits for its first box in place of the main window. Every wait
is bounded and fails with a HarnessError that says what was not seen.

Run by /usr/bin/python3 (python3-pyatspi is for the system python).
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request
import uuid

# Limits (seconds). A loaded machine is slow: the limits are generous, and
# a case never waits longer than it must, since it waits for a state.
SETUP_LIMIT = float(os.environ.get("KV_E2E_SETUP_LIMIT", "60"))  # folder, servers, buses
START_LIMIT = float(os.environ.get("KV_E2E_START_LIMIT", "40"))  # the program's window
WAIT_LIMIT = float(os.environ.get("KV_E2E_WAIT_LIMIT", "20"))
CASE_LIMIT = float(os.environ.get("KV_E2E_CASE_LIMIT", "150"))


# The speech trace's mark of a key or click (KV_SPEECH_TRACE_KEYS).
KEY_MARK = "# "


class HarnessError(Exception):
    pass


def _pdeathsig():
    # A child goes with the driver, also when the driver is killed outright.
    try:
        import ctypes

        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except Exception:
        pass
    os.setsid()


def _read_line(stream, deadline, what):
    """One line from a pipe, or a HarnessError when none came in time."""
    buf = b""
    fd = stream.fileno() if hasattr(stream, "fileno") else stream
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise HarnessError(f"{what}: nothing within the time limit")
        r, _, _ = select.select([fd], [], [], min(left, 0.5))
        if not r:
            continue
        chunk = os.read(fd, 1)
        if not chunk:
            raise HarnessError(f"{what}: ended without an answer ({buf!r})")
        if chunk == b"\n":
            return buf.decode("utf-8", "replace")
        buf += chunk


class Desktop:
    """A virtual desktop with the real program on it."""

    _started = False

    def __init__(self, name, ini=None, program=None, args=None, profile=None, tracks=None, first_start=False):
        """program, args: another executable in place of the demo's Kalvora
        (the harness's own test); profile: keys added to the demo's server
        profile. tracks: the demo gets a track database of its own on the
        test rig's MariaDB (TrackDb), with these rows of tracks2 as
        (track_id, fn, valid). first_start: the program folder as a user
        unpacks it (the executables and the data folders, no settings, no
        station, so no playout simulator); the start waits for the first box
        (self.box) instead of the main window, which may not be in the tree
        yet (self.main is None then)."""
        if first_start and (ini or profile or tracks is not None):
            raise HarnessError("a first start has no settings: ini, profile and tracks are for the demo")
        self.name = name
        self.first_start = first_start
        self.program_override = program
        self.args = args or []
        self.ini_extra = ini or {}
        self.profile_extra = profile or {}
        self.tracks = tracks
        self.db = None
        self.source = os.environ.get("KV_SOURCE_DIR") or os.path.abspath(
            os.path.join(os.path.dirname(__file__), "..", "..")
        )
        self.build = os.environ.get("KV_BUILD_DIR") or os.path.join(self.source, "build")
        self.program_dir = os.environ.get("KV_E2E_PROGRAM_DIR") or os.path.join(self.build, "Kalvora")
        self.program = os.environ.get("KV_E2E_PROGRAM", "Kalvora")
        self.sim_exe = os.path.join(self.build, "tools", "playout-sim", "playout-sim")
        self.token = uuid.uuid4().hex
        self.procs = []  # (what, Popen) in start order
        self.tmp = None
        self.app = None
        self.main = None
        self.box = None
        self.pid = None
        self._pyatspi = None

    # ---- start and end ---------------------------------------------------

    def __enter__(self):
        self._old_term = signal.signal(signal.SIGTERM, self._on_term)
        try:
            self.start()
        except BaseException:
            self.stop(failed=True)
            raise
        return self

    def __exit__(self, kind, value, tb):
        self.stop(failed=kind is not None)
        signal.signal(signal.SIGTERM, self._old_term)
        return False

    def _on_term(self, signum, frame):
        raise HarnessError("ended by a signal")

    def _spawn(self, what, argv, env, **kw):
        try:
            p = subprocess.Popen(argv, env=env, preexec_fn=_pdeathsig, **kw)
        except OSError as e:
            raise HarnessError(f"{what} could not be started: {e}")
        self.procs.append((what, p))
        return p

    def _env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                            "QT_QPA_PLATFORM", "SESSION_MANAGER", "XAUTHORITY", "KV_SPEECH_TRACE",
                            "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH")}
        env["KV_E2E_RUN"] = self.token  # every process of this run carries it
        # make-demo keeps its generated audio for the next case (in the
        # caller's temporary folder, not in this run's).
        env["KV_DEMO_CACHE"] = os.environ.get("KV_DEMO_CACHE") or os.path.join(
            os.environ.get("TMPDIR", "/tmp"), f"kalvora-demo-{os.getuid()}")
        env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "run")
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")
        env["TMPDIR"] = os.path.join(self.tmp, "tmp")
        env["HOME"] = os.path.join(self.tmp, "home")
        # No sound devices: the program never sounds on the test rig's sinks
        # (other tests listen there), and no sound server is started for it.
        conf = os.path.join(self.tmp, "pulse-client.conf")
        with open(conf, "w") as f:
            f.write("autospawn = no\n")
        env["PULSE_CLIENTCONFIG"] = conf
        return env

    def start(self):
        if Desktop._started:
            raise HarnessError("one desktop per process: the accessibility bus is bound at its first use")
        Desktop._started = True
        print(f"kvdesk: run {self.token}", file=sys.stderr, flush=True)
        self.tmp = tempfile.mkdtemp(prefix=f"kv-e2e-{self.name}-")
        for d in ("run", "config", "tmp", "home"):
            os.makedirs(os.path.join(self.tmp, d), mode=0o700)
        deadline = time.monotonic() + SETUP_LIMIT
        env = self._env()
        if self.first_start:
            self._lay_out_program(env, deadline)
        else:
            self._lay_out_demo(env, deadline)
        self._start_desktop(env, deadline)

    def _make_demo(self, argv, env, deadline):
        try:
            r = subprocess.run(["bash", os.path.join(self.source, "tools", "make-demo"), *argv], env=env,
                               capture_output=True, text=True, timeout=max(1.0, deadline - time.monotonic()),
                               preexec_fn=_pdeathsig)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"make-demo did not finish within {SETUP_LIMIT:.0f} s")
        if r.returncode != 0:
            raise HarnessError(f"make-demo failed ({r.returncode}): {r.stderr.strip()}")

    def _lay_out_program(self, env, deadline):
        """The program folder as a user unpacks it: nothing else in it."""
        self.demo = os.path.join(self.tmp, "program")
        self._make_demo(["--program-only", self.program_dir, self.demo], env, deadline)
        self.files = None
        self.sim_port = None

    def _lay_out_demo(self, env, deadline):
        # The playout simulator on a free port of its own.
        if not os.access(self.sim_exe, os.X_OK):
            raise HarnessError(f"the playout simulator is not built: {self.sim_exe}")
        sim = self._spawn("playout-sim", [self.sim_exe, "--port", "0", "--user", "demo", "--password", "demo"],
                          env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = _read_line(sim.stdout, deadline, "playout-sim")
        m = re.match(r"PORT (\d+)", line)
        if not m:
            raise HarnessError(f"playout-sim said {line!r} instead of its port")
        self.sim_port = int(m.group(1))

        # The program folder, as a new user gets it.
        self.demo = os.path.join(self.tmp, "demo")
        self._make_demo([self.program_dir, self.demo, str(self.sim_port)], env, deadline)
        self.files = os.path.join(self.demo, "files")
        self.write_ini("Kalvora.ini", {"Init": {"VoiceGuide": "1", "VoiceEnabled": "1"}, **self.ini_extra})
        if self.profile_extra:
            self.set_ini("Servers.ini", "Server:Standard", self.profile_extra)
        if self.tracks is not None:
            self.db = TrackDb(f"kve2e_{self.token[:16]}")
            self.db.create(self.source, self.tracks)
            self.set_ini("Servers.ini", "Server:Standard", self.db.profile_keys())

    def _start_desktop(self, env, deadline):
        # Xvfb picks a free display itself, so parallel runs never meet.
        rfd, wfd = os.pipe()
        try:
            self._spawn("Xvfb", ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                                 "-noreset"], env, pass_fds=(wfd,), stdout=subprocess.DEVNULL,
                        stderr=open(os.path.join(self.tmp, "xvfb.log"), "wb"))
            os.close(wfd)
            self.display = ":" + _read_line(rfd, deadline, "Xvfb").strip()
        finally:
            os.close(rfd)
        env["DISPLAY"] = self.display

        # The session bus and, on it, the accessibility bus.
        bus = self._spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"],
                          env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(bus.stdout, deadline, "dbus-daemon").strip()
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.access(launcher, os.X_OK):
            raise HarnessError(f"{launcher} is missing (at-spi2-core)")
        self._spawn("at-spi-bus-launcher", [launcher, "--launch-immediately"], env, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        self.env = env

        # The program, with Qt's accessibility on and the speech trace.
        self.trace = os.path.join(self.tmp, "speech.txt")
        open(self.trace, "w").close()
        kenv = dict(env)
        kenv.update({"QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb",
                     "KV_SPEECH_TRACE": self.trace, "KV_SPEECH_TRACE_KEYS": "1"})
        exe = self.program_override or os.path.join(self.demo, self.program)
        self.log = os.path.join(self.tmp, "kalvora.out")
        self.kalvora = self._spawn("Kalvora", [exe, *self.args], kenv, cwd=self.demo, stdout=open(self.log, "wb"),
                                   stderr=subprocess.STDOUT)
        self.pid = self.kalvora.pid
        deadline = time.monotonic() + START_LIMIT

        # This process reads the same buses from here on.
        os.environ["DISPLAY"] = env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        import pyatspi  # noqa: E402  (the buses must be set first)
        from gi.repository import Atspi

        Atspi.set_timeout(5000, 15000)  # no call on the bus may hang a case
        self._pyatspi = pyatspi
        what = "first box" if self.first_start else "window"
        try:
            self.app = self.until(self._find_app, "", limit=max(1.0, deadline - time.monotonic()))
            if self.first_start:
                self.box = self.until(self._open_box, "", limit=max(1.0, deadline - time.monotonic()))
                self.main = self._main_frame()
            else:
                self.main = self.until(lambda: self._main_frame(), "", limit=max(1.0, deadline - time.monotonic()))
        except HarnessError as e:
            if "ended with code" in str(e):
                raise
            raise HarnessError(f"Kalvora's {what} did not appear within {START_LIMIT:.0f} s of the start")

    def _check_alive(self):
        if self.kalvora is not None and self.kalvora.poll() is not None:
            raise HarnessError(f"Kalvora ended with code {self.kalvora.returncode}")

    def _find_app(self):
        self._check_alive()
        desk = self._pyatspi.Registry.getDesktop(0)
        for i in range(desk.childCount):
            a = desk.getChildAtIndex(i)
            try:
                if a is not None and a.get_process_id() == self.pid:
                    return a
            except Exception:
                continue
        return None

    def _main_frame(self):
        for w in self.windows():
            if w.getRoleName() == "frame" and w.name.startswith("Kalvora"):
                return w
        return None

    def stop(self, failed=False):
        if failed and self.tmp:
            self._report()
        # The program first (it may still write its files), then the rest,
        # newest first; each by its own id.
        for what, p in reversed(self.procs):
            self._end(p)
        self._sweep()
        self.procs = []
        if self.db is not None:
            self.db.drop()
            self.db = None
        if self.tmp and not (failed and os.environ.get("KV_E2E_KEEP")):
            shutil.rmtree(self.tmp, ignore_errors=True)
        elif self.tmp:
            print(f"kvdesk: kept {self.tmp}", file=sys.stderr)

    @staticmethod
    def _end(p):
        if p.poll() is not None:
            return
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except (ProcessLookupError, PermissionError):
            p.terminate()
        try:
            p.wait(timeout=5)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                p.kill()
            p.wait(timeout=5)

    def _sweep(self):
        """Ends what our processes started and left behind (found by this run's mark)."""
        mark = f"KV_E2E_RUN={self.token}".encode()
        me = os.getpid()
        for _ in range(3):
            left = []
            for d in os.listdir("/proc"):
                if not d.isdigit() or int(d) == me:
                    continue
                try:
                    with open(f"/proc/{d}/environ", "rb") as f:
                        if mark in f.read().split(b"\0"):
                            left.append(int(d))
                except OSError:
                    continue
            if not left:
                return
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            time.sleep(0.1)

    def _report(self):
        try:
            with open(self.log, "rb") as f:
                tail = f.read()[-3000:].decode("utf-8", "replace")
            print(f"---- Kalvora's output ({self.log}):\n{tail}", file=sys.stderr)
        except (OSError, AttributeError):
            pass
        try:
            print("---- speech trace:\n" + "\n".join(self.speech()[-30:]), file=sys.stderr)
        except (OSError, AttributeError):
            pass

    # ---- waiting ---------------------------------------------------------

    def until(self, probe, what, limit=None):
        """Calls probe until it gives something true; that is returned. A probe
        that raises a bus error is tried again (the tree changes under it)."""
        limit = WAIT_LIMIT if limit is None else limit
        deadline = time.monotonic() + limit
        last_error = None
        while True:
            try:
                v = probe()
                if v:
                    return v
            except HarnessError:
                raise
            except Exception as e:  # a node that went away while it was read
                last_error = e
            self._check_alive()
            if time.monotonic() > deadline:
                extra = f" (last error: {last_error})" if last_error else ""
                raise HarnessError(f"not seen within {limit:.0f} s: {what}{extra}")
            time.sleep(0.05)

    # ---- reading over the accessibility bus --------------------------------

    def windows(self):
        out = []
        for i in range(self.app.childCount):
            w = self.app.getChildAtIndex(i)
            if w is not None:
                out.append(w)
        return out

    def _open_box(self):
        for w in self.windows():
            if w.getRoleName() in ("dialog", "alert") and self.showing(w):
                return w
        return None

    def dialog(self, limit=None):
        """The box or dialog on top (role dialog or alert)."""
        return self.until(self._open_box, "a box or dialog", limit)

    def no_dialog(self, limit=None):
        self.until(lambda: not any(w.getRoleName() in ("dialog", "alert") and self.showing(w)
                                   for w in self.windows()), "the box closed", limit)

    def showing(self, node):
        return node.getState().contains(self._pyatspi.STATE_SHOWING)

    def focused(self, node):
        return node.getState().contains(self._pyatspi.STATE_FOCUSED)

    def walk(self, root, pred, showing_only=True, into_lists=False):
        """Every node below root for which pred holds (hidden parts skipped)."""
        out = []
        stack = [root]
        while stack:
            n = stack.pop()
            if n is None:
                continue
            if showing_only and n is not root and not self.showing(n):
                continue
            if pred(n):
                out.append(n)
            if not into_lists and n.getRoleName() in ("tree", "table", "list", "tree table"):
                continue
            for i in range(n.childCount - 1, -1, -1):
                stack.append(n.getChildAtIndex(i))
        return out

    def find(self, what, pred, root=None, limit=None):
        root = root or self.main
        return self.until(lambda: next(iter(self.walk(root, pred)), None), what, limit)

    def by_role(self, role, name=None, root=None, limit=None, description=None):
        def pred(n):
            return (n.getRoleName() == role and (name is None or n.name == name)
                    and (description is None or n.description == description))
        label = f"{role} {name!r}" + (f" ({description!r})" if description else "")
        return self.find(label, pred, root, limit)

    def list_by_name(self, name, limit=None):
        """A list view by its accessible name (the caption of its page)."""
        return self.find(f"the list named {name!r}", lambda n: n.getRoleName() == "tree" and n.name == name,
                         limit=limit)

    def list_by_hint(self, hint, limit=None):
        """A list view, by the hint of the page it stands on."""
        return self.find(f"the list on {hint!r}",
                         lambda n: n.getRoleName() == "tree" and n.parent is not None and n.parent.description == hint,
                         limit=limit)

    def rows(self, lst, column=0):
        t = lst.queryTable()
        out = []
        for r in range(t.nRows):
            c = t.getAccessibleAt(r, column)
            out.append(c.name if c is not None else "")
        return out

    def row_cells(self, lst):
        t = lst.queryTable()
        return [[(t.getAccessibleAt(r, c).name if t.getAccessibleAt(r, c) is not None else "")
                 for c in range(t.nColumns)] for r in range(t.nRows)]

    def wait_rows(self, lst, check, what, column=0, limit=None):
        return self.until(lambda: (lambda r: r if check(r) else None)(self.rows(lst, column)), what, limit)

    def status(self):
        """The status line: the status bar's first panel."""
        bars = self.walk(self.main, lambda n: n.getRoleName() == "status bar", showing_only=False)
        if not bars or bars[0].childCount == 0:
            return ""
        return bars[0].getChildAtIndex(0).name

    def texts(self, root):
        return [n.name for n in self.walk(root, lambda n: n.getRoleName() == "label" and n.name)]

    def _trace_lines(self):
        with open(self.trace, encoding="utf-8") as f:
            return f.read().splitlines()

    def speech(self):
        """The lines of the speech trace (without the marks of the keys)."""
        return [x for x in self._trace_lines() if not x.startswith(KEY_MARK)]

    def speech_keys(self, since=0):
        """The speech trace from its since-th line (as counted by speech())
        on, with a line "# key" wherever a key or click of the presenter came
        in: what one key said lies between two marks."""
        out, n = [], 0
        for x in self._trace_lines():
            if x.startswith(KEY_MARK):
                if n >= since:
                    out.append(x)
                continue
            if n >= since:
                out.append(x)
            n += 1
        return out

    # ---- acting ------------------------------------------------------------

    def xdo(self, *args):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=WAIT_LIMIT)
        if r.returncode != 0:
            raise HarnessError(f"xdotool {' '.join(args)}: {r.stderr.strip()}")

    def center(self, node):
        e = node.queryComponent().getExtents(self._pyatspi.DESKTOP_COORDS)
        if e.width <= 0 or e.height <= 0:
            raise HarnessError(f"{node.getRoleName()} {node.name!r} has no place on the screen")
        return e.x + e.width // 2, e.y + e.height // 2

    def click(self, node, double=False):
        x, y = self.center(node)
        self.xdo("mousemove", "--sync", str(x), str(y))
        if double:
            self.xdo("click", "--repeat", "2", "--delay", "80", "1")
        else:
            self.xdo("click", "1")
        self.mouse_away()

    def mouse_away(self):
        # Off the window: a hovered control's hint would cover the status line.
        self.xdo("mousemove", "1270", "790")

    def click_row(self, lst, row, double=False):
        cell = self.until(lambda: lst.queryTable().getAccessibleAt(row, 0), f"row {row} of the list")
        self.click(cell, double)

    def key(self, *keys):
        for k in keys:
            self.xdo("key", "--delay", "30", k)

    def choose_in_menu(self, hint_part, limit_steps=20):
        """In the open pop-up menu, walks down with the arrow key until the
        hint the voice guide reads names hint_part, then presses Enter: the
        way a presenter who hears the menu picks an item."""
        for _ in range(limit_steps):
            before = len(self.speech())
            self.key("Down")
            said = self.until(lambda: self.speech()[before:], "the hint of the next menu item")
            if hint_part in said[-1]:
                self.key("Return")
                return
        raise HarnessError(f"no menu item says {hint_part!r}")

    def type(self, text):
        self.xdo("type", "--delay", "20", text)

    def terminate(self, limit=None):
        """Ends the program as a log-out does (SIGTERM to it alone) and gives
        its exit code once it has ended."""
        limit = WAIT_LIMIT if limit is None else limit
        self.kalvora.send_signal(signal.SIGTERM)
        try:
            return self.kalvora.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"Kalvora did not end within {limit:.0f} s of SIGTERM")

    # ---- the test servers and the files ------------------------------------

    def sim(self, query):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.sim_port}/__control?{query}", timeout=10) as r:
            return r.read().decode("utf-8", "replace")

    def sim_playlist(self):
        url = f"http://127.0.0.1:{self.sim_port}/?user=demo&pass=demo&action=getplaylist2"
        with urllib.request.urlopen(url, timeout=10) as r:
            return r.read().decode("utf-8", "replace")

    def read_ini(self, name):
        data = {}
        section = None
        with open(os.path.join(self.demo, name), encoding="utf-8-sig", errors="replace") as f:
            for line in f.read().splitlines():
                line = line.strip()
                if line.startswith("[") and line.endswith("]"):
                    section = data.setdefault(line[1:-1], {})
                elif "=" in line and section is not None:
                    k, v = line.split("=", 1)
                    section[k] = v
        return data

    def set_ini(self, name, section, keys):
        """Sets keys inside an existing section of a file of the demo (its
        line ends kept); keys not there yet go at the section's end."""
        path = os.path.join(self.demo, name)
        with open(path, "rb") as f:
            raw = f.read().decode("utf-8")
        nl = "\r\n" if "\r\n" in raw else "\n"
        lines = raw.splitlines()
        start = lines.index(f"[{section}]")
        end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("[")), len(lines))
        left = dict(keys)
        for i in range(start + 1, end):
            k = lines[i].split("=", 1)[0]
            if k in left:
                lines[i] = f"{k}={left.pop(k)}"
        while end > start + 1 and not lines[end - 1].strip():
            end -= 1
        lines[end:end] = [f"{k}={v}" for k, v in left.items()]
        with open(path, "wb") as f:
            f.write((nl.join(lines) + nl).encode("utf-8"))

    def write_ini(self, name, sections):
        path = os.path.join(self.demo, name)
        with open(path, "a", encoding="utf-8") as f:
            for s, keys in sections.items():
                f.write(f"[{s}]\n")
                for k, v in keys.items():
                    f.write(f"{k}={v}\n")


class TrackDb:
    """A track database of one case on the test rig's MariaDB (tools/rig/
    start-mariadb.sh): made by root over the rig's socket from
    tests/db/schema.sql, granted to the rig's user, dropped at the end."""

    def __init__(self, name):
        self.name = name
        self.made = False

    @staticmethod
    def available():
        return all(os.environ.get(k) for k in ("KV_MYSQL_SOCK", "KV_MYSQL_HOST", "KV_MYSQL_PORT", "KV_MYSQL_USER"))

    def _root(self, sql, database=None):
        argv = ["mariadb", "--no-defaults", "-S", os.environ["KV_MYSQL_SOCK"], "-uroot", "-N", "-B"]
        if database:
            argv.append(database)
        try:
            r = subprocess.run(argv, input=sql, capture_output=True, text=True, timeout=WAIT_LIMIT)
        except (OSError, subprocess.TimeoutExpired) as e:
            raise HarnessError(f"the rig's MariaDB: {e}")
        if r.returncode != 0:
            raise HarnessError(f"the rig's MariaDB refused: {r.stderr.strip()}")
        return r.stdout

    def create(self, source, tracks):
        if not self.available():
            raise HarnessError("the test rig's MariaDB is not running (tools/test starts it)")
        user = os.environ["KV_MYSQL_USER"]
        self._root(f"CREATE DATABASE `{self.name}` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci; "
                   f"GRANT ALL ON `{self.name}`.* TO '{user}'@'127.0.0.1';")
        self.made = True
        with open(os.path.join(source, "tests", "db", "schema.sql"), encoding="utf-8") as f:
            self._root(f.read(), self.name)
        if tracks:
            values = ", ".join(f"({int(i)}, {self.quote(fn)}, {self.quote(valid)})" for i, fn, valid in tracks)
            self._root(f"INSERT INTO tracks2 (track_id, fn, valid) VALUES {values};", self.name)

    @staticmethod
    def quote(text):
        return "'" + str(text).replace("\\", "\\\\").replace("'", "\\'") + "'"

    def query(self, sql):
        """The rows of a SELECT, each a list of texts."""
        return [line.split("\t") for line in self._root(sql, self.name).splitlines()]

    def profile_keys(self):
        return {"SQL-Host": os.environ["KV_MYSQL_HOST"], "SQL-Port": os.environ["KV_MYSQL_PORT"],
                "SQL-DB": self.name, "SQL-User": os.environ["KV_MYSQL_USER"],
                "SQL-Pass": os.environ.get("KV_MYSQL_PASS", "")}

    def drop(self):
        if self.made:
            try:
                self._root(f"DROP DATABASE IF EXISTS `{self.name}`;")
            except HarnessError as e:
                print(f"kvdesk: {e}", file=sys.stderr)
            self.made = False


TOOLS = ("Xvfb", "xdotool", "dbus-daemon")


def missing_tools():
    out = [t for t in TOOLS if not shutil.which(t)]
    if not os.access("/usr/libexec/at-spi-bus-launcher", os.X_OK):
        out.append("at-spi2-core")
    try:
        import importlib.util

        if importlib.util.find_spec("pyatspi") is None:
            out.append("python3-pyatspi")
    except ImportError:
        out.append("python3-pyatspi")
    return out


def run(case):
    """Runs case() under a time limit and says PASS or why it failed. Without
    the desktop tools (or, for a case that needs_track_db, the rig's MariaDB)
    the case is skipped (exit 77), except under tools/test (KV_RIG=1), where
    what is missing fails it."""
    missing = missing_tools()
    text = f"missing: {', '.join(missing)} (tools/install-deps installs them)" if missing else ""
    if getattr(case, "needs_track_db", False) and not TrackDb.available():
        missing.append("db")
        text = "; ".join(t for t in (text, "the test rig's MariaDB is not running (tools/test starts it)") if t)
    if missing:
        if os.environ.get("KV_RIG") == "1":
            print(f"FAIL {case.__name__}: {text}", file=sys.stderr)
            sys.exit(1)
        print(f"SKIP {case.__name__}: {text}")
        sys.exit(77)

    def on_alarm(signum, frame):
        raise HarnessError(f"the case took longer than {CASE_LIMIT:.0f} s")

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(int(CASE_LIMIT))
    name = case.__name__
    try:
        case()
    except HarnessError as e:
        if os.environ.get("KV_E2E_TRACE"):
            import traceback
            traceback.print_exc()
        print(f"FAIL {name}: {e}", file=sys.stderr)
        sys.exit(1)
    except AssertionError as e:
        print(f"FAIL {name}: {e}", file=sys.stderr)
        sys.exit(1)
    finally:
        signal.alarm(0)
    print(f"PASS {name}")
