"""What the Python tests share: the console program to compare with, run in a
folder of each test's own, and the module built beside it."""
import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def pytest_configure(config):
    config.addinivalue_line("markers", "long: runs a world for days; left out under the sanitizers")


def console_program():
    path = os.environ.get("QUILLMOOR_CONSOLE")
    return pathlib.Path(path) if path else SOURCE / "build" / "quillmoor-console"


@pytest.fixture
def console(tmp_path):
    """Runs the console program in tmp_path with -e for each command; its standard output."""
    program = console_program()
    if not program.exists():
        pytest.fail(f"no console program at {program}: build first, or set QUILLMOOR_CONSOLE")

    def run(*commands, seed=None, threads=1, status=0):
        line = [str(program), "--threads", str(threads)]
        if seed is not None:
            line += ["--seed", str(seed)]
        for command in commands:
            line += ["-e", command]
        done = subprocess.run(line, cwd=tmp_path, capture_output=True, timeout=300)
        assert done.returncode == status, done.stdout.decode() + done.stderr.decode()
        return done.stdout.decode()

    return run


@pytest.fixture
def inside(tmp_path, monkeypatch):
    """The test's own folder as the working folder, where the console writes too."""
    monkeypatch.chdir(tmp_path)
    return tmp_path
