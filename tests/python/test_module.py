"""The module as a reader meets it: its stub and its help say what it has, a
script from text is the script from a file, and looking never changes a world."""
import ast

import numpy as np

import quillmoor
from conftest import SOURCE

STUB = SOURCE / "python" / "quillmoor.pyi"


def stub_names():
    tree = ast.parse(STUB.read_text())
    module = {node.name for node in tree.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    module |= {target.id for node in tree.body if isinstance(node, ast.AnnAssign) for target in [node.target]}
    world = next(node for node in tree.body if isinstance(node, ast.ClassDef) and node.name == "World")
    methods = {node.name for node in world.body if isinstance(node, ast.FunctionDef)}
    return module, methods


def test_the_stub_names_what_the_module_has_and_help_explains_each_call():
    module, methods = stub_names()
    public = {name for name in dir(quillmoor) if not name.startswith("_")} | {"__version__"}
    assert module - {"_Path"} == public
    world_public = {name for name in dir(quillmoor.World) if not name.startswith("_")}
    assert methods - {"__init__", "__enter__", "__exit__"} == world_public
    for name in world_public:
        doc = getattr(quillmoor.World, name).__doc__
        assert doc and len(doc) > 30, name
    for call in ("run", "command", "beings", "history", "view", "script", "checkpoint", "events", "open"):
        assert getattr(quillmoor.World, call).__doc__.startswith(call + "("), call
    assert "World(seed=None, threads=None)" in quillmoor.World.__doc__
    assert quillmoor.__version__.count(".") == 2


def test_a_script_from_its_text_is_the_script_from_its_file(tmp_path):
    source = "function(being){ speed = 12; facing = facing + 1; honor = random % 40; }"
    (tmp_path / "walk.qs").write_text(source)
    from_text = quillmoor.World(seed=8, threads=2)
    from_file = quillmoor.World(seed=8, threads=2)
    plain = quillmoor.World(seed=8, threads=2)
    from_text.run("3 hours")
    from_file.run("3 hours")
    plain.run("3 hours")
    assert from_text.script(source) == ""
    assert from_file.script(file=tmp_path / "walk.qs").endswith(f"Quillscript file {tmp_path}/walk.qs open\n\n")
    for world in (from_text, from_file, plain):
        world.run("3 hours")
    scripted = from_text.beings()
    assert from_text.beings()["honor"].tolist() == from_file.beings()["honor"].tolist()
    from_text.checkpoint(tmp_path / "text.qmw")
    from_file.checkpoint(tmp_path / "file.qmw")
    assert (tmp_path / "text.qmw").read_bytes() == (tmp_path / "file.qmw").read_bytes()
    # The script took over: awake beings walk at its speed, which they never do alone.
    awake = scripted["awake"]
    assert awake.any() and (scripted["speed"][awake] == 12).all()
    assert not np.array_equal(plain.beings()["honor"], scripted["honor"])


def test_looking_at_a_world_leaves_its_future_alone(tmp_path):
    looked = quillmoor.World(seed=13, threads=2)
    left = quillmoor.World(seed=13, threads=2)
    for _ in range(3):
        looked.run("40 m")
        left.run("40 m")
        for name in ("map", "terrain", "control"):
            looked.view(name)
        looked.beings()
        looked.history()
        looked.events()
    looked.checkpoint(tmp_path / "looked.qmw")
    left.checkpoint(tmp_path / "left.qmw")
    assert (tmp_path / "looked.qmw").read_bytes() == (tmp_path / "left.qmw").read_bytes()


def test_a_world_reads_its_clock_seed_and_palette():
    world = quillmoor.World(seed=77, threads=3)
    assert (world.seed, world.threads, world.date, world.time, world.population) == (77, 3, 30, 301, 128)
    assert repr(world) == "<quillmoor.World day 30 05:01, 128 beings>"
    world.command("reset")
    assert world.seed is None  # another island now
    colours = quillmoor.palette()
    assert colours.shape == (256, 3) and colours.dtype == np.uint8
    assert colours[0].tolist() == [0, 0, 0] and colours[252].tolist() == [255, 255, 255]
    event = quillmoor.Event("death", 31, 60, "Ada Gill-Carroll", "", "")
    assert event.kind == "death" and event._fields[3] == "name"
