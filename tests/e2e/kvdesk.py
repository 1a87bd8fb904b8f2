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
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import uuid

# Limits (seconds). A loaded machine is slow: the limits are generous, and
# a case never waits longer than it must, since it waits for a state.
SETUP_LIMIT = float(os.environ.get("KV_E2E_SETUP_LIMIT", "60"))  # folder, servers, buses
START_LIMIT = float(os.environ.get("KV_E2E_START_LIMIT", "40"))  # the program's window
WAIT_LIMIT = float(os.environ.get("KV_E2E_WAIT_LIMIT", "20"))
CASE_LIMIT = float(os.environ.get("KV_E2E_CASE_LIMIT", "150"))
# The longest the window's thread may be held (ms): a longer stall, written
# by the program's watchdog, fails the case.
STALL_LIMIT_MS = int(os.environ.get("KV_E2E_STALL_LIMIT_MS", "1500"))
# The test rig's sink the program sounds on when a case gives it sound
# (tools/rig/start-pulseaudio.sh): nobody listens there.
SOUND_SINK = "Desktop"


# The speech trace's mark of a key or click (KV_SPEECH_TRACE_KEYS).
KEY_MARK = "# "
# The program's moment of a line of the speech trace (KV_SPEECH_TRACE_TIMES).
TRACE_TIME = re.compile(r"@(\d+) ")


class HarnessError(Exception):
    pass


