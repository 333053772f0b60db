#!/bin/bash
# A sweep over many machines: a Slurm job array, one seed per task, the seed
# taken from the task id. Submit from the project folder (the log folder
# must exist first):
#
#   mkdir -p sweep-out
#   sbatch --array=1-100 sweep/slurm.sbatch
#   SPAN="90 days" sbatch --array=1-500%50 sweep/slurm.sbatch   # at most 50 at once
#   python3 sweep/table.py sweep-out
#
# Each task runs on one thread and writes SEED.csv, SEED.qmw and SEED.txt into sweep-out/ as
# sweep/parallel.sh does; the world file is kept up to date every simulated
# day, so a task that is stopped can be resumed with "open sweep-out/SEED.qmw".
#SBATCH --job-name=quillmoor-sweep
#SBATCH --cpus-per-task=1
#SBATCH --mem=1G
#SBATCH --time=04:00:00
#SBATCH --output=sweep-out/%a.log
set -euo pipefail
cd "${SLURM_SUBMIT_DIR:-.}"
seed=${SLURM_ARRAY_TASK_ID:?submit with sbatch --array}
span=${SPAN:-30 days}
out=${OUT:-sweep-out}
console=${CONSOLE:-build/quillmoor-console}
mkdir -p "$out"
"$console" --threads 1 --seed "$seed" -e "record $out/$seed.csv" -e "autosave 1 days $out/$seed.qmw" \
    -e "run $span" -e "checkpoint $out/$seed.qmw" -e sim > "$out/$seed.txt"
