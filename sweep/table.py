#!/usr/bin/env python3
"""The histories of a sweep (one SEED.csv per seed in a folder) as one table.

    python3 sweep/table.py sweep-out            # the last row of every seed
    python3 -c 'import sys; sys.path.insert(0, "sweep"); import table; rows = table.read("sweep-out")'
"""
import csv
import os
import sys


def value(key, text):
    """Counts as int, means as float; the time of day, the version and an empty seed as they are."""
    if key == "version" or ":" in text or text == "":
        return text
    return float(text) if "." in text else int(text)


def read(folder):
    """Every row of every SEED.csv in folder, each a dict with its seed, in seed order."""
    rows = []
    names = [n for n in os.listdir(folder) if n.endswith(".csv") and n[:-4].isdigit()]
    for name in sorted(names, key=lambda n: int(n[:-4])):
        with open(os.path.join(folder, name), newline="") as f:
            for row in csv.DictReader(f):
                rows.append({"seed": int(name[:-4]), **{k: value(k, v) for k, v in row.items()}})
    return rows


def main():
    rows = read(sys.argv[1] if len(sys.argv) > 1 else "sweep-out")
    last = {}
    totals = {}
    for row in rows:
        last[row["seed"]] = row
        births, deaths = totals.get(row["seed"], (0, 0))
        totals[row["seed"]] = (births + row["births"], deaths + row["deaths"])
    print("seed,rows,date,time,population,births,deaths,energy_mean")
    for seed, row in last.items():
        count = sum(1 for r in rows if r["seed"] == seed)
        births, deaths = totals[seed]
        print(f"{seed},{count},{row['date']},{row['time']},{row['population']},{births},{deaths},{row['energy_mean']}")


if __name__ == "__main__":
    main()