class StallRelay:
    """A TCP relay on loopback in front of a real server, for a peer that
    stops answering in the middle of a session (what the C++ tests'
    TStallProxy does): it passes everything on until hold(); from then on it
    reads nothing more from either side, so requests stay unanswered and the
    connections open; release() passes on again."""

    def __init__(self, target_port):
        self.target = target_port
        self.held = threading.Event()
        self.stopped = threading.Event()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.socks = []
        threading.Thread(target=self._accept, daemon=True).start()

    def hold(self):
        self.held.set()

    def release(self):
        self.held.clear()

    def close(self):
        self.stopped.set()
        for s in [self.listener, *self.socks]:
            try:
                s.close()
            except OSError:
                pass

    def _accept(self):
        while not self.stopped.is_set():
            try:
                c, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            try:
                t = socket.create_connection(("127.0.0.1", self.target), timeout=5)
            except OSError:
                c.close()
                continue
            self.socks += [c, t]
            for a, b in ((c, t), (t, c)):
                threading.Thread(target=self._pump, args=(a, b), daemon=True).start()

    def _pump(self, src, dst):
        while not self.stopped.is_set():
            if self.held.is_set():
                time.sleep(0.05)
                continue
            try:
                r, _, _ = select.select([src], [], [], 0.1)
                if not r:
                    continue
                data = src.recv(65536)
                if not data:
                    dst.shutdown(socket.SHUT_WR)
                    return
                dst.sendall(data)
            except OSError:
                return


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

    def __init__(self, name, ini=None, program=None, args=None, profile=None, tracks=None, first_start=False,
                 sound=False, ftp=False, ftp_held=False, db_relay=False, db_held=False, messages=None,
                 stall_limit_ms=None):
        """program, args: another executable in place of the demo's Kalvora
        (the harness's own test); profile: keys added to the demo's server
        profile. tracks: the demo gets a track database of its own on the
        test rig's MariaDB (TrackDb), with these rows of tracks2 as
        (track_id, fn, valid). first_start: the program folder as a user
        unpacks it (the executables and the data folders, no settings, no
        station, so no playout simulator); the start waits for the first box
        (self.box) instead of the main window, which may not be in the tree
        yet (self.main is None then). sound: the program gets the test rig's
        sound server (tools/rig/start-pulseaudio.sh) with its main output and
        the voice guide on the rig's "Desktop" sink; without it the program
        has no sound server. ftp: the demo's files lie on the test rig's FTP
        server (a copy), reached through a StallRelay (self.ftp_relay) the
        case can hold; ftp_held: the relay holds from before the program
        starts (the case releases it). db_relay: the program reaches the
        track database (tracks) through a StallRelay (self.db_relay) the
        case can hold; db_held: that relay holds from before the program
        starts. messages: listener messages (file names) in the demo's
        folder "Messages", the profile's message folder. stall_limit_ms: the
        case's own limit for a stall of the window's thread.

        Every run has the program's watchdog on and its thread guard: a
        call that waits on a peer on the window's thread ends the program,
        and a case in which the window's thread was held longer than
        STALL_LIMIT_MS fails (self.stalls() reads what was held)."""
        if first_start and (ini or profile or tracks is not None):
            raise HarnessError("a first start has no settings: ini, profile and tracks are for the demo")
        self.name = name
        self.first_start = first_start
        self.sound = sound
        self.ftp = ftp or ftp_held
        self.ftp_held = ftp_held
        self.ftp_relay = None
        self.ftp_copy = None
        if self.ftp and not self.ftp_available():
            raise HarnessError("the test rig's FTP server is not running (tools/test starts it)")
        self._ending = None
        if sound and not os.environ.get("PULSE_SERVER"):
            raise HarnessError("the test rig's sound server is not running (tools/test starts it)")
        self.program_override = program
        self.args = args or []
        self.ini_extra = ini or {}
        self.profile_extra = profile or {}
        self.tracks = tracks
        self.db = None
        self.want_db_relay = db_relay or db_held
        self.db_held = db_held
        self.db_relay = None
        self.messages = messages or []
        self.stall_limit_ms = STALL_LIMIT_MS if stall_limit_ms is None else stall_limit_ms
        if self.want_db_relay and tracks is None:
            raise HarnessError("db_relay is for a demo with a track database (tracks)")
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
        failed = kind is not None
        try:
            if not failed:
                self.check_stalls()
        except HarnessError:
            self.stop(failed=True)
            signal.signal(signal.SIGTERM, self._old_term)
            raise
        self.stop(failed=failed)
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
        # No sound server is started for the program; with sound it reaches
        # the rig's, and plays on the sink nobody listens to (other tests
        # record the rig's other sinks).
        conf = os.path.join(self.tmp, "pulse-client.conf")
        with open(conf, "w") as f:
            f.write("autospawn = no\n")
        env["PULSE_CLIENTCONFIG"] = conf
        if self.sound:
            env["PULSE_SERVER"] = os.environ["PULSE_SERVER"]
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
        init = {"VoiceGuide": "1", "VoiceEnabled": "1"}
        if self.sound:
            init.update({"VoiceOut": SOUND_SINK, "Audioausgabe": SOUND_SINK})
        self.write_ini("Kalvora.ini", {"Init": init, **self.ini_extra})
        if self.profile_extra:
            self.set_ini("Servers.ini", "Server:Standard", self.profile_extra)
        if self.messages:
            os.makedirs(os.path.join(self.files, "Messages"), exist_ok=True)
            for n in self.messages:
                shutil.copyfile(os.path.join(self.files, "Music", "Noon.mp3"), os.path.join(self.files, "Messages", n))
        if self.ftp:
            self._files_on_ftp()
        if self.messages:
            self.set_ini("Servers.ini", "Server:Standard",
                         {"Msg-Folder": (os.path.join(self.ftp_copy, "files") if self.ftp else "") + "/Messages"})
        if self.tracks is not None:
            self.db = TrackDb(f"kve2e_{self.token[:16]}")
            self.db.create(self.source, self.tracks)
            keys = self.db.profile_keys()
            if self.want_db_relay:
                self.db_relay = StallRelay(int(keys["SQL-Port"]))
                if self.db_held:
                    self.db_relay.hold()
                keys["SQL-Port"] = str(self.db_relay.port)
            self.set_ini("Servers.ini", "Server:Standard", keys)

    @staticmethod
    def ftp_available():
        return all(os.environ.get(k) for k in ("KV_FTP_HOST", "KV_FTP_PORT", "KV_FTP_USER", "KV_FTP_HOME"))

    def _files_on_ftp(self):
        """The demo's files copied to the rig's FTP server (which sees this
        machine's paths), the profile on it through a relay."""
        self.ftp_copy = os.path.join(os.environ["KV_FTP_HOME"], f"kv-e2e-{self.token[:16]}")
        shutil.copytree(self.files, os.path.join(self.ftp_copy, "files"))
        for root, dirs, files in os.walk(self.ftp_copy):
            for n in dirs + files:
                os.chmod(os.path.join(root, n), 0o777 if n in dirs else 0o666)
        os.chmod(self.ftp_copy, 0o777)
        self.ftp_relay = StallRelay(int(os.environ["KV_FTP_PORT"]))
        if self.ftp_held:
            self.ftp_relay.hold()
        root = os.path.join(self.ftp_copy, "files") + "/"
        self.set_ini("Servers.ini", "Server:Standard", {
            "FTP-Passive": "1", "FTP-Host": os.environ["KV_FTP_HOST"], "FTP-Port": str(self.ftp_relay.port),
            "FTP-User": os.environ["KV_FTP_USER"], "FTP-Pass": os.environ.get("KV_FTP_PASS", ""),
            "FTP-Root": root, "FTP-Initial": root[:-1], "Root1-Ftp": root, "Root1-Local": root})
        self.files = os.path.join(self.ftp_copy, "files")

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

        # The program, with Qt's accessibility on and the speech trace (one
        # for every start on this desktop).
        self.trace = os.path.join(self.tmp, "speech.txt")
        open(self.trace, "w").close()
        self.starts = 0
        # This process reads the same buses from here on.
        os.environ["DISPLAY"] = env["DISPLAY"]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        self._start_program()

    def _start_program(self):
        """Starts the program and waits for its window (or first box)."""
        self.starts += 1
        self.stall_trace = os.path.join(self.tmp, f"stalls-{self.starts}.txt")  # each start's own
        open(self.stall_trace, "w").close()
        kenv = dict(self.env)
        kenv.update({"QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb",
                     "KV_SPEECH_TRACE": self.trace, "KV_SPEECH_TRACE_KEYS": "1", "KV_SPEECH_TRACE_TIMES": "1",
                     "KV_STALL_TRACE": self.stall_trace, "KV_THREAD_GUARD": "1"})
        exe = self.program_override or os.path.join(self.demo, self.program)
        self.log = os.path.join(self.tmp, "kalvora.out")
        self.kalvora = self._spawn("Kalvora", [exe, *self.args], kenv, cwd=self.demo, stdout=open(self.log, "ab"),
                                   stderr=subprocess.STDOUT)
        self.pid = self.kalvora.pid
        self.app = self.main = self.box = None
        self._ending = None
        deadline = time.monotonic() + START_LIMIT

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

    def restart(self):
        """Starts the program again on the same desktop and folder, after it
        ended (terminate)."""
        if self.kalvora.poll() is None:
            raise HarnessError("restart: the program still runs")
        self.procs = [(w, p) for w, p in self.procs if p is not self.kalvora]
        self._start_program()

    def stalls(self):
        """The stalls of the window's thread the watchdog wrote so far:
        (ms, what held it), each over a second."""
        out = []
        try:
            with open(self.stall_trace, encoding="utf-8", errors="replace") as f:
                for line in f.read().splitlines():
                    m = re.match(r"STALL (\d+)\+? (.*)", line)
                    if m:
                        out.append((int(m.group(1)), m.group(2)))
        except (OSError, AttributeError):
            pass
        return out

    def check_stalls(self, limit_ms=None, with_end=False):
        """Fails when the window's thread was held longer than limit_ms (the
        case's own limit unless given); with_end: also while the program
        ended (after SIGTERM or a close)."""
        limit_ms = self.stall_limit_ms if limit_ms is None else limit_ms
        seen = self.stalls()
        if self._ending is not None and not with_end:
            seen = seen[:self._ending]  # the close after SIGTERM is not the case's
        long = [f"{ms} ms in {what}" for ms, what in seen if ms > limit_ms]
        if long:
            raise HarnessError(f"the window's thread was held over {limit_ms} ms: " + "; ".join(long))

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
        if self.ftp_relay is not None:
            self.ftp_relay.close()
            self.ftp_relay = None
        if self.ftp_copy:
            shutil.rmtree(self.ftp_copy, ignore_errors=True)
            self.ftp_copy = None
        if self.db_relay is not None:
            self.db_relay.close()
            self.db_relay = None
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
        for ms, what in self.stalls():
            print(f"---- the window's thread held {ms} ms in {what}", file=sys.stderr)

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

    def _trace_timed(self):
        """The speech trace's lines with the program's moment of each (ms;
        None for a line without its time)."""
        out = []
        with open(self.trace, encoding="utf-8") as f:
            for x in f.read().splitlines():
                m = TRACE_TIME.match(x)
                out.append((int(m.group(1)), x[m.end():]) if m else (None, x))
        return out

    def _trace_lines(self):
        return [x for _, x in self._trace_timed()]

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

    def said_within(self, keys, pred, what, within=1.0, limit=None):
        """Presses keys and waits (bounded by limit) for a line of the speech
        trace that pred accepts; gives the seconds between the key's arrival
        in the program and that line, both as the program stamped them in
        the trace (so a loaded machine's slow xdotool does not count). A
        HarnessError when no such line came, or came later than within."""
        start = self.trace_mark()
        self.key(*keys)
        return self.said_after(start, pred, what, within, limit)

    def trace_mark(self):
        """Where the speech trace stands now (its marks of keys counted) and
        this process's moment: a start for said_after, taken before the keys."""
        return len(self._trace_timed()), time.monotonic()

    def said_after(self, start, pred, what, within=1.0, limit=None):
        """As said_within, for keys pressed since trace_mark gave start: one
        key's later line (an outcome after its waiting) measured from the
        same key. The program stamps its lines by the wall clock; a step of
        that clock counts no longer than this process saw pass."""
        limit = WAIT_LIMIT if limit is None else limit
        first, began = start

        def probe():
            lines = self._trace_timed()[first:]
            marks = [i for i, (_, x) in enumerate(lines) if x.startswith(KEY_MARK)]
            if not marks:
                return None
            for i in range(marks[0] + 1, len(lines)):
                at, x = lines[i]
                if not x.startswith(KEY_MARK) and pred(x[2:] if x[:2] in ("! ", "+ ") else x):
                    key_at = max(lines[j][0] for j in marks if j < i)
                    return min((at - key_at) / 1000.0, time.monotonic() - began), x
            return None

        took, line = self.until(probe, what, limit)
        if took > within:
            raise HarnessError(f"{what}: said {took:.2f} s after the key, not within {within:.1f} s ({line!r})")
        return took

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
        self.check_stalls()
        self._ending = len(self.stalls())
        self.kalvora.send_signal(signal.SIGTERM)
        try:
            return self.kalvora.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"Kalvora did not end within {limit:.0f} s of SIGTERM")

    def terminate_measured(self, limit=10):
        """SIGTERM as a log-out sends it, and the end measured: (exit code,
        seconds to the end, CPU seconds the program used meanwhile). A
        HarnessError when it has not ended within limit seconds."""
        tick = os.sysconf("SC_CLK_TCK")
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu_before = (int(fields[11]) + int(fields[12])) / tick  # utime, stime
        start = time.monotonic()
        self.kalvora.send_signal(signal.SIGTERM)
        while True:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                break
            if time.monotonic() - start > limit:
                raise HarnessError(f"Kalvora did not end within {limit:.0f} s of SIGTERM")
            time.sleep(0.05)
        took = time.monotonic() - start
        code = os.waitstatus_to_exitcode(status)
        self.kalvora.returncode = code
        return code, took, usage.ru_utime + usage.ru_stime - cpu_before

    def program_log(self):
        """The program's own log lines (the log file of the demo folder)."""
        out = []
        for name in sorted(os.listdir(self.demo)):
            if name.lower().endswith(".log"):
                with open(os.path.join(self.demo, name), encoding="utf-8", errors="replace") as f:
                    out += f.read().splitlines()
        return out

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
    if getattr(case, "needs_ftp", False) and not Desktop.ftp_available():
        missing.append("ftp")
        text = "; ".join(t for t in (text, "the test rig's FTP server is not running (tools/test starts it)") if t)
    if getattr(case, "needs_sound", False) and not os.environ.get("PULSE_SERVER"):
        missing.append("sound")
        text = "; ".join(t for t in (text, "the test rig's sound server is not running (tools/test starts it)") if t)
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
