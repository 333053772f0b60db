"""A world from Python is the console's world: the same seed and commands give
the same text, files and pictures, and each reading agrees with the command
that shows the same thing."""
import csv
import re
import runpy

import numpy as np
import pytest

import quillmoor
from conftest import SOURCE


@pytest.fixture
def python_folder(tmp_path, monkeypatch):
    """A folder beside the console's, so that files of the same name never meet."""
    folder = tmp_path / "python"
    folder.mkdir()
    monkeypatch.chdir(folder)
    return folder


@pytest.mark.long
def test_a_day_from_seed_42_prints_and_saves_what_the_console_does(console, tmp_path, python_folder):
    commands = ["run 1 day", "top", "save world.json", "run 1 day", "save later.json"]
    printed = console(*commands, seed=42, threads=4)
    world = quillmoor.World(seed=42, threads=4)
    said = world.run("1 day") + world.command("top") + world.command("save world.json")
    said += world.run("1 day") + world.command("save later.json")
    # The second day holds a birth and a death: their lines come where the console prints them.
    assert "*** Born: " in said and "*** Dead: " in said
    assert said == printed
    for name in ("world.json", "later.json"):
        assert (python_folder / name).read_bytes() == (tmp_path / name).read_bytes(), name


@pytest.mark.long
def test_a_checkpoint_goes_on_identically_in_the_other_program(console, tmp_path, python_folder):
    # Written from Python, opened by the console.
    world = quillmoor.World(seed=7, threads=2)
    world.run("6 hours")
    world.checkpoint(tmp_path / "from_python.qmw")
    went_on = world.run("6 hours")
    world.command("save python_on.json")
    printed = console("open from_python.qmw", "run 6 hours", "save console_on.json")
    assert printed.endswith(went_on + "Simulation stopped\nSimulation file console_on.json saved\n\n")
    assert (tmp_path / "console_on.json").read_bytes() == (python_folder / "python_on.json").read_bytes()

    # Written by the console, opened from Python.
    console("run 6 hours", "checkpoint from_console.qmw", "run 6 hours", "save console_all.json", seed=7)
    opened = quillmoor.World.open(tmp_path / "from_console.qmw", threads=3)
    assert opened.seed is None and (opened.date, opened.time) == (world.date, world.time - 360)
    opened.run("6 hours")
    opened.command("save python_all.json")
    assert (python_folder / "python_all.json").read_bytes() == (tmp_path / "console_all.json").read_bytes()


def test_a_packed_file_opens_as_in_the_console_and_an_ended_population_raises(console, tmp_path, python_folder):
    # A packed file brings beings alone: they go onto the island of the world they are opened into.
    packed = SOURCE / "tests" / "fuzz" / "corpus" / "load" / "two_beings.txt"
    printed = console(f"open {packed}", "run 2 hours", "save ended.json", seed=3, status=1)
    world = quillmoor.World(seed=3, threads=1)
    said = world.command(f"open {packed}")
    assert world.population == 2
    with pytest.raises(quillmoor.Error) as raised:
        world.run("2 hours")
    # The run's output is kept on the error, the end of the population being its error line.
    assert str(raised.value).endswith(" No Apes remain start new run")
    said += raised.value.output
    assert said.count("*** Dead: ") == 2 and world.population == 0 and world.events()[-1].kind == "death"
    said += world.command("save ended.json")
    # The console prints the error line as it happens, after the last death.
    assert printed == said.replace("*** Dead: Aaron Abbott-Abbott\n",
                                   "*** Dead: Aaron Abbott-Abbott\n" + str(raised.value) + "\n")
    assert (python_folder / "ended.json").read_bytes() == (tmp_path / "ended.json").read_bytes()
    # World.open puts them on the island of a world that had none: the same island every time.
    opened = [quillmoor.World.open(packed, threads=1) for _ in range(2)]
    for world in opened:
        assert world.seed is None and world.population == 2
        world.run("20 m")
    assert np.array_equal(opened[0].view("map"), opened[1].view("map"))


def png_palette_and_pixels(path, scratch):
    """The picture read back by the tests' own independent PNG reader."""
    reader = runpy.run_path(str(SOURCE / "tests" / "sim" / "png_read.py"))
    raw = scratch / (path.name + ".raw")
    reader["main"](str(path), str(raw))
    data = path.read_bytes()
    start = data.index(b"PLTE")
    length = int.from_bytes(data[start - 4:start], "big")
    palette = np.frombuffer(data[start + 4:start + 4 + length], dtype=np.uint8).reshape(-1, 3)
    return palette, np.frombuffer(raw.read_bytes(), dtype=np.uint8)


