"""The same island with and without a Quillscript program: a script takes over
every awake being in place of its own behaviour (finding food included), so
the two populations part ways.

    PYTHONPATH=build/python python3 examples/python/scripted.py
    PYTHONPATH=build/python python3 examples/python/scripted.py --days 1 --out small.png
"""
import argparse
import threading

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import MaxNLocator  # noqa: E402

import quillmoor  # noqa: E402

# Wander at a steady pace, turning a little at random; a hungry being is fed a
# little each minute, since a scripted being no longer looks for food itself.
WANDER = """
function(being){
    speed = 8;
    turn = random % 9;
    turn = turn - 4;
    facing = facing + turn;
    if (energy < hungry) { energy_delta = 2; }
}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=42)
    parser.add_argument("--days", type=int, default=10)
    parser.add_argument("--out", default="scripted.png")
    args = parser.parse_args()

    own = quillmoor.World(seed=args.seed, threads=2)
    scripted = quillmoor.World(seed=args.seed, threads=2)
    scripted.script(WANDER)
    # Both at once, each on a thread of its own.
    runs = [threading.Thread(target=world.run, args=(f"{args.days} days",)) for world in (own, scripted)]
    for t in runs:
        t.start()
    for t in runs:
        t.join()

    figure, (top, middle, bottom) = plt.subplots(3, 1, figsize=(9, 8), sharex=True)
    for world, label in ((own, "their own behaviour"), (scripted, "the wander script")):
        history = world.history()
        days = history["date"] + history["time"] / 1440
        top.plot(days, history["population"], label=label)
        middle.plot(days, history["energy_mean"], label=label)
        bottom.plot(days, history["awake_percent"], label=label)
        print(f"{label}: {history['population'][-1]} beings, mean energy {history['energy_mean'][-1]:.0f}, "
              f"{history['births'].sum()} births, {history['deaths'].sum()} deaths")
    top.set_ylabel("beings alive")
    top.yaxis.set_major_locator(MaxNLocator(integer=True))
    middle.set_ylabel("mean energy")
    bottom.set_ylabel("awake, %")
    bottom.set_xlabel("day")
    top.set_title(f"Seed {args.seed}: with and without a script")
    for axes in (top, middle, bottom):
        axes.grid(alpha=0.3)
    top.legend()
    figure.tight_layout()
    figure.savefig(args.out, dpi=100)
    print(f"picture in {args.out}")


if __name__ == "__main__":
    main()
