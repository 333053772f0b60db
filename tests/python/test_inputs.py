"""Whatever a caller passes raises an exception that says what is wrong, and
the world it was passed to goes on whole."""
import os
import signal
import threading
import time

import pytest

import quillmoor

BROKEN_SCRIPT = "function(being){ speed = 10; . }"


@pytest.fixture(scope="module")
def world():
    return quillmoor.World(seed=5, threads=1)


@pytest.fixture
def files(tmp_path):
    (tmp_path / "garbage.qmw").write_bytes(b"\x89QMW\r\n\x1a\n" + bytes(range(256)) * 4)
    (tmp_path / "broken.qs").write_text(BROKEN_SCRIPT)
    (tmp_path / "folder").mkdir()
    return tmp_path


CASES = [
    # (what is called, the exception, words of its message)
    (lambda w, f: quillmoor.World(seed="42"), TypeError, "seed must be a whole number (int), not str"),
    (lambda w, f: quillmoor.World(seed=1.5), TypeError, "not float"),
    (lambda w, f: quillmoor.World(seed=True), TypeError, "not bool"),
    (lambda w, f: quillmoor.World(seed=-1), ValueError, "seed must be a whole number from 0 to 4294967295"),
    (lambda w, f: quillmoor.World(seed=2**32), ValueError, "from 0 to 4294967295"),
    (lambda w, f: quillmoor.World(seed=2**80), ValueError, "from 0 to 4294967295"),
    (lambda w, f: quillmoor.World(threads=0), ValueError, "threads must be a whole number from 1 to 64"),
    (lambda w, f: quillmoor.World(threads=65), ValueError, "from 1 to 64"),
    (lambda w, f: w.run("-1 days"), ValueError, "Time not specified"),
    (lambda w, f: w.run("2.5 days"), ValueError, "Time must be a whole number"),
    (lambda w, f: w.run("2 fortnights"), ValueError, "unit"),
    (lambda w, f: w.run("2 days later"), ValueError, "Time is one number and one unit"),
    (lambda w, f: w.run("0 days"), ValueError, "Time not specified"),
    (lambda w, f: w.run("9999 years"), ValueError, "Time too long"),
    (lambda w, f: w.run("1 day" + " " * 300 + "more"), ValueError, "one number and one unit"),
    (lambda w, f: w.run("1\x00 day"), ValueError, "NUL"),
    (lambda w, f: w.run(2), TypeError, "time must be str, not int"),
    (lambda w, f: w.run(), TypeError, "one of them"),
    (lambda w, f: w.run("1 day", minutes=5), TypeError, "one of them"),
    (lambda w, f: w.run(minutes=0), ValueError, "minutes must be a whole number from 1"),
    (lambda w, f: w.run(minutes=-60), ValueError, "minutes must be a whole number from 1"),
    (lambda w, f: w.run(minutes=2**32), ValueError, "to 4294967295"),
    (lambda w, f: w.run(minutes="60"), TypeError, "not str"),
    (lambda w, f: w.command(None), TypeError, "command must be str, not NoneType"),
    (lambda w, f: w.command(b"top"), TypeError, "not bytes"),
    (lambda w, f: w.command("run 1 day\ntop"), ValueError, "A command is one line"),
    (lambda w, f: w.command("dance"), quillmoor.Error, "Command not found, type help for more information"),
    (lambda w, f: w.command("top\x00 secret"), quillmoor.Error, "Line holds a NUL byte"),
    (lambda w, f: w.command("\ud800"), UnicodeEncodeError, "surrogate"),
    (lambda w, f: w.command("open missing.qmw"), quillmoor.Error, "File does not exist"),
    (lambda w, f: w.command(f"open {f}/garbage.qmw"), quillmoor.Error, "Failed to read in file"),
    (lambda w, f: w.command("run 2 weeks"), quillmoor.Error, "unit"),
    (lambda w, f: w.view("sky"), ValueError, "view name must be map, terrain or control, not 'sky'"),
    (lambda w, f: w.view(0), TypeError, "view name must be str, not int"),
    (lambda w, f: w.script(BROKEN_SCRIPT), quillmoor.Error, "Unknown syntax (parser convert)"),
    (lambda w, f: w.script(file=f / "broken.qs"), quillmoor.Error, "Failed to interpret file"),
    (lambda w, f: w.script(file=f / "missing.qs"), quillmoor.Error, "File does not exist"),
    (lambda w, f: w.script(file=f / "folder"), quillmoor.Error, "File is a directory"),
    (lambda w, f: w.script(""), ValueError, "The script is empty"),
    (lambda w, f: w.script(), TypeError, "one of them"),
    (lambda w, f: w.script(3), TypeError, "source must be str or bytes, not int"),
    (lambda w, f: w.script("x", file="y"), TypeError, "one of them"),
    (lambda w, f: w.checkpoint(f / "no" / "such" / "w.qmw"), quillmoor.Error, "Cannot write"),
    (lambda w, f: w.checkpoint(f / "folder"), quillmoor.Error, "Cannot write"),
    (lambda w, f: w.checkpoint(None), TypeError, "path must be a path (str, bytes or os.PathLike), not NoneType"),
    (lambda w, f: w.checkpoint(""), ValueError, "path is empty"),
    (lambda w, f: w.checkpoint("w\x00.qmw"), ValueError, "path holds a NUL byte"),
    (lambda w, f: quillmoor.World.open(f / "missing.qmw"), quillmoor.Error, "File does not exist"),
    (lambda w, f: quillmoor.World.open(f / "folder"), quillmoor.Error, "File is a directory"),
    (lambda w, f: quillmoor.World.open(f / "garbage.qmw"), quillmoor.Error, "Failed to read in file"),
    (lambda w, f: quillmoor.World.open(f / "broken.qs"), quillmoor.Error, "Failed to read in file"),
    (lambda w, f: quillmoor.World.open(42), TypeError, "path must be a path"),
    (lambda w, f: quillmoor.World.open(f / "missing.qmw", threads=-2), ValueError, "threads"),
    # A World made by __new__ alone has no world behind it.
    (lambda w, f: quillmoor.World.__new__(quillmoor.World).run("1 m"), TypeError, "This World was never made"),
    (lambda w, f: quillmoor.World.__new__(quillmoor.World).population, TypeError, "never made"),
    (lambda w, f: quillmoor.World.beings(7), TypeError, "a World's method needs a World, not int"),
]


