#!/usr/bin/env bash
# Fuzzes every harness of this folder for a while with libFuzzer and tells,
# per harness, the executions, the coverage (edges) and the crashes found.
# Usage: fuzz.sh BUILD_DIR SECONDS [JOBS [MIN_RUNS]]   (BUILD_DIR configured with QUILLMOOR_FUZZ=ON)
# Fails on any crash, and on a harness that ran fewer than MIN_RUNS inputs
# (one that stops at its first input has stopped fuzzing).
# Each harness grows its own corpus in BUILD_DIR/corpus/NAME, starting from
# the seeds here; crashes are written to BUILD_DIR/crashes/NAME/.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
jobs=${3:-1}
min_runs=${4:-0}
seeds=$(cd "$(dirname "$0")/corpus" && pwd)

# Longest input each harness takes: a few whole beings, one block row, a
# small world's file, a few console lines.
max_len() {
    case $1 in
    load) echo 65536 ;;
    world) echo 1048576 ;;
    packed) echo 131072 ;;
    console) echo 1024 ;;
    *) echo 8192 ;;
    esac
}

fuzz_one() {
    local name=$1
    local corpus=$build/corpus/$name crashes=$build/crashes/$name
    rm -rf "$crashes"
    mkdir -p "$corpus" "$crashes"
    cp -n "$seeds/$name"/* "$corpus"/ 2>/dev/null || true
    # Absolute paths throughout: the console harness works in a folder of its own.
    "$build/fuzz_$name" "$corpus" -max_total_time="$seconds" -max_len="$(max_len "$name")" \
        -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 -close_fd_mask=1 \
        -artifact_prefix="$crashes/" >"$build/fuzz_$name.log" 2>&1 || true
    local runs edges found
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz_$name.log" | tail -1 | grep -o '[0-9]*$' || true)
    edges=$(grep -o 'cov: [0-9]*' "$build/fuzz_$name.log" | tail -1 | grep -o '[0-9]*$' || true)
    found=$(find "$crashes" -type f | wc -l)
    printf '%-8s %10s executions %6s edges %3s crashes\n' "$name" "${runs:-?}" "${edges:-?}" "$found"
    if [ "${runs:-0}" -lt "$min_runs" ]; then
        echo "$name ran ${runs:-0} inputs, fewer than $min_runs: see $build/fuzz_$name.log" >&2
        touch "$build/short/$name"
    fi
}

names=()
for harness in "$build"/fuzz_*; do
    [ -x "$harness" ] && [ -f "$harness" ] || continue
    name=${harness##*/fuzz_}
    [ -d "$seeds/$name" ] && names+=("$name")
done
[ ${#names[@]} -gt 0 ] || { echo "no harnesses in $build" >&2; exit 1; }

rm -rf "$build/short"
mkdir -p "$build/short"
running=0
for name in "${names[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    fuzz_one "$name" &
    running=$((running + 1))
done
wait
crashes=$(find "$build/crashes" -type f | wc -l)
short=$(find "$build/short" -type f | wc -l)
if [ "$crashes" -gt 0 ]; then
    echo "crashes kept in $build/crashes (replay one with: $build/fuzz_NAME FILE)"
fi
if [ "$crashes" -gt 0 ] || [ "$short" -gt 0 ]; then
    exit 1
fi
