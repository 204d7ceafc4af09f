#!/usr/bin/env python3
"""The worker's steady-state cost on the virtual receiver with the French broadcast sample, and
how near its DVB subtitles come to their PTS by each presentation clock, at what cost.

    tools/bench-worker/bench.py [BUILD_DIR] [--seconds N] [--sample FILE.ts] [--strace-seconds N]
                                [--timing-seconds N] [--clock-strace-seconds N]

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
Then the timing of DVB subtitles (--timing-seconds per run, default 60, 0 to leave out), each run
in a root of its own, the worker set to "Language fra" and "SubtileType 5":
  - streams: test-089.ts looped (service 1031, whose only display sets are on PID 0x154, "fra"
    for the hard of hearing) and one written by dvbsubgen whose sets go out 2.5 s before their
    PTS, 6 s apart at least (so that a set shown on arrival is still nearest its own PTS), with
    a PCR every 100 ms and an audio stream;
  - clocks: the demultiplexer's STC, the audio PTS (`tezo-box run --no-stc`) and, on the
    generated stream without its audio, none: subtitles on arrival, about 2.5 s early, to show
    what a clock buys. Each run prints the clock the worker logged ("TezoApp: presentation
    clock from ...");
  - /box/state read every 25 ms: for each OSD change its osdChangeOffsetMs, the change minus
    the nearest subtitle PTS the box delivered. Printed: the distribution of |shown - PTS|
    (count, median, 90th percentile, max), the signed median, and the worker's CPU per thread.
    A change the box dates within 60 ms of the file's loop is left out of the distribution, its
    offset printed: the box's STC may have jumped back before it looked, and then measures it
    from a PTS of the next pass (test-089.ts's last set is due some 25 ms before it loops);
  - the clock's cost per minute, for --clock-strace-seconds more (default 30, 0 to leave out):
    with the STC, the requests (one ioctl each on the box; on the virtual receiver's socket a
    sendto and two recvfrom, counted on the descriptor that sends them) and requests per OSD
    change; with the audio PTS, the audio clock thread's CPU (over the timing run) and its
    system calls by kind (`strace -c` on it). The worker starts that thread right before the
    render thread, and only in that run, so it is told by its place among the threads.
Not a test: it prints numbers. Ends what it started by PID.
"""
import argparse
import collections
import contextlib
import json
import math
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.normpath(os.path.join(HERE, "../../../shared/samples"))
SAMPLE = f"{SAMPLES}/test-012.ts"
TIMING_SAMPLE = f"{SAMPLES}/test-089.ts"
TIMING_SAMPLE_SERVICE = 1031
DVB_SETTINGS = "Language fra\nSubtileType 5\n"
GENERATED_SERVICE = 1  # dvbsubgen's
GENERATED_LEAD_MS = 2500
# Shown 6 s, then 6 s of nothing: a set shown 2.5 s early is nearer its own PTS than any other.
GENERATED_OPTIONS = ["--language", "fra", "--type", "0x24", "--seconds", "6", "--gap", "6",
                     "--lead", str(GENERATED_LEAD_MS), "--pcr", "100"]
GENERATED_AUDIO = ["--audio", "0x502"]
GENERATED_SUBTITLES = ["Premier sous-titre", "Le second|sur deux lignes", "Et le dernier"]
POLL_SECONDS = 0.025
LOOP_BLUR_MS = 60  # the box's look at the screen and ours, both
CLOCK_LINE = "TezoApp: presentation clock from "
STC_SOURCE = "the demultiplexer's STC"
AUDIO_SOURCE = "the audio PTS"
NO_SOURCE = "nothing (subtitles on arrival)"
# The first four bytes of a demux request with op 5, the STC's, as strace -xx prints them.
STC_REQUEST = "\\x00\\x00\\x00\\x05"
STC_TRACE = ["-e", "trace=sendto,recvfrom", "-xx", "-s", "4"]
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

    def request(self, method, target):
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{target}", method=method)
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.read()

    def state(self):
        return json.loads(self.request("GET", "/box/state"))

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


def thread_names(pid, tids, roles=("teletext reading", "render")):
    """The worker's threads in the order it starts them: main, then `roles`."""
    others = sorted(t for t in tids if t != pid)
    names = {pid: "main (supervision)"}
    for tid, name in zip(others, roles):
        names[tid] = name
    for tid in others[len(roles):]:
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


TimingRun = collections.namedtuple("TimingRun", "stream path service box_options clock")


