#!/usr/bin/env python3
"""The worker's steady-state cost on the virtual receiver with the French broadcast sample.

    tools/bench-worker/bench.py [BUILD_DIR] [--seconds N] [--sample FILE.ts]

Runs tezo-box and one Tezo worker in a private root, lets the worker settle on page 889, then
for N seconds of stream (default 180) measures:
  - CPU time of the worker per minute of stream, per thread (main/supervision, teletext
    reading, render) from /proc/PID/task/*/schedstat, and of the wget runs of its status
    probe (the children it waited for), target < 1% of one core for the worker;
  - peak resident memory (VmHWM), target < 8 MB;
  - latency from the packet that completes a subtitle page to its pixels in the OSD, measured
    by tezo-latency-probe beside the worker (see its header), target < 100 ms;
  - then, for --strace-seconds more (default 60, 0 to leave out), the system calls of each
    worker thread per minute by kind (reads, polls, sleeps, others), one `strace -c` attached
    to each thread; target for the teletext reading thread: one read per block, nothing else.
Not a test: it prints numbers. Ends what it started by PID.
"""
import argparse
import collections
import contextlib
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.normpath(os.path.join(HERE, "../../../shared/samples"))
SAMPLE = f"{SAMPLES}/test-012.ts"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    sys.exit(f"bench: gave up waiting for {what}")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def nearest_rank(values, fraction):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


