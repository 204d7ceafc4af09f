#!/usr/bin/env python3
"""Soak bench: the whole worker (daemon and worker) on the virtual receiver, on a corrupted
broadcast, with zaps, restarts and the flag file toggling; then the clean sample, whose
subtitles must come through again.

usage: tools/soak/soak.py [BUILD_DIR]        (default: build)
environment:
  SOAK_SECONDS       length of the storm (default 600; an hour for a release)
  SOAK_ZAP_SECONDS   time between zaps (default 6)
  SOAK_MAX_RSS_MB    the worker's resident memory that counts as unbounded (default 48)
  SOAK_STEADY_SECONDS  time on the clean sample after the storm, to measure the steady
                     state's log growth (default 120)
  SOAK_KEEP=1        keep the work folder (logs, receiver root) for a look afterwards
  TEZO_SHARED_DIR    folder holding samples/ (default: ../shared beside the repository)

Prints worker starts, crashes, peak and final resident memory, log lines per minute, the log's
growth per hour in the storm and in the steady state after it (the box keeps the log in RAM)
and whether subtitles came back; exits 1 when a worker crashed, memory passed the bound or the
subtitles did not come back.
"""
import collections
import ctypes
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
PR_SET_CHILD_SUBREAPER = 36
STORM_MUX, CLEAN_MUX, OTHER_MUX = 0, 1, 2
SAMPLE_SERVICE = 4006
TEXT_COLOUR = 31  # TextColor of the settings written below


def log(message):
    print("soak: " + message, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    log("gave up waiting for " + what)
    return False


class Box:
    def __init__(self, build, root, port, files, log_path):
        self.port = port
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(
            [os.path.join(build, "box", "tezo-box"), "run", "--root", root, "--port", str(port)]
            + sum((["--ts", f] for f in files), []), stdout=self.log, stderr=subprocess.STDOUT)

    def get(self, target, data=None):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, target), data=data,
                                        timeout=5) as answer:
                return answer.status, answer.read()
        except Exception:  # refused, timed out or an error status: the caller retries
            return -1, b""

    def zap(self, sid, mux):
        # Changes go as POST; the box refuses them as GET.
        return self.get("/box/zap?sid=%d&mux=%d" % (sid, mux), data=b"")[0] == 200


# --- The on-screen display: subtitle lines compared by their text pixels ----------------

def read_osd(path):
    with open(path, "rb") as f:
        data = f.read()
    line_length = int.from_bytes(data[16:20], "big")
    return data[4096:], line_length


def text_lines(path, top=300):
    """Each drawn line below `top` as the shape of its text-coloured pixels."""
    pixels, line_length = read_osd(path)
    rows = [pixels[y * line_length:y * line_length + 720] for y in range(576)]
    lines, band = [], []
    for y in range(top, 576):
        if any(rows[y]):
            band.append(rows[y])
            continue
        if band:
            lines.append(band)
            band = []
    if band:
        lines.append(band)
    shapes = []
    for band in lines:
        marks = [[c == TEXT_COLOUR for c in row] for row in band]
        used_rows = [i for i, row in enumerate(marks) if any(row)]
        used_cols = [x for x in range(720) if any(row[x] for row in marks)]
        if not used_rows:
            continue
        shapes.append(tuple(
            tuple(marks[y][used_cols[0]:used_cols[-1] + 1]) for y in range(used_rows[0], used_rows[-1] + 1)))
    return shapes


def srt_lines(path):
    lines = []
    for line in open(path, encoding="utf-8").read().splitlines():
        line = line.strip()
        if line and not line.isdigit() and "-->" not in line:
            lines.append(line)
    return lines


def reference_shapes(build, root, lines):
    """The sample's subtitle lines drawn with the same settings and font, one at a time."""
    program = os.path.join(build, "tools", "render-text", "tezo-render-text")
    shapes = {}
    for line in lines:
        # Drawn without a national table: the accents are already there.
        subprocess.run([program, "--root", root, "--language", "none", line],
                       check=True, stderr=subprocess.DEVNULL)
        for shape in text_lines(os.path.join(root, "dev", "fb", "0")):
            shapes[shape] = line
    return shapes


# --- Processes -------------------------------------------------------------------------

def read_rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def start_time(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[19])
    except (OSError, IndexError, ValueError):
        return 0


def our_workers():
    """Workers reparented to this script (the subreaper), found by PID."""
    workers = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                arguments = f.read().split(b"\0")
        except (OSError, IndexError, ValueError):
            continue
        if parent == os.getpid() and b"-nodaemon" in arguments:
            workers.append(int(entry))
    return workers