def timing_runs(build, work):
    """The runs of the timing section: each stream by each clock it can have."""
    runs = []
    if os.access(TIMING_SAMPLE, os.R_OK):
        sample = os.path.basename(TIMING_SAMPLE) + " looped"
        runs += [TimingRun(sample, TIMING_SAMPLE, TIMING_SAMPLE_SERVICE, [], STC_SOURCE),
                 TimingRun(sample, TIMING_SAMPLE, TIMING_SAMPLE_SERVICE, ["--no-stc"], AUDIO_SOURCE)]
    else:
        print(f"bench: timing: {TIMING_SAMPLE} not found, its runs left out")
    generated = f"generated, sets {GENERATED_LEAD_MS / 1000:g} s ahead of their PTS"
    with_audio, without_audio = f"{work}/generated.ts", f"{work}/generated-silent.ts"
    dvbsubgen = [f"{build}/tools/dvbsubgen/dvbsubgen", *GENERATED_OPTIONS]
    subprocess.run(dvbsubgen + GENERATED_AUDIO + ["-o", with_audio] + GENERATED_SUBTITLES, check=True)
    subprocess.run(dvbsubgen + ["-o", without_audio] + GENERATED_SUBTITLES, check=True)
    return runs + [TimingRun(generated, with_audio, GENERATED_SERVICE, [], STC_SOURCE),
                   TimingRun(generated, with_audio, GENERATED_SERVICE, ["--no-stc"], AUDIO_SOURCE),
                   TimingRun(generated + ", no audio", without_audio, GENERATED_SERVICE, ["--no-stc"], NO_SOURCE)]


def last_line(log, start):
    lines = [line for line in log.splitlines() if line.startswith(start)]
    return lines[-1] if lines else ""


def logged_clock(receiver, run):
    """The clock the worker logged last, printed with the subtitle stream it started."""
    log = receiver.worker_log()
    line = last_line(log, CLOCK_LINE)
    print(f"bench:   worker logged \"{line}\"; \"{last_line(log, 'TezoApp: DVB subtitles started')}\"")
    clock = line[len(CLOCK_LINE):]
    if clock != run.clock:
        print(f"bench:   (the run meant {run.clock})")
    return clock


def osd_changes(receiver, seconds):
    """/box/state every POLL_SECONDS for `seconds`: the state at each OSD change seen, with
    "atLoop" true where the box dated it within LOOP_BLUR_MS of the file's loop (its STC jumping
    back): the box's look at the screen every 20 ms cannot tell such a change from one just
    before the loop, which it then measures from a PTS of the next pass."""
    state = receiver.state()
    last, stc, loop_stc = state["osdChangeStc"], state["stc"], None
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(POLL_SECONDS)
        state = receiver.state()
        if state["stc"] < stc:
            loop_stc = state["stc"]
        stc = state["stc"]
        if state["osdChangeStc"] != last:
            last = state["osdChangeStc"]
            state["atLoop"] = loop_stc is not None and abs(last - loop_stc) <= LOOP_BLUR_MS * 90
            yield state


def follow_osd_changes(receiver, seconds):
    """The osdChangeOffsetMs of each OSD change in `seconds`: measured, at a loop, and how many
    came before any subtitle PTS was delivered."""
    measured, at_loop, unmeasured = [], [], 0
    for state in osd_changes(receiver, seconds):
        offset = state["osdChangeOffsetMs"]
        if offset is None:
            unmeasured += 1
        else:
            (at_loop if state["atLoop"] else measured).append(offset)
    return measured, at_loop, unmeasured


def print_offsets(offsets, at_loop, unmeasured):
    notes = []
    if at_loop:
        notes.append(f"{len(at_loop)} more at the file's loop, left out: {', '.join(map(str, at_loop))} ms")
    if unmeasured:
        notes.append(f"{unmeasured} before a PTS was delivered")
    apart = "".join(f"; {note}" for note in notes)
    if not offsets:
        print(f"bench:   |shown - PTS|: no OSD change measured{apart}")
        return
    distances = [abs(offset) for offset in offsets]
    print(f"bench:   |shown - PTS| over {len(offsets)} OSD changes: median {statistics.median(distances):.0f} ms, "
          f"90% {nearest_rank(distances, 0.9)} ms, max {max(distances)} ms "
          f"(signed median {statistics.median(offsets):+.0f} ms{apart})")


def print_thread_cpu(names, used):
    threads = ", ".join(f"{names[tid]} {ms:.1f}" for tid, ms in sorted(used.items()))
    print(f"bench:   worker CPU, ms per minute: {threads}; total {sum(used.values()):.1f}")


def stc_request_counts(outputs):
    """Requests for the STC, and the system calls on the descriptors they went out on."""
    requests = calls = 0
    for out in outputs.values():
        made = re.findall(r'^(sendto|recvfrom)\((\d+), "?((?:\\x[0-9a-f]{2})*)', read(out), re.MULTILINE)
        on = collections.Counter(fd for name, fd, data in made if name == "sendto" and data.startswith(STC_REQUEST))
        requests += sum(on.values())
        calls += sum(1 for _, fd, _ in made if fd in on)
    return requests, calls


