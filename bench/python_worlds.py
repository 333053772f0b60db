"""Many worlds in one Python process, each on a Python thread of its own and
one simulation thread, for a number of days each: prints the seed-days a
second from the first World made to the last run's end. bench/console_worlds.sh
runs the same worlds as console programs at once; time both as whole processes.

    PYTHONPATH=build/python python3 bench/python_worlds.py 15 1
"""
import sys
import threading
import time

import quillmoor


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    days = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    started = time.monotonic()

    def live(seed):
        world = quillmoor.World(seed=seed, threads=1)
        world.run(f"{days} days")

    threads = [threading.Thread(target=live, args=(seed,)) for seed in range(1, count + 1)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - started
    print(f"{count} worlds of {days} days on {count} threads: {took:.2f} s, {count * days / took:.2f} seed-days/s")


if __name__ == "__main__":
    main()
