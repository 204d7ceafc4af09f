#!/usr/bin/env python3
"""What the worker costs the box's processor: guest instructions of the PowerPC worker under
qemu-ppc, counted per thread by the project's plugin (tezo_insn_count.so), in steady state.

    tools/bench-box/bench.py [HOST_BUILD] [--ppc-build DIR] [--box-build DIR] [--warmup S]
                             [--seconds S] [--subtitles-per-minute N] [--sample FILE.ts]
                             [--label TEXT]

HOST_BUILD (default build) serves the virtual receiver, dvbsubgen and the plugin. The worker is
the box's own build (build-ppc405: musl, static, run as a 405) when it is there, else the check
build (build-ppc: glibc); --ppc-build names another (another worktree's, say), and
--box-build the host build whose virtual receiver serves it (default HOST_BUILD), since the
receiver's demultiplexer decides how much one read can take. Warm-up
(BOX_WARMUP, default 20 s) and measurement (BOX_SECONDS, default 60 s) are seconds of stream;
the plugin's snapshots every second bound the window, so the warm-up is left out exactly.

Runs, each in a root and on a port of its own: the French teletext sample test-012.ts looped
(page 889; BOX_SAMPLE or --sample for another path to it), and a DVB subtitle stream written by
dvbsubgen (--subtitles-per-minute, default 20, sets 2.5 s ahead of their PTS, a PCR every
100 ms, audio), each with the build's string functions and, for a glibc build, again with
musl's C string functions (the box's) preloaded.
Printed per run and thread: M instructions per minute, system calls and wake-ups (returns from
calls that may sleep) per second; then the worker's total and its share of a 252 MHz 405 at 1
and at 0.7 instruction per cycle. The status probe's wget is BusyBox's, built for PowerPC
(guest-tools.sh) and counted under the plugin at every launch: launches per minute (and the
worker's forks, which must agree), instructions per run, and its share of the 405 apart.

Not a test: it prints numbers. Ends what it started by PID.
"""
import argparse
import collections
import glob
import importlib.util
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "../.."))
SAMPLE = os.path.normpath(os.path.join(SOURCE, "../shared/samples/test-012.ts"))
# The worker benchmark's receiver, waits and file reads: one copy of them (no bytecode left in
# the source tree).
sys.dont_write_bytecode = True
_spec = importlib.util.spec_from_file_location("worker_bench", os.path.join(HERE, "../bench-worker/bench.py"))
worker_bench = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(worker_bench)

CLOCK_HZ = 252e6
IPC_RANGE = (1.0, 0.7)
SYSROOT = "/usr/powerpc-linux-gnu"
TELETEXT_SETTINGS = "Language fre\n"
DVB_SETTINGS = "Language fra\nSubtileType 5\n"
DVB_SERVICE = 1  # dvbsubgen's
DVB_SUBTITLES = ["Premier sous-titre", "Le second|sur deux lignes", "Et le dernier"]
CLOCK_LINE = "TezoApp: presentation clock from "
AUDIO_CLOCK = CLOCK_LINE + "the audio PTS"
SETTLE_SECONDS = 180  # emulated start-up, scan and first page

Run = collections.namedtuple("Run", "name stream settings service musl_strings")


def plugin_option(plugin, out, period_ms=1000):
    return f"{plugin},out={out},period={period_ms}"


