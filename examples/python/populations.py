"""Eight seeds for thirty days, each world on a Python thread of its own, and
their populations in one picture.

    PYTHONPATH=build/python python3 examples/python/populations.py
    PYTHONPATH=build/python python3 examples/python/populations.py --seeds 4 --days 2 --out small.png
"""
import argparse
import threading
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import quillmoor  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seeds", type=int, default=8, help="seeds 1 to N, one world and one thread each")
    parser.add_argument("--days", type=int, default=30)
    parser.add_argument("--out", default="populations.png")
    args = parser.parse_args()

    histories = {}

    def live(seed):
        # One thread a world: the worlds run side by side, each on a core of its own.
        world = quillmoor.World(seed=seed, threads=1)
        world.run(f"{args.days} days")
        histories[seed] = world.history()

    started = time.monotonic()
    threads = [threading.Thread(target=live, args=(seed,)) for seed in range(1, args.seeds + 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - started

    figure, axes = plt.subplots(figsize=(9, 5))
    for seed, history in sorted(histories.items()):
        days = history["date"] + history["time"] / 1440
        axes.plot(days, history["population"], label=f"seed {seed}", linewidth=1.4)
    axes.set_xlabel("day")
    axes.set_ylabel("beings alive")
    axes.set_title(f"{args.seeds} worlds, {args.days} days each, on {args.seeds} threads")
    axes.grid(alpha=0.3)
    axes.legend(ncol=4, fontsize="small")
    figure.tight_layout()
    figure.savefig(args.out, dpi=100)
    for seed, history in sorted(histories.items()):
        print(f"seed {seed}: {history['population'][0]} to {history['population'][-1]} beings, "
              f"{history['births'].sum()} births, {history['deaths'].sum()} deaths")
    print(f"{args.seeds * args.days} seed-days in {took:.1f} s; picture in {args.out}")


if __name__ == "__main__":
    main()
