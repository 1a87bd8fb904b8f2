"""A known signal for recordings of the real program: tone steps (a new
frequency every quarter second) played into a recording source of the case's
own on the test rig's sound server (a pipe source, "Ton-..."), as a
microphone delivers what is said: frame after frame in real time. Each frame
is written at a moment of this machine's wall clock, noted as it goes, so
that a take is judged against the moments the program stamped in its speech
trace (a key, a line said), never against a sleep.

Run by /usr/bin/python3 with the rig's PULSE_SERVER in the environment."""

import math
import os
import struct
import subprocess
import tempfile
import threading
import time

from kvdesk import HarnessError, WAIT_LIMIT, _pdeathsig

RATE = 44100
STEP = RATE // 4   # frames of one step
STEPS = 160        # 40 s of steps, each frequency once
CHUNK = RATE // 100  # written every 10 ms
AMP = 0.5


def freq(k):
    """Step k's frequency: neighbouring steps lie far apart (a boundary shows
    within 10 ms), no two steps share one."""
    return 400.0 + 12.5 * ((k * 67) % STEPS)


def goertzel(samples, f):
    """Power of frequency f in samples (floats at RATE)."""
    w = 2.0 * math.pi * f / RATE
    c = 2.0 * math.cos(w)
    s1 = s2 = 0.0
    for x in samples:
        s0 = x + c * s1 - s2
        s2, s1 = s1, s0
    return s1 * s1 + s2 * s2 - c * s1 * s2


def which_step(samples):
    """The step whose frequency holds most of samples."""
    return max(range(STEPS), key=lambda k: goertzel(samples, freq(k)))