class Target:
    """The PowerPC worker and how qemu runs it."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.program = f"{self.build}/daemon/Tezo"
        cache = worker_bench.read(f"{self.build}/CMakeCache.txt")
        self.is_box_build = "toolchain-powerpc-405-musl" in cache
        self.qemu = ["qemu-ppc", "-cpu", "405"] if self.is_box_build else ["qemu-ppc"]

    def describe(self):
        kind = "the box's own build (musl, static, -cpu 405)" if self.is_box_build else "the check build (glibc)"
        commit = subprocess.run(["git", "-C", os.path.dirname(self.build), "log", "-1", "--format=%h %ci"],
                                capture_output=True, text=True).stdout.strip()
        age = time.strftime("%Y-%m-%d %H:%M", time.localtime(os.path.getmtime(self.program)))
        return f"{self.program}: {kind}, checkout at {commit or '?'}, built {age}"

    def sysroot(self, folder, musl_strings):
        """-L's folder: Debian's PowerPC libraries, with musl's string functions preloaded when asked."""
        if not musl_strings:
            return SYSROOT
        os.makedirs(f"{folder}/sysroot/etc")
        os.symlink(f"{SYSROOT}/lib", f"{folder}/sysroot/lib")
        with open(f"{folder}/sysroot/etc/ld.so.preload", "w") as preload:
            preload.write(musl_strings + "\n")
        return f"{folder}/sysroot"

    def command(self, plugin, out, folder, musl_strings):
        command = list(self.qemu)
        if not self.is_box_build:
            command += ["-L", self.sysroot(folder, musl_strings)]
        return command + ["-plugin", plugin_option(plugin, out), "-0", "Tezo", self.program, "-nodaemon"]


def wget_wrapper(folder, plugin, busybox):
    """A `wget` for the worker's PATH: BusyBox's under qemu-ppc, each run counted in a file of its own."""
    os.makedirs(f"{folder}/path")
    os.makedirs(f"{folder}/wget")
    path = f"{folder}/path/wget"
    with open(path, "w") as script:
        script.write("#!/bin/sh\n"
                     f"exec qemu-ppc -plugin {plugin_option(plugin, folder + '/wget/run-$$.txt', 0)} "
                     f"-0 wget {busybox} \"$@\"\n")
    os.chmod(path, 0o755)
    return f"{folder}/path"


def read_counts(path):
    """The plugin's lines: {tid: [(ms, pid, instructions, syscalls, wakeups, {number: calls})]}, the
    T and F lines in order, and the processes' final lines {pid: {tid: counts}}."""
    series = collections.defaultdict(list)
    final = collections.defaultdict(dict)
    for line in worker_bench.read(path).splitlines():
        fields = line.split()
        if len(fields) < 7:
            continue
        kind, ms, pid, tid = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
        if kind == "C":
            series[tid][-1][5][int(fields[4])] = int(fields[5])
            continue
        entry = (ms, pid, int(fields[4]), int(fields[5]), int(fields[6]), {})
        series[tid].append(entry)
        if kind == "F":
            final[pid][tid] = entry
    return series, final


def at_or_before(entries, ms):
    """The last snapshot of a thread taken at or before `ms`, else a zero one (a thread born later)."""
    chosen = None
    for entry in entries:
        if entry[0] <= ms:
            chosen = entry
    return chosen or (ms, 0, 0, 0, 0, {})


def snapshot_times(series, pid):
    return sorted({entry[0] for entries in series.values() for entry in entries if entry[1] == pid})


def window(series, pid, start_ms, end_ms):
    """The worker's snapshot times that bound [start, end] most closely from inside."""
    times = snapshot_times(series, pid)
    inside = [ms for ms in times if start_ms <= ms <= end_ms]
    if len(inside) < 2:
        sys.exit("bench-box: fewer than two snapshots in the measured window")
    return inside[0], inside[-1]


def thread_rows(series, pid, roles, start_ms, end_ms):
    """(name, instructions, syscalls, wakeups, calls by number) per worker thread over the window."""
    tids = sorted(tid for tid, entries in series.items() if entries[0][1] == pid)
    names = {pid: "main (status probe)"}
    for tid, role in zip([t for t in tids if t != pid], roles):
        names[tid] = role
    rows = []
    for tid in sorted(tids, key=lambda t: (t != pid, t)):
        before, after = at_or_before(series[tid], start_ms), at_or_before(series[tid], end_ms)
        calls = collections.Counter(after[5])
        calls.subtract(before[5])
        rows.append((names.get(tid, f"thread {tid}"), after[2] - before[2], after[3] - before[3],
                     after[4] - before[4], +calls))
    return rows


