#!/usr/bin/env bash
# The worlds of bench/python_worlds.py as console programs at once: seeds 1
# to N, one simulation thread each, DAYS days each. Time it as a whole process.
# Usage: bench/console_worlds.sh CONSOLE [N] [DAYS]
set -euo pipefail
console=${1:?usage: bench/console_worlds.sh CONSOLE [N] [DAYS]}
count=${2:-15}
days=${3:-1}
started=$(date +%s.%N)
pids=()
for seed in $(seq 1 "$count"); do
    "$console" --seed "$seed" --threads 1 -e "run $days days" > /dev/null &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done
awk -v start="$started" -v end="$(date +%s.%N)" -v count="$count" -v days="$days" 'BEGIN {
    took = end - start
    printf "%d consoles of %d days at once: %.2f s, %.2f seed-days/s\n", count, days, took, count * days / took
}'