@pytest.mark.parametrize("call, kind, words", CASES, ids=[c[2][:40] for c in CASES])
def test_a_bad_argument_raises_and_says_what_is_wrong(world, files, call, kind, words):
    before = (world.date, world.time, world.population)
    with pytest.raises(kind) as raised:
        call(world, files)
    assert words in str(raised.value)
    assert (world.date, world.time, world.population) == before


def test_an_error_keeps_the_world_s_clock_and_what_was_written_before_it(world):
    with pytest.raises(quillmoor.Error) as raised:
        world.command("open missing.qmw")
    # The console's line: the world's clock as `sim` shows it, then the message.
    clock = world.command("sim").splitlines()[-1].replace(" Simulation not running", "")
    assert str(raised.value) == clock + " File does not exist"
    assert raised.value.output == "Simulation stopped\n"
    assert isinstance(raised.value, Exception) and quillmoor.Error.output == ""


def test_a_broken_script_leaves_no_script_and_the_world_runs_on(world, tmp_path):
    with pytest.raises(quillmoor.Error) as raised:
        world.script(BROKEN_SCRIPT)
    assert raised.value.output == "No script is loaded; the apes keep their own behaviour\n"
    assert world.run("10 m") == "Running for 10 mins\n"


def test_a_second_init_leaves_the_world_as_it_was(world):
    world.__init__(seed=6)
    assert world.seed == 5 and world.population == 128
    assert repr(quillmoor.World.__new__(quillmoor.World)) == "<quillmoor.World, never made>"


def test_a_closed_world_refuses_every_call(tmp_path):
    world = quillmoor.World(seed=1, threads=1)
    with world as same:
        assert same is world
    assert repr(world) == "<quillmoor.World, closed>"
    for call in (lambda: world.run("1 m"), lambda: world.command("top"), world.beings, world.history,
                 lambda: world.view("map"), world.events, lambda: world.population,
                 lambda: world.checkpoint(tmp_path / "w.qmw")):
        with pytest.raises(quillmoor.Error, match="The world is closed"):
            call()
    world.close()  # twice is nothing
    world.stop()


def test_a_signal_handler_that_calls_the_world_it_interrupted_raises():
    world = quillmoor.World(seed=2, threads=1)
    seen = []

    def handler(number, frame):
        try:
            world.population
        except quillmoor.Error as error:
            seen.append(str(error))
        world.stop()

    running = threading.Event()
    running.set()

    def signals():
        # Until the run is over: one that comes before it began finds the world free.
        while running.is_set():
            time.sleep(0.1)
            os.kill(os.getpid(), signal.SIGUSR1)

    before = signal.signal(signal.SIGUSR1, handler)
    sender = threading.Thread(target=signals)
    try:
        sender.start()
        said = world.run("forever")
    finally:
        running.clear()
        sender.join()
        signal.signal(signal.SIGUSR1, before)
    assert seen and "in the middle of a call on this thread" in seen[0]
    assert said.endswith("Simulation stopped\n")
