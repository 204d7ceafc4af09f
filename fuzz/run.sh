#!/bin/sh
# Runs every libFuzzer program of a TEZO_FUZZ build in turn for SECONDS each, starting from
# the corpora in fuzz/corpus/. New inputs and failing ones stay in the build folder; a
# failure stops the run with the target's report.
# usage: fuzz/run.sh BUILD_DIR [SECONDS]
set -eu
build=$1
seconds=${2:-20}
source_dir=$(cd "$(dirname "$0")" && pwd)
found=0
for program in "$build"/fuzz/fuzz_*; do
    [ -x "$program" ] || continue
    found=1
    name=${program##*/fuzz_}
    work="$build/fuzz-work/$name"
    artifacts="$build/fuzz-artifacts"
    mkdir -p "$work" "$artifacts"
    echo "fuzz: $name for ${seconds}s"
    # Parsers log every problem they meet: their output is closed, the reports stay.
    nice -n 10 "$program" -max_total_time="$seconds" -max_len=8192 -close_fd_mask=3 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" "$work" "$source_dir/corpus/$name" 2>"$build/fuzz-$name.log" || {
        tail -n 60 "$build/fuzz-$name.log"
        echo "fuzz: $name failed; the input is in $artifacts (keep it in fuzz/corpus/$name once fixed)" >&2
        exit 1
    }
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$build/fuzz-$name.log" | tr '\n' ' '
    echo
done
[ "$found" = 1 ] || { echo "fuzz: no fuzz programs in $build/fuzz" >&2; exit 1; }
echo "fuzz: every target ran clean"
