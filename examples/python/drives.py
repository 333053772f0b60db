"""One being's four drives over a day, read every ten minutes.

    PYTHONPATH=build/python python3 examples/python/drives.py
    PYTHONPATH=build/python python3 examples/python/drives.py --hours 2 --out small.png
"""
import argparse

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import quillmoor  # noqa: E402

DRIVES = ("drive_hunger", "drive_social", "drive_fatigue", "drive_sex")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=42)
    parser.add_argument("--hours", type=int, default=24)
    parser.add_argument("--every", type=int, default=10, help="minutes between two readings")
    parser.add_argument("--out", default="drives.png")
    args = parser.parse_args()

    world = quillmoor.World(seed=args.seed)
    name = world.command("ape").strip()  # the watched being
    hours, readings, awake = [], {drive: [] for drive in DRIVES}, []
    for _ in range(args.hours * 60 // args.every):
        world.run(minutes=args.every)
        beings = world.beings()
        found = np.flatnonzero(beings["name"] == name)
        if len(found) == 0:
            print(f"{name} died on day {world.date}")
            break
        slot = found[0]
        hours.append(world.date * 24 + world.time / 60)
        for drive in DRIVES:
            readings[drive].append(beings[drive][slot])
        awake.append(bool(beings["awake"][slot]))

    start = hours[0] if hours else 0
    hours = [h - start for h in hours]
    figure, axes = plt.subplots(figsize=(9, 4.5))
    for drive in DRIVES:
        axes.plot(hours, readings[drive], label=drive.replace("drive_", ""))
    # Shade the readings at which the being slept.
    for h, up in zip(hours, awake):
        if not up:
            axes.axvspan(h - args.every / 60, h, color="0.85", linewidth=0)
    axes.set_xlabel("hours since the first reading (grey: asleep)")
    axes.set_ylabel("drive, 0-255")
    axes.set_title(f"The drives of {name} (seed {args.seed})")
    axes.legend(ncol=4)
    axes.grid(alpha=0.3)
    figure.tight_layout()
    figure.savefig(args.out, dpi=100)
    print(f"{len(hours)} readings of {name}; picture in {args.out}")


if __name__ == "__main__":
    main()
