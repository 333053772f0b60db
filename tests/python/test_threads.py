"""Worlds on Python threads run at once and stay apart; a run stops between
cycles on Ctrl-C or stop()."""
import os
import signal
import threading
import time

import pytest

import quillmoor

SEEDS = (1, 2, 3, 4)


def lived(seed, folder, span="3 hours"):
    """What one world says, saves and tells of itself over span."""
    world = quillmoor.World(seed=seed, threads=1)
    said = world.run(span)
    said += world.command(f"save {folder}/{seed}.json")
    return said, (folder / f"{seed}.json").read_bytes(), world.events(), world.history()["population"].tolist()


def test_four_worlds_at_once_are_each_the_world_alone(tmp_path):
    (tmp_path / "alone").mkdir()
    (tmp_path / "together").mkdir()
    alone = {seed: lived(seed, tmp_path / "alone") for seed in SEEDS}
    together = {}
    spans = {}
    ready = threading.Barrier(len(SEEDS))

    def live(seed):
        ready.wait()
        started = time.monotonic()
        together[seed] = lived(seed, tmp_path / "together")
        spans[seed] = (started, time.monotonic())

    threads = [threading.Thread(target=live, args=(seed,)) for seed in SEEDS]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for seed in SEEDS:
        said, saved, events, population = together[seed]
        assert said.replace("/together/", "/alone/") == alone[seed][0]
        assert saved == alone[seed][1], seed
        assert events == alone[seed][2] and population == alone[seed][3]
    assert len({alone[seed][1] for seed in SEEDS}) == len(SEEDS)
    # With the GIL let go every run was under way before the first ended.
    assert max(s for s, _ in spans.values()) < min(e for _, e in spans.values())


@pytest.mark.long
def test_events_are_the_births_and_deaths_of_their_own_world():
    worlds = {seed: quillmoor.World(seed=seed, threads=2) for seed in (42, 5)}
    said = {}
    threads = [threading.Thread(target=lambda s=s: said.__setitem__(s, worlds[s].run("2 days"))) for s in worlds]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for seed, world in worlds.items():
        events = world.events()
        lines = [line for line in said[seed].splitlines() if line.startswith("*** ")]
        told = [f"*** Born: {e.name} (Mother: {e.mother} Father: {e.father})" if e.kind == "birth"
                else f"*** Dead: {e.name}" for e in events]
        assert told == lines and lines, seed
        assert all((30, 5 * 60) <= (e.date, e.time) <= (world.date, world.time) for e in events)
        assert world.events() == []  # taken once


def test_ctrl_c_ends_a_run_between_cycles_and_the_world_goes_on(tmp_path):
    world = quillmoor.World(seed=9, threads=2)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        world.run("forever")
    timer.join()
    minutes = (world.date - 30) * 1440 + world.time - (5 * 60 + 1)
    # Stopped between two cycles: the same world as one run for as many minutes
    # (none, on a machine so busy that Ctrl-C came before the run began).
    same = quillmoor.World(seed=9, threads=1)
    if minutes:
        same.run(minutes=minutes)
    world.command(f"save {tmp_path}/interrupted.json")
    same.command(f"save {tmp_path}/straight.json")
    assert (tmp_path / "interrupted.json").read_bytes() == (tmp_path / "straight.json").read_bytes()
    assert world.history()["energy_mean"].tolist() == same.history()["energy_mean"].tolist()
    assert world.run("10 m").startswith("Running for 10 mins")


def test_stop_ends_a_run_on_another_thread():
    world = quillmoor.World(seed=3, threads=1)
    said = []
    runner = threading.Thread(target=lambda: said.append(world.run("forever")))
    runner.start()
    # A stop before the run began is forgotten by it: asked again until it ends.
    deadline = time.monotonic() + 60
    while runner.is_alive() and time.monotonic() < deadline:
        time.sleep(0.1)
        world.stop()
    runner.join(timeout=1)
    assert not runner.is_alive()
    assert said[0].startswith("Running forever") and said[0].endswith("Simulation stopped\n")
    # A stop with no run in progress is forgotten, not kept for the next run.
    world.stop()
    assert world.run("30 m").endswith("Running for 30 mins\n")


def test_ctrl_c_ends_a_wait_for_a_world_another_thread_runs():
    world = quillmoor.World(seed=4, threads=1)
    started = threading.Event()

    def run():
        started.set()
        world.run("forever")

    runner = threading.Thread(target=run)
    runner.start()
    started.wait()
    time.sleep(0.2)  # the run holds the world from a few microseconds after it started
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    waited = time.monotonic()
    try:
        with pytest.raises(KeyboardInterrupt):
            world.population  # waits for the run, which never ends by itself
    finally:
        timer.join()
        while runner.is_alive():
            world.stop()
            runner.join(timeout=0.1)
    assert time.monotonic() - waited < 30
    assert world.population > 0 and world.date * 1440 + world.time > 30 * 1440 + 301


def test_worlds_left_to_choose_their_threads_end_as_one_on_a_single_thread(tmp_path):
    # Three at once on every core: each cycle times itself and may use fewer.
    single = quillmoor.World(seed=9, threads=1)
    choosing = [quillmoor.World(seed=9) for _ in range(3)]
    cores = len(os.sched_getaffinity(0))
    assert all(world.threads == min(cores, 16) for world in choosing)
    runs = [threading.Thread(target=world.run, args=("6 hours",)) for world in choosing]
    for run in runs:
        run.start()
    single.run("6 hours")
    for run in runs:
        run.join()
    single.checkpoint(tmp_path / "single.qmw")
    expected = (tmp_path / "single.qmw").read_bytes()
    for k, world in enumerate(choosing):
        world.checkpoint(tmp_path / f"choosing{k}.qmw")
        assert (tmp_path / f"choosing{k}.qmw").read_bytes() == expected, k
