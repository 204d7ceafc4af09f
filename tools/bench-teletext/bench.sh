#!/bin/bash
# Compares Tezo's teletext acquisition (ttxfeed, the subtitle page selected) with a libzvbi
# decoder with its page cache (zvbi_feed) on test-012.ts repeated into a long stream:
# instructions per MB under callgrind (a longer minus a shorter run, so start-up cancels) and
# their ratio, wall-clock throughput, and peak memory. Both are built in BUILD_DIR as Release,
# the box's build type (configured there when it is new).
#   tools/bench-teletext/bench.sh [BUILD_DIR] [SAMPLE.ts] [PID]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-release}
sample=${2:-$here/../../../shared/samples/test-012.ts}
pid=${3:-1068}
page=889
ttxfeed=$build/tools/ttxfeed/ttxfeed
zvbi=$build/tools/bench-teletext/zvbi_feed

[ -f "$build/CMakeCache.txt" ] || cmake -S "$here/../.." -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$type" != Release ]; then
    echo "bench: $build is a '$type' build; the box gets Release (pass a Release build folder)" >&2
    exit 1
fi
cmake --build "$build" -j"${JOBS:-2}" --target ttxfeed zvbi_feed >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/long_stream.py" "$sample" "$work/short.ts" 2
python3 "$here/long_stream.py" "$sample" "$work/long.ts" 12
short_mb=$(python3 -c "import os;print(os.path.getsize('$work/short.ts')/1e6)")
long_mb=$(python3 -c "import os;print(os.path.getsize('$work/long.ts')/1e6)")

instructions() {  # program file...
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
tezo_ipm=$(s=$(instructions "$ttxfeed" "$work/short.ts" --pid "$pid" --page "$page"); l=$(instructions "$ttxfeed" "$work/long.ts" --pid "$pid" --page "$page"); python3 -c "print(($l - $s) / ($long_mb - $short_mb))")
zvbi_ipm=$(s=$(instructions "$zvbi" "$work/short.ts" "$pid"); l=$(instructions "$zvbi" "$work/long.ts" "$pid"); python3 -c "print(($l - $s) / ($long_mb - $short_mb))")

seconds() {
    local start end
    start=$(date +%s.%N); "$@" >/dev/null 2>&1; end=$(date +%s.%N)
    python3 -c "print($end - $start)"
}
tezo_s=$(seconds "$ttxfeed" "$work/long.ts" --pid "$pid" --page "$page")
zvbi_s=$(seconds "$zvbi" "$work/long.ts" "$pid")
rss=$(/usr/bin/time -f '%M' "$ttxfeed" "$work/long.ts" --pid "$pid" --page "$page" 2>&1 >/dev/null | tail -1 || echo "?")

python3 - <<PY
tezo, zvbi = $tezo_ipm, $zvbi_ipm
print(f"stream: {$long_mb:.1f} MB ({'$sample'} repeated, continuous timestamps)")
print(f"build: $type; page $page selected")
print(f"instructions per MB: tezo {tezo/1e6:.2f} M, libzvbi {zvbi/1e6:.2f} M, ratio {zvbi/tezo:.2f}x (target >= 2x, stretch 5x)")
print(f"throughput: tezo {$long_mb/$tezo_s:.0f} MB/s, libzvbi {$long_mb/$zvbi_s:.0f} MB/s, ratio {$zvbi_s/$tezo_s:.1f}x")
print(f"tezo peak resident: $rss kB (target: no more than 3.4 MB)")
PY