def read_wav_mono(path):
    """A 16-bit PCM WAV file as floats of its first channel."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise HarnessError(f"{path} is no WAV file")
    pos, channels, pcm = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if fmt != 1 or bits != 16 or rate != RATE:
                raise HarnessError(f"{path}: format {fmt}, {bits} bits, {rate} Hz")
        elif tag == b"data":
            pcm = body
            break
        pos += 8 + size + (size & 1)
    if pcm is None or channels is None:
        raise HarnessError(f"{path} holds no audio")
    n = len(pcm) // (2 * channels)
    vals = struct.unpack(f"<{n * channels}h", pcm[:n * channels * 2])
    return [v / 32768.0 for v in vals[::channels]]


class ToneSteps:
    """The source and the steps written into it."""

    def __init__(self, tag):
        self.tag = tag
        self.input_name = f"Ton-{tag}"
        self.dir = tempfile.mkdtemp(prefix="kv-tone-")
        self.fifo = os.path.join(self.dir, "tone.fifo")
        self.modules = []
        self.lock = threading.Lock()
        self.written = []  # (wall clock after the write, frames written by then)
        self.stopped = threading.Event()
        self.thread = None
        self.listener = None

    def __enter__(self):
        try:
            self.modules.append(self._pactl("load-module", "module-pipe-source", f"source_name=kvtone_in_{self.tag}",
                                            f"file={self.fifo}", "format=s16le", f"rate={RATE}", "channels=1",
                                            f"source_properties=device.description={self.input_name}"))
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    @staticmethod
    def _pactl(*args):
        r = subprocess.run(["pactl", *args], capture_output=True, text=True, timeout=WAIT_LIMIT)
        if r.returncode != 0:
            raise HarnessError(f"pactl {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout.strip()

    def close(self):
        self.stopped.set()
        if self.thread is not None:
            self.thread.join(timeout=5)
            self.thread = None
        if self.listener is not None:
            self.listener.terminate()
            try:
                self.listener.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.listener.kill()
                self.listener.wait(timeout=5)
            self.listener = None
        for m in reversed(self.modules):
            subprocess.run(["pactl", "unload-module", m], capture_output=True, timeout=WAIT_LIMIT)
        self.modules = []
        try:
            os.unlink(self.fifo)
            os.rmdir(self.dir)
        except OSError:
            pass

    def play(self):
        """Starts writing the steps in real time; returns once the first
        frames are in."""
        pcm = bytearray()
        for k in range(STEPS):
            w = 2.0 * math.pi * freq(k) / RATE
            pcm += struct.pack(f"<{STEP}h", *(int(AMP * 32767 * math.sin(w * i)) for i in range(STEP)))
        # Someone listens all along, as a microphone's source always runs:
        # what is written before the program records is gone by then.
        self.listener = subprocess.Popen(["parec", "-d", f"kvtone_in_{self.tag}", "--raw", "--latency-msec", "10"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_pdeathsig)
        index = next((ln.split()[0] for ln in self._pactl("list", "short", "sources").splitlines()
                      if ln.split()[1:2] == [f"kvtone_in_{self.tag}"]), None)
        deadline = time.monotonic() + WAIT_LIMIT
        while not any(ln.split()[1:2] == [index] for ln in self._pactl("list", "short", "source-outputs").splitlines()):
            if time.monotonic() > deadline or self.listener.poll() is not None:
                raise HarnessError("nothing listens to the tone steps' source")
            time.sleep(0.02)
        fd = os.open(self.fifo, os.O_WRONLY)

        def write():
            start = time.monotonic()
            done = 0
            try:
                while done < STEPS * STEP and not self.stopped.is_set():
                    # Frames are due at their own moments from the start: a
                    # late write catches up, as a device's buffer would.
                    due = int((time.monotonic() - start) * RATE) + CHUNK
                    while done < min(due, STEPS * STEP):
                        n = min(CHUNK, STEPS * STEP - done)
                        os.write(fd, bytes(pcm[done * 2:(done + n) * 2]))
                        done += n
                        with self.lock:
                            self.written.append((time.time(), done))
                    time.sleep(0.005)
            finally:
                os.close(fd)

        self.thread = threading.Thread(target=write, daemon=True)
        self.thread.start()
        deadline = time.monotonic() + WAIT_LIMIT
        while not self.written:
            if time.monotonic() > deadline:
                raise HarnessError("the tone steps could not be written into their source")
            time.sleep(0.01)

    def frame_at(self, wall):
        """How far the signal had come at wall-clock moment wall (s): the
        frames written by then."""
        with self.lock:
            before = [f for t, f in self.written if t <= wall]
            return float(before[-1]) if before else 0.0

    @staticmethod
    def step_at(frame):
        return int(frame // STEP)

    def now_frame(self):
        return self.frame_at(time.time())

    def wait_until_frame(self, frame, what):
        """Waits until the signal has come up to frame."""
        deadline = time.monotonic() + WAIT_LIMIT
        while self.now_frame() < frame:
            if time.monotonic() > deadline:
                raise HarnessError(f"the tone steps did not reach {what}")
            time.sleep(0.005)

    def mid_step_after(self, frame):
        """The next moment (a frame) well inside a step, from frame on."""
        return (self.step_at(frame) + 1) * STEP + STEP * 0.25

    def judge(self, take, stop_frame, start_frames, what, tolerance_s=0.1, lost_s=0.1):
        """Checks a take (floats) against the moment of its stop and the span
        in which its start must lie (frames of the signal): its last tone is
        the one playing at the stop, and it ends within tolerance of it (at
        most lost_s before it: what was lost at the end); it begins within
        that span, give or take 100 ms (no later than the recording was said
        to run)."""
        tol = tolerance_s * RATE
        if len(take) < RATE // 2:
            raise HarnessError(f"{what}: the take holds {len(take) / RATE:.2f} s only")
        last = which_step(take[-2205:])

        def run_back(k, before):
            """Frames at the end, in 10 ms windows, where step k's tone
            outweighs step before's."""
            n, i = 0, len(take)
            while i - 441 >= 0 and goertzel(take[i - 441:i], freq(k)) > goertzel(take[i - 441:i], freq(before)):
                n += 441
                i -= 441
            return n

        # The end may lie just inside the next step, too little of it for
        # the last 50 ms to name it.
        tail = run_back(last + 1, last)
        if tail > 0:
            last += 1
        else:
            tail = run_back(last, last - 1)
        end = last * STEP + tail
        begin = end - len(take)
        stop_step = self.step_at(stop_frame)
        report = (f"{what}: the take ends at {end / RATE:.3f} s of the signal (step {last}), the stop came at "
                  f"{stop_frame / RATE:.3f} s (step {stop_step}); it begins at {begin / RATE:.3f} s, the start lies "
                  f"between {start_frames[0] / RATE:.3f} s and {start_frames[1] / RATE:.3f} s")
        print(report, flush=True)
        phase = stop_frame % STEP
        if tol <= phase <= STEP - tol:
            assert last == stop_step, report
        assert abs(end - stop_frame) <= tol, report
        assert stop_frame - end <= lost_s * RATE, report + f"; {(stop_frame - end) / RATE * 1000:.0f} ms lost at the end"
        assert start_frames[0] - 0.1 * RATE <= begin <= start_frames[1] + 0.1 * RATE, report
        # The take is whole between its ends: its first tone is the one the
        # signal played where it begins.
        head = (self.step_at(begin) + 1) * STEP - begin
        probe = take[:2205] if head >= 2205 + 441 else take[int(head) + 441:int(head) + 441 + 2205]
        expected = self.step_at(begin) + (0 if head >= 2205 + 441 else 1)
        assert which_step(probe) == expected, report + f"; its first tone is step {which_step(probe)}"