def test_the_views_are_the_pictures_snapshot_writes(console, tmp_path, python_folder):
    printed = console("run 2 hours", "next", "snapshot map map.png", "snapshot terrain terrain.png",
                      "snapshot control control.png", seed=11)
    assert printed.count("Snapshot of ") == 3
    world = quillmoor.World(seed=11, threads=1)
    world.run("2 hours")
    world.command("next")
    for name in ("map", "terrain", "control"):
        palette, pixels = png_palette_and_pixels(tmp_path / f"{name}.png", python_folder)
        view = world.view(name)
        assert view.shape == (512, 512) and view.dtype == np.uint8
        assert np.array_equal(view.ravel(), pixels), name
        assert np.array_equal(quillmoor.palette()[: len(palette)], palette)
    # An RGB picture for matplotlib, and the map's own colours in it.
    rgb = quillmoor.palette()[world.view("map")]
    assert rgb.shape == (512, 512, 3) and len(np.unique(rgb.reshape(-1, 3), axis=0)) > 50


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def test_history_is_the_csv_that_record_keeps(python_folder):
    world = quillmoor.World(seed=42, threads=4)
    world.command("record kept.csv")
    world.run("10 hours")
    world.command("interval 20 m")
    world.run("90 m")
    header, rows = read_csv(python_folder / "kept.csv")
    history = world.history()
    # The CSV's first two columns name the world (its seed) and the program; the rest are the rows'.
    assert header[:2] == ["seed", "version"]
    assert all(row[:2] == [str(world.seed), quillmoor.__version__] for row in rows)
    header = header[2:]
    rows = [row[2:] for row in rows]
    assert list(history) == header
    # A row on every hour from 06:00, then every 20 minutes.
    assert len(rows) == len(history["date"]) == 10 + 90 // 20
    for c, name in enumerate(header):
        column = history[name]
        for r, row in enumerate(rows):
            text = row[c]
            if name == "time":
                hours, minutes = text.split(":")
                assert column[r] == int(hours) * 60 + int(minutes)
            elif "." in text:
                assert column.dtype == np.float64 and column[r] == float(text), (name, r)
            else:
                assert column.dtype == np.uint32 and column[r] == int(text), (name, r)
    frame = world.history_frame()
    assert list(frame.columns) == header and frame["population"].tolist() == history["population"].tolist()


STATS = re.compile(
    r"^(?P<name>.+) \((?P<x>\d+) (?P<y>\d+)\) (?P<compass>...)\n"
    r".*\nGen (?P<gen_min>\d+):(?P<gen_max>\d+)  (?P<sex>Female|Male  )  ERG:(?P<energy>\d+) SPD:\d+\n"
    r"Honor:(?P<honor>\d+)  HEI:(?P<height>\d+)  Days Old:(?P<age>\d+)\n(?P<pregnant>Days Preg: \d+\n)?")


def test_beings_agree_with_list_and_stats():
    world = quillmoor.World(seed=42, threads=4)
    # To 19:00, when the history takes a row of the beings as they are now.
    world.run(minutes=14 * 60 - 1)
    beings = world.beings()
    count = world.population
    assert all(len(column) == count for column in beings.values())
    listed = world.command("list").split()
    assert [" ".join(pair) for pair in zip(listed[::2], listed[1::2])] == beings["name"].tolist()
    assert beings["slot"].tolist() == list(range(count))
    names = beings["name"].tolist()
    checked = 0
    for slot in range(0, count, 7):
        name = names[slot]
        if sum(name in other for other in names) != 1:
            continue  # stats would find another being first
        shown = STATS.match(world.command(f"stats {name}"))
        assert shown and shown["name"] == name
        assert int(shown["x"]) == int(beings["x"][slot] * 4) and int(shown["y"]) == int(beings["y"][slot] * 4)
        assert (int(shown["gen_min"]), int(shown["gen_max"])) == (beings["generation_min"][slot],
                                                                  beings["generation"][slot])
        assert shown["sex"].strip().lower() == beings["sex"][slot]
        assert int(shown["energy"]) == beings["energy"][slot]
        assert int(shown["honor"]) == beings["honor"][slot]
        assert int(shown["height"]) == int(beings["height"][slot]) * 2000 // 65535
        assert int(shown["age"]) == beings["age"][slot]
        assert (shown["pregnant"] is not None) == beings["pregnant"][slot]
        checked += 1
    assert checked >= 10
    # The history's last row measures the same beings.
    history = world.history()
    assert history["population"][-1] == count
    assert history["females"][-1] == np.count_nonzero(beings["sex"] == "female")
    assert history["pregnancies"][-1] == np.count_nonzero(beings["pregnant"])
    assert history["awake_percent"][-1] == np.count_nonzero(beings["awake"]) * 1000 // count / 10
    assert beings["pregnant"].any() and not beings["pregnant"].all()
    frame = world.beings_frame()
    assert list(frame.columns) == list(beings) and frame["energy"].tolist() == beings["energy"].tolist()
