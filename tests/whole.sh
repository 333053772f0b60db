#!/usr/bin/env bash
# Runs every test program of a build whole, in one process each and in a
# shuffled order, several programs at once: a test that leans on another's
# leftovers, or on a process of its own, fails here. The seed of each order
# is in its output, kept in BUILD/whole/ (rerun with --gtest_random_seed=N).
# Usage: tests/whole.sh BUILD JOBS
set -euo pipefail
build=${1:?usage: tests/whole.sh BUILD JOBS}
jobs=${2:-2}
out="$build/whole"
mkdir -p "$out"
programs=()
for program in "$build"/tests_*; do
    [ -f "$program" ] && [ -x "$program" ] && programs+=("$(basename "$program")")
done
if [ ${#programs[@]} -eq 0 ]; then
    echo "No test programs in $build" >&2
    exit 1
fi
run_one() {
    local build=$1 out=$2 program=$3
    if (cd "$build" && "./$program" --gtest_shuffle) > "$out/$program.txt" 2>&1; then
        echo "$program: $(grep -E '^\[  PASSED  \]' "$out/$program.txt" | tail -1)"
    else
        echo "$program FAILED run whole ($(grep -m1 'Randomizing tests' "$out/$program.txt" || echo 'no seed shown')):" >&2
        grep -E '^\[  FAILED  \]|Failure' "$out/$program.txt" | head -20 >&2
        return 1
    fi
}
export -f run_one
# The longest first, so it does not start last.
{
    printf '%s\n' "${programs[@]}" | grep -x tests_universe || true
    printf '%s\n' "${programs[@]}" | grep -vx tests_universe || true
} | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ "$build" "$out" {}
echo "Every test program passes run whole in a shuffled order"