class Census:
    """Every worker that started and how each one ended."""

    def __init__(self, daemon_pid):
        self.daemon_pid = daemon_pid
        self.seen = set()
        self.ended = collections.Counter()
        self.crashes = []
        self.peak_kb = 0

    def sample(self):
        for pid in our_workers():
            self.seen.add(pid)
            self.peak_kb = max(self.peak_kb, read_rss_kb(pid))
        self.reap()

    def reap(self):
        while True:
            try:
                pid, status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                return
            if pid == self.daemon_pid:
                self.crashes.append("the daemon ended (status %d)" % status)
                continue
            if os.WIFSIGNALED(status):
                self.crashes.append("worker %d killed by %s" % (pid, signal.Signals(os.WTERMSIG(status)).name))
            elif os.WEXITSTATUS(status) != 0:
                self.crashes.append("worker %d exited with %d" % (pid, os.WEXITSTATUS(status)))
            self.ended[pid] += 1


def restart_workers(daemon_pid):
    """What the plug-in's restart does with killall, sent by PID to our own processes."""
    workers = our_workers()
    for pid in workers:
        os.kill(pid, signal.SIGUSR1)
    for pid in workers + [daemon_pid]:
        os.kill(pid, signal.SIGUSR2)


def write_settings(build, root, port):
    layout = subprocess.run([os.path.join(build, "tools", "package", "tezo-default-conf")],
                            check=True, capture_output=True, text=True).stdout
    values = {"Language": "fre", "WebPort": str(port), "TextColor": str(TEXT_COLOUR), "UseBackground": "1"}
    lines = []
    for line in layout.splitlines():
        key = line.split(" ", 1)[0]
        lines.append("%s %s" % (key, values[key]) if key in values and not line.startswith("#") else line)
    path = os.path.join(root, "var", "tuxbox", "config", "Tezo", "Tezo.conf")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


# --- The run ---------------------------------------------------------------------------

def storm(box, census, daemon_pid, flag, seconds, zap_seconds):
    # The small sample's PAT names programs whose PMTs never come; a zap there reads the
    # service's own PMT only, and a worker that starts there reads them all within one time-out.
    storm, clean = (SAMPLE_SERVICE, STORM_MUX), (SAMPLE_SERVICE, CLEAN_MUX)
    tour = [storm, clean, storm, clean, storm, (1, OTHER_MUX), storm, clean, storm, clean, storm, (2, OTHER_MUX)]
    start = time.monotonic()
    next_zap = next_flag = start + zap_seconds
    next_restart = start + 7 * zap_seconds
    stop, step, restarts, zaps = start + seconds, 0, 0, 0
    last_report = start
    while time.monotonic() < stop:
        now = time.monotonic()
        if now >= next_zap:
            step += 1
            zaps += box.zap(*tour[step % len(tour)])
            next_zap = now + zap_seconds
        if now >= next_flag:
            if os.path.exists(flag):
                os.unlink(flag)
            else:
                open(flag, "w").close()
            next_flag = now + 2.5 * zap_seconds
        if now >= next_restart:
            restart_workers(daemon_pid)
            restarts += 1
            next_restart = now + 7 * zap_seconds
        if now - last_report >= 60:
            log("%.0f s: %d workers so far, peak %d kB" % (now - start, len(census.seen), census.peak_kb))
            last_report = now
        census.sample()
        time.sleep(0.5)
    return zaps, restarts


def subtitles_return(box, census, osd, shapes, seconds):
    """Zaps to the clean sample and waits for one of its lines drawn exactly."""
    box.zap(SAMPLE_SERVICE, CLEAN_MUX)
    matched = []

    def drawn():
        census.sample()
        matched.extend(shapes[s] for s in text_lines(osd) if s in shapes)
        return bool(matched)

    return wait_until("the sample's subtitles", drawn, seconds), matched


def steady_growth(path, census, seconds):
    """The log's growth while the worker stays on one service: bytes and lines per hour."""
    before = open(path, "rb").read()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        census.sample()
        time.sleep(0.5)
    added = open(path, "rb").read()[len(before):]
    per_hour = 3600.0 / max(seconds, 1e-9)
    return len(added) * per_hour, added.count(b"\n") * per_hour, added


