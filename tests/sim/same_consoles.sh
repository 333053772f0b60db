#!/usr/bin/env bash
# Runs two builds of the console on the same jobs and fails unless they print
# and save the same bytes.
# Usage: same_consoles.sh CONSOLE_A CONSOLE_B WORK_DIR SEED...
set -euo pipefail
a=$(realpath "$1")
b=$(realpath "$2")
work=$3
shift 3
rm -rf "$work"
for seed in "$@"; do
    for side in a b; do
        mkdir -p "$work/$seed/$side"
        console=$a
        [ "$side" = b ] && console=$b
        (cd "$work/$seed/$side" &&
            "$console" --seed "$seed" -e "run 1 day" -e sim -e top -e "save world.json" > out.txt)
    done
    for file in out.txt world.json; do
        if ! cmp "$work/$seed/a/$file" "$work/$seed/b/$file"; then
            echo "seed $seed: $file differs between $1 and $2" >&2
            exit 1
        fi
    done
done
echo "The two consoles print and save the same bytes (seeds $*)"