def forked_children(final, pid, start_ms, end_ms):
    """The worker's children that ended (exec'd) within the window: their instructions each."""
    runs = []
    for child, threads in final.items():
        if child != pid and all(start_ms < entry[0] <= end_ms for entry in threads.values()):
            runs.append(sum(entry[2] for entry in threads.values()))
    return runs


def wget_runs(folder, start_ms, end_ms):
    """(instructions, syscalls) of each BusyBox wget run that ended within the window."""
    runs = []
    for path in glob.glob(f"{folder}/wget/run-*.txt"):
        _, final = read_counts(path)
        for threads in final.values():
            if all(start_ms < entry[0] <= end_ms for entry in threads.values()):
                runs.append((sum(e[2] for e in threads.values()), sum(e[3] for e in threads.values())))
    return runs


def share(instructions_per_minute):
    """Percent of the 405 at each assumed number of instructions per cycle."""
    return [100.0 * instructions_per_minute / 60.0 / (CLOCK_HZ * ipc) for ipc in IPC_RANGE]


def share_text(instructions_per_minute):
    low, high = share(instructions_per_minute)
    return f"{low:.2f} % to {high:.2f} %"


def top_calls(calls, per_second, count=4):
    return ", ".join(f"{SYSCALL_NAMES.get(n, n)} {c * per_second:.1f}" for n, c in calls.most_common(count))


def syscall_names(header=f"{SYSROOT}/include/asm/unistd_32.h"):
    """32-bit PowerPC system call numbers to names, from the cross compiler's kernel headers."""
    names = {}
    for line in worker_bench.read(header).splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[0] == "#define" and fields[1].startswith("__NR_") and fields[2].isdigit():
            names[int(fields[2])] = fields[1][len("__NR_"):]
    return names


SYSCALL_NAMES = syscall_names()

Result = collections.namedtuple("Result", "run per_minute rows total syscalls wakeups forks wget seconds")


def settled(receiver, run, trace):
    """A first subtitle drawn: the trace of teletext lines, the box's OSD change at a subtitle's PTS."""
    if run.service is None:
        return os.path.getsize(trace) > 0
    return CLOCK_LINE in receiver.worker_log() and receiver.state()["osdChangeOffsetMs"] is not None


def measure(args, target, run, folder):
    """One run: the worker settled on the stream, warmed up, then measured."""
    receiver = worker_bench.Receiver(args.box_build, folder, run.settings)
    try:
        receiver.start_box([run.stream])
        if run.service is not None:
            receiver.request("POST", f"/box/zap?sid={run.service}&mux=0")
        trace = f"{folder}/trace.txt"
        open(trace, "w").close()
        path = wget_wrapper(folder, args.plugin, args.busybox)
        env = dict(receiver.env, PATH=f"{path}:{os.environ['PATH']}", TEZO_TRACE_SUBTITLES=trace)
        counts = f"{folder}/worker-counts.txt"
        worker = receiver.start("tezo", target.command(args.plugin, counts, folder, run.musl_strings and args.musl),
                                env)
        worker_bench.wait_for(lambda: worker.poll() is not None or settled(receiver, run, trace), SETTLE_SECONDS,
                              "the first subtitle")
        if worker.poll() is not None:
            sys.exit(f"bench-box: the worker ended:\n{receiver.worker_log()[-2000:]}")
        time.sleep(args.warmup)
        start_ms = time.monotonic() * 1000
        time.sleep(args.seconds)
        end_ms = time.monotonic() * 1000
        roles = ["DVB reading", "render"] if run.service is not None else ["teletext reading", "render"]
        if AUDIO_CLOCK in receiver.worker_log():
            roles = ["DVB reading", "audio clock", "render"]
        # One more snapshot past the end.
        worker_bench.wait_for(lambda: snapshot_times(read_counts(counts)[0], worker.pid)[-1] >= end_ms, 10,
                              "the last snapshot")
    finally:
        receiver.stop()
    series, final = read_counts(counts)
    first, last = window(series, worker.pid, start_ms, end_ms)
    seconds = (last - first) / 1000.0
    rows = thread_rows(series, worker.pid, roles, first, last)
    forks = forked_children(final, worker.pid, first, last)
    return Result(run, 60.0 / seconds, rows, sum(r[1] for r in rows), sum(r[2] for r in rows),
                  sum(r[3] for r in rows), forks, wget_runs(folder, first, last), seconds)