def print_stc_cost(receiver, worker, folder, seconds, dvb_reading_ms):
    with strace_attached(worker_tids(worker.pid), folder, STC_TRACE) as outputs:
        start = time.monotonic()
        changes = sum(1 for _ in osd_changes(receiver, seconds))
    per_minute = 60.0 / (time.monotonic() - start)
    requests, calls = stc_request_counts(outputs)
    per_change = f"{requests / changes:.1f}" if changes else "-"
    print(f"bench:   clock cost per minute: {requests * per_minute:.0f} STC requests ({per_change} per OSD change; "
          f"one ioctl each on the box), {calls * per_minute:.0f} system calls on their descriptor here; "
          f"their CPU is part of the DVB reading thread's {dvb_reading_ms:.1f} ms")


def print_audio_cost(audio_tid, folder, seconds, audio_ms):
    counts, per_minute = traced_counts([audio_tid], folder, seconds)
    print(f"bench:   clock cost per minute: the audio clock thread {audio_ms:.1f} ms CPU; system calls "
          f"{per_minute_by_kind(counts[audio_tid], per_minute)}")


def print_clock_cost(receiver, worker, folder, seconds, clock, names, used):
    """The clock's system calls over `seconds`, its CPU over the timing run (`used`)."""
    by_name = {name: tid for tid, name in names.items()}
    if clock == STC_SOURCE:
        print_stc_cost(receiver, worker, folder, seconds, used.get(by_name.get("DVB reading"), 0.0))
    elif "audio clock" in by_name:
        print_audio_cost(by_name["audio clock"], folder, seconds, used[by_name["audio clock"]])


def measure_timing(build, folder, run, seconds, strace_seconds):
    """One run: the worker on `run`'s stream by its clock; the distances from the PTS, the CPU
    per thread and the clock's cost."""
    print(f"bench: timing on {run.stream}, clock {run.clock} "
          f"({'tezo-box run ' + ' '.join(run.box_options) if run.box_options else 'the box as it is'}):")
    receiver = Receiver(build, folder, DVB_SETTINGS)
    try:
        receiver.start_box([run.path], run.box_options)
        receiver.request("POST", f"/box/zap?sid={run.service}&mux=0")
        worker = receiver.start_worker()
        wait_for(lambda: CLOCK_LINE in receiver.worker_log(), 60, "the worker's presentation clock")
        clock = logged_clock(receiver, run)
        cpu_before = thread_cpu_seconds(worker.pid)
        start = time.monotonic()
        offsets, at_loop, unmeasured = follow_osd_changes(receiver, seconds)
        used = cpu_ms_per_minute(cpu_before, thread_cpu_seconds(worker.pid), time.monotonic() - start)
        print_offsets(offsets, at_loop, unmeasured)
        roles = ["DVB reading", "audio clock", "render"] if clock == AUDIO_SOURCE else ["DVB reading", "render"]
        names = thread_names(worker.pid, used, roles)
        print_thread_cpu(names, used)
        if strace_seconds > 0 and clock != NO_SOURCE and have_strace():
            print_clock_cost(receiver, worker, folder, strace_seconds, clock, names, used)
    finally:
        receiver.stop()


def measure_timings(build, work, args):
    print(f"bench: DVB subtitles against their PTS, {args.timing_seconds} s a run, /box/state every "
          f"{POLL_SECONDS * 1000:.0f} ms; load average {os.getloadavg()[0]:.1f}")
    for number, run in enumerate(timing_runs(build, work)):
        measure_timing(build, f"{work}/timing-{number}", run, args.timing_seconds, args.clock_strace_seconds)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--seconds", type=int, default=180)
    parser.add_argument("--sample", default=SAMPLE)
    parser.add_argument("--strace-seconds", type=int, default=60)
    parser.add_argument("--timing-seconds", type=int, default=60)
    parser.add_argument("--clock-strace-seconds", type=int, default=30)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    programs = ["box/tezo-box", "tools/bench-worker/tezo-latency-probe", "daemon/Tezo"]
    if args.timing_seconds > 0:
        programs.append("tools/dvbsubgen/dvbsubgen")
    for program in programs:
        if not os.access(f"{build}/{program}", os.X_OK):
            sys.exit(f"bench: {build}/{program} is not built")
    if not os.access(args.sample, os.R_OK):
        sys.exit(f"bench: sample {args.sample} not found")

    work = tempfile.mkdtemp(prefix="tezo-bench-")
    try:
        measure_steady_state(build, work, args)
        if args.timing_seconds > 0:
            measure_timings(build, work, args)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