class Receiver:
    """tezo-box and one worker in a root of their own under `folder`, ended by PID."""

    def __init__(self, build, folder, settings):
        self.build = build
        self.folder = folder
        self.root = f"{folder}/root"
        self.port = free_port()
        self.processes = []
        self.logs = []
        os.makedirs(folder)
        subprocess.run([f"{build}/box/tezo-box", "init", self.root, "--program", f"{build}/daemon/Tezo"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(f"{self.root}/var/tuxbox/config/Tezo/Tezo.conf", "w") as conf:
            conf.write(f"WebPort {self.port}\n{settings}")
        self.env = dict(os.environ, TEZO_ROOT=self.root)

    def start(self, name, command, env=None):
        log = open(f"{self.folder}/{name}.log", "w")
        self.logs.append(log)
        process = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def start_box(self, streams, options=()):
        command = [f"{self.build}/box/tezo-box", "run", "--root", self.root, "--port", str(self.port)]
        for stream in streams:
            command += ["--ts", stream]
        self.start("box", command + list(options))
        wait_for(lambda: "tezo-box: running:" in read(f"{self.folder}/box.log"), 30, "the box")

    def start_worker(self, **env):
        self.env.update(env)
        return self.start("tezo", [f"{self.root}/var/bin/Tezo", "-nodaemon"], self.env)

    def worker_log(self):
        return read(f"{self.folder}/tezo.log")

    def stop(self):
        # The box (started first) stops on SIGTERM, the worker on SIGUSR1.
        for process in reversed(self.processes):
            process.send_signal(signal.SIGTERM if process is self.processes[0] else signal.SIGUSR1)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for log in self.logs:
            log.close()


def thread_cpu_seconds(pid):
    """CPU seconds per thread id: schedstat's nanoseconds, else stat's clock ticks."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        schedstat = read(f"/proc/{pid}/task/{tid}/schedstat").split()
        if schedstat:
            threads[int(tid)] = int(schedstat[0]) / 1e9
        else:
            fields = read(f"/proc/{pid}/task/{tid}/stat").rsplit(")", 1)[1].split()
            threads[int(tid)] = (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    return threads


def cpu_ms_per_minute(before, after, seconds):
    """Per thread of `after`, its CPU milliseconds per minute between the two readings."""
    return {tid: (used - before.get(tid, 0.0)) * 60000.0 / seconds for tid, used in after.items()}


def children_cpu_seconds(pid):
    fields = read(f"/proc/{pid}/stat").rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) / CLOCK_TICKS  # cutime, cstime


def status_kb(pid, key):
    for line in read(f"/proc/{pid}/status").splitlines():
        if line.startswith(key + ":"):
            return int(line.split()[1])
    return -1


def worker_tids(pid):
    return sorted(int(t) for t in os.listdir(f"/proc/{pid}/task"))


def thread_names(pid, tids):
    """The worker's threads in the order it starts them: main, teletext reading, render."""
    others = sorted(t for t in tids if t != pid)
    names = {pid: "main (supervision)"}
    for tid, name in zip(others, ["teletext reading", "render"]):
        names[tid] = name
    for tid in others[2:]:
        names[tid] = f"thread {tid}"
    return names


SYSCALL_KINDS = {
    "reads": {"read", "readv", "pread64", "recv", "recvfrom", "recvmsg"},
    "polls": {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait"},
    "sleeps": {"nanosleep", "clock_nanosleep"},
}


def strace_counts(path):
    """System call name -> calls, from the summary table of `strace -c`."""
    counts = {}
    for line in read(path).splitlines():
        fields = line.split()
        if len(fields) >= 5 and fields[-1] != "total" and fields[0].replace(".", "", 1).isdigit():
            counts[fields[-1]] = int(fields[3])
    return counts


def by_kind(counts):
    kinds = {kind: 0 for kind in list(SYSCALL_KINDS) + ["others"]}
    for name, calls in counts.items():
        kind = next((k for k, names in SYSCALL_KINDS.items() if name in names), "others")
        kinds[kind] += calls
    return kinds


def per_minute_by_kind(counts, per_minute):
    """Calls per minute by kind, then the four most made: "reads N, ... (name N, ...)"."""
    kinds = ", ".join(f"{kind} {calls * per_minute:.0f}" for kind, calls in by_kind(counts).items())
    top = ", ".join(f"{name} {calls * per_minute:.0f}"
                    for name, calls in sorted(counts.items(), key=lambda item: -item[1])[:4])
    return f"{kinds}  ({top or 'none'})"


def have_strace():
    if shutil.which("strace"):
        return True
    print("system calls: strace is not installed (apt-get install strace)")
    return False


@contextlib.contextmanager
def strace_attached(tids, folder, options):
    """One strace with `options` attached to each thread until the block ends; yields each
    thread's output file."""
    tracers = {}
    try:
        for tid in tids:
            out = f"{folder}/strace-{tid}.txt"
            tracers[tid] = (out, subprocess.Popen(["strace", *options, "-p", str(tid), "-o", out],
                                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        yield {tid: out for tid, (out, _) in tracers.items()}
    finally:
        for _, tracer in tracers.values():
            tracer.send_signal(signal.SIGINT)
        for _, tracer in tracers.values():
            tracer.wait()


def traced_counts(tids, folder, seconds):
    """System call name -> calls per thread under `strace -c` for `seconds`, and the calls per
    minute that one call makes."""
    with strace_attached(tids, folder, ["-c"]) as outputs:
        start = time.monotonic()
        time.sleep(seconds)
    per_minute = 60.0 / (time.monotonic() - start)
    return {tid: strace_counts(out) for tid, out in outputs.items()}, per_minute


def print_system_calls(pid, work, seconds):
    """Attaches one strace -c to each thread of the worker for `seconds`, prints calls per minute."""
    if not have_strace():
        return
    tids = worker_tids(pid)
    names = thread_names(pid, tids)
    counts, per_minute = traced_counts(tids, work, seconds)
    total = collections.Counter()
    print(f"system calls per minute of stream ({seconds} s under strace -c):")
    for tid in tids:
        total.update(counts[tid])
        print(f"  {names[tid]:<20} {per_minute_by_kind(counts[tid], per_minute)}")
    kinds = by_kind(total)
    print("worker: " + ", ".join(f"{kind} {calls * per_minute:.0f}" for kind, calls in kinds.items()))


def measure_steady_state(build, work, args):
    """The worker on the French teletext sample: CPU, memory, latency, system calls."""
    receiver = Receiver(build, f"{work}/steady", "Language fre\n")
    try:
        trace = f"{work}/trace.txt"
        open(trace, "w").close()
        receiver.start_box([args.sample])
        worker = receiver.start_worker(TEZO_TRACE_SUBTITLES=trace)
        # Settled: page chosen and a first subtitle drawn.
        wait_for(lambda: os.path.getsize(trace) > 0, 120, "the first subtitle")

        cpu_before = thread_cpu_seconds(worker.pid)
        children_before = children_cpu_seconds(worker.pid)
        stream_start = time.monotonic()
        measured = subprocess.run([f"{build}/tools/bench-worker/tezo-latency-probe", "1068", "889", "fre",
                                   f"{receiver.root}/dev/fb/0", trace, str(args.seconds)],
                                  env=receiver.env, capture_output=True, text=True, encoding="utf-8")
        stream_seconds = time.monotonic() - stream_start
        cpu_after = thread_cpu_seconds(worker.pid)
        children = children_cpu_seconds(worker.pid) - children_before
        peak_kb = status_kb(worker.pid, "VmHWM")
        resident_kb = status_kb(worker.pid, "VmRSS")
        restarts = receiver.worker_log().count("TezoApp: New service?")
        if os.environ.get("BENCH_VERBOSE"):
            print(measured.stdout, end="")
        if measured.returncode != 0:
            sys.exit(f"bench: latency probe failed: {measured.stderr}")

        per_minute = 60.0 / stream_seconds
        names = thread_names(worker.pid, cpu_after)
        used = cpu_ms_per_minute(cpu_before, cpu_after, stream_seconds)
        print(f"stream: {os.path.basename(args.sample)} looped, {stream_seconds:.0f} s measured, "
              f"{len(cpu_after)} worker threads, {restarts} output restarts, load average {os.getloadavg()[0]:.1f}")
        for tid in sorted(cpu_after, key=lambda t: (t != worker.pid, t)):
            print(f"  {names[tid]:<20} {used[tid]:8.1f} ms CPU per minute of stream")
        total = sum(used.values())
        share = 100.0 * total / 60000.0
        print(f"worker CPU: {total:.1f} ms per minute of stream = {share:.3f} % of one core "
              f"(target < 1 %) {'OK' if share < 1 else 'OVER'}")
        print(f"status probe's wget runs (children): {children * per_minute * 1000:.0f} ms per minute "
              f"= {100.0 * children / stream_seconds:.2f} % of one core")
        print(f"peak resident (VmHWM): {peak_kb} kB, now {resident_kb} kB (target < 8192 kB) "
              f"{'OK' if 0 < peak_kb < 8192 else 'OVER'}")
        latencies = [float(line.split()[1]) for line in measured.stdout.splitlines() if line.startswith("latency_ms")]
        superseded = [line for line in measured.stdout.splitlines() if line.startswith("superseded")]
        if latencies:
            worst = max(latencies)
            print(f"latency, page complete -> pixels: {len(latencies)} subtitles, min {min(latencies):.1f} ms, "
                  f"median {statistics.median(latencies):.1f} ms, 95% {nearest_rank(latencies, 0.95):.1f} ms, "
                  f"max {worst:.1f} ms (target < 100 ms) "
                  f"{'OK' if worst < 100 else 'OVER'}; {superseded[0] if superseded else ''}")
        else:
            print("latency: no subtitle measured")
        if args.strace_seconds > 0:
            print_system_calls(worker.pid, work, args.strace_seconds)
    finally:
        receiver.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--seconds", type=int, default=180)
    parser.add_argument("--sample", default=SAMPLE)
    parser.add_argument("--strace-seconds", type=int, default=60)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = ["box/tezo-box", "tools/bench-worker/tezo-latency-probe", "daemon/Tezo"]
    for program in programs:
        if not os.access(f"{build}/{program}", os.X_OK):
            sys.exit(f"bench: {build}/{program} is not built")
    if not os.access(args.sample, os.R_OK):
        sys.exit(f"bench: sample {args.sample} not found")

    work = tempfile.mkdtemp(prefix="tezo-bench-")
    try:
        measure_steady_state(build, work, args)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