def print_result(result):
    per_minute, per_second = result.per_minute, result.per_minute / 60.0
    strings = "musl's C string functions preloaded" if result.run.musl_strings else "the build's string functions"
    print(f"{result.run.name}, {strings}: {result.seconds:.0f} s measured")
    print(f"  {'thread':<22} {'M instr/min':>12} {'syscalls/s':>11} {'wake-ups/s':>11}  most made (per s)")
    for name, instructions, syscalls, wakeups, calls in result.rows:
        print(f"  {name:<22} {instructions * per_minute / 1e6:12.2f} {syscalls * per_second:11.1f} "
              f"{wakeups * per_second:11.1f}  {top_calls(calls, per_second)}")
    total = result.total * per_minute
    print(f"  {'worker':<22} {total / 1e6:12.2f} {result.syscalls * per_second:11.1f} "
          f"{result.wakeups * per_second:11.1f}  = {share_text(total)} of the 405")
    forks = len(result.forks) * per_minute
    fork_instructions = sum(result.forks) / len(result.forks) if result.forks else 0
    print(f"  status probe: {forks:.1f} wget launches per minute (fork to exec in the worker: "
          f"{fork_instructions / 1e3:.0f} k instructions each, counted apart from the threads above)")
    if result.wget:
        runs = len(result.wget)
        instructions = sum(r[0] for r in result.wget) / runs
        syscalls = sum(r[1] for r in result.wget) / runs
        wget_minute = instructions * runs * per_minute + fork_instructions * len(result.forks) * per_minute
        print(f"  BusyBox wget: {runs * per_minute:.1f} runs per minute, {instructions / 1e3:.0f} k instructions "
              f"and {syscalls:.0f} system calls per run; with the forks {wget_minute / 1e6:.2f} M instr/min "
              f"= {share_text(wget_minute)} of the 405")
    else:
        print("  BusyBox wget: no run ended within the window")


def print_summary(results):
    print(f"summary (share of a {CLOCK_HZ / 1e6:.0f} MHz 405 at 1 to 0.7 instruction per cycle; "
          "wget = BusyBox wget runs and the worker's forks for them):")
    print(f"  {'run':<40} {'M instr/min':>11} {'share':>18} {'syscalls/s':>10} {'wake-ups/s':>10} "
          f"{'wget/min':>8} {'wget k/run':>10} {'wget share':>18}")
    for r in results:
        strings = "musl strings" if r.run.musl_strings else "own strings"
        wget_minute = (sum(x[0] for x in r.wget) + sum(r.forks)) * r.per_minute
        per_run = sum(x[0] for x in r.wget) / len(r.wget) / 1e3 if r.wget else 0.0
        print(f"  {r.run.name + ', ' + strings:<40} {r.total * r.per_minute / 1e6:11.2f} "
              f"{share_text(r.total * r.per_minute):>18} {r.syscalls * r.per_minute / 60:10.1f} "
              f"{r.wakeups * r.per_minute / 60:10.1f} {len(r.forks) * r.per_minute:8.1f} {per_run:10.0f} "
              f"{share_text(wget_minute):>18}")


