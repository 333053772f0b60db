#!/bin/sh
# A sweep over seeds on one machine with GNU parallel: every seed is a
# process of its own on one thread (the cores go to the seeds), writing its
# own history (SEED.csv), world file (SEED.qmw, kept up to date every
# simulated day, so a killed sweep loses at most a day of each run) and
# console output (SEED.txt).
#
#   sweep/parallel.sh                              # seeds 1-8, 30 days each
#   SEEDS="$(seq 1 64)" SPAN="90 days" sweep/parallel.sh
#   python3 sweep/table.py sweep-out               # one table of every row
#
# SEEDS, SPAN, OUT (the folder), JOBS (0: one per core) and CONSOLE (the
# program) may be set from outside.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
console=${CONSOLE:-$here/../build/quillmoor-console}
seeds=${SEEDS:-"1 2 3 4 5 6 7 8"}
span=${SPAN:-30 days}
out=${OUT:-sweep-out}
jobs=${JOBS:-0}
mkdir -p "$out"
# --halt: the first run that fails stops the sweep with its status.
parallel --will-cite --jobs "$jobs" --halt now,fail=1 \
    "\"$console\" --threads 1 --seed {} -e \"record $out/{}.csv\" -e \"autosave 1 days $out/{}.qmw\" \
     -e \"run $span\" -e \"checkpoint $out/{}.qmw\" -e sim > \"$out/{}.txt\"" ::: $seeds