def log_rate(path, minutes):
    lines = open(path, "rb").read().decode("latin-1").splitlines()
    common = collections.Counter(lines).most_common(5)
    return len(lines) / max(minutes, 1e-9), common


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build"))
    seconds = float(os.environ.get("SOAK_SECONDS", "600"))
    steady_seconds = float(os.environ.get("SOAK_STEADY_SECONDS", "120"))
    zap_seconds = float(os.environ.get("SOAK_ZAP_SECONDS", "6"))
    max_rss_kb = int(os.environ.get("SOAK_MAX_RSS_MB", "48")) * 1024
    samples = os.path.join(os.environ.get("TEZO_SHARED_DIR", os.path.join(REPO, "..", "shared")), "samples")
    work = tempfile.mkdtemp(prefix="tezo-soak-")
    root, reference_root = os.path.join(work, "root"), os.path.join(work, "reference")
    log("work folder " + work)

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("soak: cannot become the workers' subreaper")

    storm_ts = os.path.join(work, "storm.ts")
    subprocess.run([sys.executable, os.path.join(HERE, "make_storm.py"), os.path.join(samples, "test-012.ts"),
                    storm_ts], check=True)
    box_program = os.path.join(build, "box", "tezo-box")
    for folder in (root, reference_root):
        subprocess.run([box_program, "init", folder, "--program", os.path.join(build, "daemon", "Tezo")],
                       check=True, stderr=subprocess.DEVNULL)
    port = free_port()
    write_settings(build, root, port)
    write_settings(build, reference_root, port)
    shapes = reference_shapes(build, reference_root, srt_lines(os.path.join(samples, "test-012.srt")))

    box = Box(build, root, port, [storm_ts, os.path.join(samples, "test-012.ts"),
                                  os.path.join(samples, "test-018.ts")], os.path.join(work, "box.log"))
    tezo_log_path = os.path.join(work, "tezo.log")
    tezo_log = open(tezo_log_path, "wb")
    daemon = None
    try:
        if not wait_until("the receiver", lambda: box.get("/box/state")[0] == 200, 30):
            sys.exit(1)
        daemon = subprocess.Popen([os.path.join(root, "var", "bin", "Tezo")], stdout=tezo_log,
                                  stderr=subprocess.STDOUT, env=dict(os.environ, TEZO_ROOT=root), cwd=root)
        census = Census(daemon.pid)
        started = time.monotonic()
        zaps, restarts = storm(box, census, daemon.pid, os.path.join(root, "tmp", ".Tezo_Disable"), seconds,
                               zap_seconds)
        flag = os.path.join(root, "tmp", ".Tezo_Disable")
        if os.path.exists(flag):
            os.unlink(flag)
        back, matched = subtitles_return(box, census, os.path.join(root, "dev", "fb", "0"), shapes, 120)
        minutes = (time.monotonic() - started) / 60
        storm_bytes = os.path.getsize(tezo_log_path)
        steady_bytes, steady_lines, steady_added = steady_growth(tezo_log_path, census, steady_seconds)
        # Workers told to end finish the cycle they are in (a table scan may take a while):
        # the final figure is the newest worker's.
        alive = our_workers()
        final = read_rss_kb(max(alive, key=start_time)) if alive else 0
    finally:
        for pid in our_workers():
            os.kill(pid, signal.SIGUSR1)
        if daemon is not None:
            daemon.terminate()
        box.process.terminate()
        for process in filter(None, (daemon, box.process)):
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
        wait_until("the workers to end", lambda: not our_workers(), 20)

    tezo_log.close()
    # The daemon's own end (terminated above) is ours, not a crash.
    census.crashes = [c for c in census.crashes if not c.startswith("the daemon ended")] + \
        ([] if daemon.returncode in (-signal.SIGTERM, 0) else ["the daemon ended with %s" % daemon.returncode])
    census.reap()
    rate, common = log_rate(tezo_log_path, minutes)
    whole_log = open(tezo_log_path, "rb").read()
    bye = whole_log.count(b"TezoApp: Bye bye...come back any time!\n")
    capped = whole_log.count(b"TezoApp: page cache full, dropping the oldest pages\n")
    print("soak: %.0f s of storm, %d zaps, %d restart requests" % (seconds, zaps, restarts))
    print("soak: workers started     %d (restarts %d)" % (len(census.seen), max(len(census.seen) - 1, 0)))
    print("soak: workers ended clean %d" % bye)
    print("soak: crashes             %d%s" % (len(census.crashes), "".join("\n  " + c for c in census.crashes)))
    print("soak: worker RSS          peak %d kB, final %d kB (bound %d kB); %d workers were running at the end" %
          (census.peak_kb, final, max_rss_kb, len(alive)))
    print("soak: page cache at its budget (once per service) %d times" % capped)
    print("soak: log lines/minute    %.0f; most frequent:" % rate)
    for line, count in common:
        print("  %7d  %s" % (count, line[:100]))
    print("soak: log growth/hour     storm %.0f kB; steady on the clean sample %.0f bytes (%.0f lines)" %
          (storm_bytes * 60 / max(minutes, 1e-9) / 1024, steady_bytes, steady_lines))
    for line in steady_added.decode("latin-1").splitlines()[:5]:
        print("  steady: %s" % line[:100])
    print("soak: subtitles after the storm: %s" % ("yes: \"%s\"" % matched[0] if back else "NO"))
    if os.environ.get("SOAK_KEEP") != "1":
        subprocess.run(["rm", "-rf", work])
    ok = back and not census.crashes and census.peak_kb <= max_rss_kb
    print("soak: %s" % ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
