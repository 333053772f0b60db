"""Quillmoor worlds from Python: worlds as objects, beings and history as
numpy arrays, views as images."""

import os
from types import TracebackType
from typing import NamedTuple

import numpy
import numpy.typing
import pandas

__version__: str

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

class Error(Exception):
    """What a world reported, with its own lines; `output` holds what the call
    wrote before it failed."""

    output: str

class Event(NamedTuple):
    """A birth or a death: kind "birth" or "death", date in days, time the
    minute of the day; mother and father are "" for a death."""

    kind: str
    date: int
    time: int
    name: str
    mother: str
    father: str

def palette() -> numpy.typing.NDArray[numpy.uint8]:
    """The 256 colours of the views' indices, a (256, 3) array of red, green, blue."""

class World:
    """One simulation: an island and its apes."""

    def __init__(self, seed: int | None = None, threads: int | None = None) -> None:
        """A new world from seed (0-4294967295; from the clock when None) on
        threads threads (1-64; when None, the cores that still help, fewer while
        that runs faster)."""
    @staticmethod
    def open(path: _Path, threads: int | None = None) -> World:
        """A world read from a world file or a packed simulation file."""
    def run(self, time: str | None = None, *, minutes: int | None = None) -> str:
        """Runs for a console time text ("2 days", "90 m", "forever") or for minutes=N."""
    def command(self, text: str) -> str:
        """Runs one console command and returns its output."""
    def beings(self) -> dict[str, numpy.typing.NDArray[numpy.generic]]:
        """The living beings, one array per field, in slot order."""
    def beings_frame(self) -> pandas.DataFrame:
        """beings() as a pandas DataFrame."""
    def history(self) -> dict[str, numpy.typing.NDArray[numpy.generic]]:
        """The population's history, the columns of `record`."""
    def history_frame(self) -> pandas.DataFrame:
        """history() as a pandas DataFrame."""
    def view(self, name: str) -> numpy.typing.NDArray[numpy.uint8]:
        """The view "map", "terrain" or "control" as 512 x 512 palette indices."""
    def script(self, source: str | bytes | None = None, *, file: _Path | None = None) -> str:
        """Loads a Quillscript program from its text or from a file."""
    def checkpoint(self, path: _Path) -> None:
        """Writes the whole world to a world file."""
    def events(self) -> list[Event]:
        """Births and deaths since the last call, oldest first."""
    def stop(self) -> None:
        """Ends the run in progress (on another thread) after its cycle."""
    def close(self) -> None:
        """Frees the world; later calls raise Error."""
    def __enter__(self) -> World: ...
    def __exit__(
        self,
        kind: type[BaseException] | None,
        value: BaseException | None,
        trace: TracebackType | None,
    ) -> None: ...
    @property
    def date(self) -> int:
        """The day count of the world's clock."""
    @property
    def time(self) -> int:
        """The minute of the day (0-1439)."""
    @property
    def population(self) -> int:
        """The living beings."""
    @property
    def threads(self) -> int:
        """The threads the world's cycle runs on."""
    @property
    def seed(self) -> int | None:
        """The seed the world was made from; None for a world from a file."""