def dvb_stream(args, work):
    """dvbsubgen's stream as on air with --subtitles-per-minute: shown and gap split the period."""
    period = 60.0 / args.subtitles_per_minute
    shown, gap = max(1, round(period * 2 / 3)), max(1, round(period / 3))
    path = f"{work}/dvb.ts"
    subprocess.run([f"{args.host_build}/tools/dvbsubgen/dvbsubgen", "--language", "fra", "--type", "0x24",
                    "--seconds", str(shown), "--gap", str(gap), "--lead", "2500", "--pcr", "100",
                    "--audio", "0x502", "-o", path] + DVB_SUBTITLES, check=True)
    return path, 60.0 / (shown + gap)


def runs_for(args, target, work):
    runs = []
    variants = [False] if target.is_box_build else [False, True]
    dvb, per_minute = dvb_stream(args, work)
    for musl in variants:
        runs.append(Run(f"teletext {os.path.basename(args.sample)} p889", args.sample, TELETEXT_SETTINGS, None, musl))
        runs.append(Run(f"DVB dvbsubgen {per_minute:.0f}/min", dvb, DVB_SETTINGS, DVB_SERVICE, musl))
    return runs


def default_target():
    for name in ("build-ppc405", "build-ppc"):
        if os.access(f"{SOURCE}/{name}/daemon/Tezo", os.X_OK):
            return f"{SOURCE}/{name}"
    sys.exit("bench-box: no PowerPC build (make target-check, or make target)")


def check(args):
    needed = {"qemu-ppc": shutil.which("qemu-ppc"), "powerpc-linux-gnu-gcc": shutil.which("powerpc-linux-gnu-gcc")}
    for name, found in needed.items():
        if not found:
            sys.exit(f"bench-box: {name} is not installed (tools/cross/packages-check.txt)")
    for build, program in [(args.box_build, "box/tezo-box"), (args.box_build, "daemon/Tezo"),
                           (args.host_build, "tools/dvbsubgen/dvbsubgen")]:
        if not os.access(f"{build}/{program}", os.X_OK):
            sys.exit(f"bench-box: {build}/{program} is not built")
    if not os.access(args.plugin, os.R_OK):
        sys.exit(f"bench-box: {args.plugin} is not built")
    if not os.access(args.sample, os.R_OK):
        sys.exit(f"bench-box: sample {args.sample} not found")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("host_build", nargs="?", default="build")
    parser.add_argument("--ppc-build")
    parser.add_argument("--box-build")
    parser.add_argument("--warmup", type=float, default=float(os.environ.get("BOX_WARMUP", 20)))
    parser.add_argument("--seconds", type=float, default=float(os.environ.get("BOX_SECONDS", 60)))
    parser.add_argument("--subtitles-per-minute", type=float, default=20)
    parser.add_argument("--sample", default=os.environ.get("BOX_SAMPLE", SAMPLE))
    parser.add_argument("--label", default="")
    args = parser.parse_args()
    args.host_build = os.path.abspath(args.host_build)
    args.box_build = os.path.abspath(args.box_build or args.host_build)
    args.plugin = f"{args.host_build}/tools/bench-box/tezo_insn_count.so"
    check(args)
    target = Target(args.ppc_build or default_target())
    guests = subprocess.run([f"{HERE}/guest-tools.sh", f"{args.host_build}/bench-box"], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.strip()
    args.busybox, args.musl = f"{guests}/busybox", f"{guests}/musl-string.so"
    # A worker that aborts at its end under emulation leaves no core behind.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

    print(f"bench-box{': ' + args.label if args.label else ''}: {target.describe()}; "
          f"virtual receiver {args.box_build}/box/tezo-box")
    print(f"warm-up {args.warmup:.0f} s, measured {args.seconds:.0f} s per run; load average {os.getloadavg()[0]:.1f}")
    work = tempfile.mkdtemp(prefix="tezo-bench-box-")
    try:
        results = []
        for number, run in enumerate(runs_for(args, target, work)):
            results.append(measure(args, target, run, f"{work}/run-{number}"))
            print_result(results[-1])
        print_summary(results)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
