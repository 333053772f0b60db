// The quillmoor module: worlds as objects, beings and history as numpy
// arrays, the views as images. Every call reaches the world through
// python/world.h, with the GIL let go while the world works.
#include <pybind11/pybind11.h>

#include <ctime>

#include "python/actions.h"
#include "python/arguments.h"
#include "python/beings.h"
#include "python/history.h"
#include "python/table.h"
#include "python/views.h"
#include "python/world.h"
#include "toolkit/pool.h"
#include "universe/sim.h"

#ifndef QUILLMOOR_VERSION_TEXT
#define QUILLMOOR_VERSION_TEXT "0"
#endif

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

constexpr const char *MODULE_DOC = R"(Quillmoor worlds from Python.

A World is one simulation: an island of 512 x 512 tiles and its apes. Run it
with the console's time texts, ask it any console command, and read its
beings and history as numpy arrays and its views as images:

    import quillmoor
    world = quillmoor.World(seed=42)
    world.run("2 days")
    print(world.command("top"))
    beings = world.beings()            # dict of numpy arrays, one per field
    rows = world.history()             # the columns of `record`
    rgb = quillmoor.palette()[world.view("map")]

The same seed and the same calls give the same world byte for byte, on any
thread count and with any number of worlds at once. A world lets go of the
GIL while it works, so worlds on several Python threads run in parallel.)";

constexpr const char *WORLD_DOC = R"(World(seed=None, threads=None)

A new world from seed (0-4294967295; from the clock when None) after its
first minute, as the console program makes one: its island and 128 beings.
threads is what the console's --threads takes (1-64; when None, the cores
this process may use, up to the 16 that still help, and fewer while that
runs faster, as with several worlds at once); every count gives the same
world. World.open(path) reads one from a file instead.

One call at a time reaches a world: a call from another thread waits for the
one in progress (stop() does not; Ctrl-C ends the wait on the main thread). A world that is done with can be closed
(close(), or a with block) to free its memory at once.)";

constexpr const char *OPEN_DOC = R"(open(path, threads=None) -> World

A world read from a world file (written by checkpoint) or a packed simulation
file; a world file goes on exactly where it stopped. Raises quillmoor.Error
with the console's message for a file that is missing or refused.)";

constexpr const char *RUN_DOC = R"(run(time=None, *, minutes=None) -> str

Runs the world for a console time text ("2 days", "6 hours", "90 m",
"1 M" for a month, "forever") or for minutes=N; one cycle is one minute.
Returns what the console's run prints: the run's line, the births and
deaths, and any watch output. The GIL is let go while the world runs.
Ctrl-C (KeyboardInterrupt) on the main thread, or stop() from another
thread, ends the run after the cycle in progress; the world is then whole
and can run on. Raises ValueError for a time the console refuses, and
quillmoor.Error when the world reported an error during the run (the
population died out, a script failed), its output kept on the error.)";

constexpr const char *COMMAND_DOC = R"(command(text) -> str

Runs one console command ("top", "stats", "watch NAME", "save w.json",
"record h.csv", ...; `help` lists them) and returns its output as the
console prints it. Raises quillmoor.Error with the console's message when the
command reported one. The commands debug and file print on standard output,
as in the console.)";

constexpr const char *BEINGS_DOC = R"(beings() -> dict[str, numpy.ndarray]

The living beings, one entry per field and one element per being in slot
order (the order of the console's `list`):
  name, sex ("female" or "male"), mother, father (from the being's social
      graph; "" once forgotten or never known): str
  slot, age (days): uint32
  generation (the highest of the being's two), generation_min: uint16
  x, y: float64, in tiles (0-512, a tile being 64 location units)
  facing (0-255, 0 along +x, 64 along +y), speed (0-39), honor: uint8
  energy, height, mass: uint16, as the being record holds them
      (`stats` shows energy as ERG and height x 2000 / 65535 as HEI)
  drive_hunger, drive_social, drive_fatigue, drive_sex: uint8
  awake, pregnant: bool)";

constexpr const char *BEINGS_FRAME_DOC = R"(beings_frame() -> pandas.DataFrame

The columns of beings() as a pandas DataFrame; ImportError without pandas.)";

constexpr const char *HISTORY_DOC = R"(history() -> dict[str, numpy.ndarray]

The population's history: one row every logging interval (an hour at
start; the console's `interval`), the columns of the CSV that `record`
writes, in its order: date (days), time (minute of the day, 0-1439),
population, adults, juveniles, females, males, births, deaths (since the
row before), pregnancies, energy_min, generation_max as uint32, and
energy_mean, hunger_mean, social_mean, fatigue_mean, sex_mean and
awake_percent as float64, the numbers the CSV prints.)";

constexpr const char *HISTORY_FRAME_DOC = R"(history_frame() -> pandas.DataFrame

The columns of history() as a pandas DataFrame; ImportError without pandas.)";

constexpr const char *VIEW_DOC = R"(view(name) -> numpy.ndarray

The view "map", "terrain" or "control" as the desktop draws it and
`snapshot` writes it: a 512 x 512 uint8 array of palette indices, rows top
first. palette()[world.view("map")] is an RGB image for matplotlib.)";

constexpr const char *SCRIPT_DOC = R"(script(source=None, *, file=None) -> str

Loads a Quillscript program, from its text (str or bytes) or from a file,
one of them: from the next cycle on it runs for every awake being in place
of the being's own behaviour. Returns the console's notes. Raises
quillmoor.Error with the parser's message for a program that does not
parse (no script is then loaded) and for a file that cannot be read.)";

constexpr const char *CHECKPOINT_DOC = R"(checkpoint(path) -> None

Writes the whole world to a world file, which World.open and the console's
`open` resume exactly where it was. Written whole or not at all.)";

constexpr const char *EVENTS_DOC = R"(events() -> list[Event]

The births and deaths of this world since the last call of events() (or
since it was made), oldest first, each an Event (kind, date, time, name,
mother, father): kind "birth" or "death", date in days and time the minute
of the day when it happened; mother and father are "" for a death. Past a
million events between two calls the oldest are dropped.)";

constexpr const char *STOP_DOC = R"(stop() -> None

Asks the run in progress on another thread to end after its cycle (as the
console's `stop`); returns at once. Nothing happens when no run goes on.)";

constexpr const char *CLOSE_DOC = R"(close() -> None

Ends any recording (`record`) and frees the world, waiting for a call in
progress; any later call raises quillmoor.Error. A with block closes it too.)";

constexpr const char *ERROR_DOC = R"(What a world reported: a missing or refused file, a command that failed, a
script that does not parse. The message is the world's own lines, each with
its clock as the console prints it; `output` holds what the call wrote before
it failed.)";

constexpr const char *EVENT_DOC = R"(Event(kind, date, time, name, mother, father): a birth or a death.

kind is "birth" or "death"; date is in days and time the minute of the day;
mother and father name the parents of a birth ("" for a death).)";

// The world record of self: TypeError for anything but a World, and for a
// World whose __init__ never ran (World.__new__ alone makes one), whose
// record pybind11 would hand over unmade.
python_world *world_of(py::handle self)
{
    if (!py::isinstance<python_world>(self))
        throw py::type_error("a World's method needs a World, not " +
                             std::string(py::str(py::type::handle_of(self).attr("__name__"))));
    auto *made = reinterpret_cast<py::detail::instance *>(self.ptr());
    py::detail::value_and_holder record = made->get_value_and_holder(py::detail::get_type_info(typeid(python_world)));
    if (!record.holder_constructed())
        throw py::type_error("This World was never made: make one with World(...) or World.open(...)");
    return record.value_ptr<python_world>();
}

uint32_t threads_from(py::handle threads)
{
    if (threads.is_none())
        return PYTHON_THREADS_CHOSEN;
    return static_cast<uint32_t>(python_whole(threads, "threads", 1, SIM_THREADS_MAX));
}

void bind_types(py::module_ &m)
{
    PyObject *error = PyErr_NewExceptionWithDoc("quillmoor.Error", ERROR_DOC, PyExc_Exception, nullptr);
    if (error == nullptr)
        throw py::error_already_set();
    py::object error_type = py::reinterpret_steal<py::object>(error);
    error_type.attr("output") = "";
    m.attr("Error") = error_type;

    py::object event =
        py::module_::import("collections")
            .attr("namedtuple")("Event", py::make_tuple("kind", "date", "time", "name", "mother", "father"),
                                "module"_a = "quillmoor");
    event.attr("__doc__") = EVENT_DOC;
    m.attr("Event") = event;
}

void bind_world(py::module_ &m)
{
    py::class_<python_world> world(m, "World", py::is_final(), WORLD_DOC);
    // pybind11 ignores a second __init__ of the same World.
    world.def(py::init([](py::object seed, py::object threads) {
                  const uint32_t chosen = seed.is_none()
                                              ? static_cast<uint32_t>(std::time(nullptr))
                                              : static_cast<uint32_t>(python_whole(seed, "seed", 0, UINT32_MAX));
                  return python_world_new(chosen, threads_from(threads));
              }),
              "seed"_a = py::none(), "threads"_a = py::none());
    world.def_static(
        "open",
        [](py::object path, py::object threads) {
            return python_world_open(python_path(path, "path"), threads_from(threads));
        },
        "path"_a, "threads"_a = py::none(), OPEN_DOC);
    world.def(
        "run",
        [](py::handle self, py::object time, py::object minutes) {
            return python_str(python_world_run(world_of(self), python_run_time(time, minutes)));
        },
        "time"_a = py::none(), py::kw_only(), "minutes"_a = py::none(), RUN_DOC);
    world.def(
        "command",
        [](py::handle self, py::object text) {
            return python_str(python_world_command(world_of(self), python_text(text, "command")));
        },
        "text"_a, COMMAND_DOC);
    world.def(
        "beings", [](py::handle self) { return python_beings(world_of(self)); }, BEINGS_DOC);
    world.def(
        "beings_frame", [](py::handle self) { return python_table_frame(python_beings(world_of(self))); },
        BEINGS_FRAME_DOC);
    world.def(
        "history", [](py::handle self) { return python_history(world_of(self)); }, HISTORY_DOC);
    world.def(
        "history_frame", [](py::handle self) { return python_table_frame(python_history(world_of(self))); },
        HISTORY_FRAME_DOC);
    world.def(
        "view", [](py::handle self, py::object name) { return python_view(world_of(self), name); }, "name"_a, VIEW_DOC);
    world.def(
        "script",
        [](py::handle self, py::object source, py::object file) {
            if (source.is_none() == file.is_none())
                throw py::type_error("script takes a program's text or file=, one of them");
            if (!file.is_none())
                return python_str(python_world_script_file(world_of(self), python_path(file, "file")));
            return python_str(python_world_script_text(world_of(self), python_text(source, "source", true)));
        },
        "source"_a = py::none(), py::kw_only(), "file"_a = py::none(), SCRIPT_DOC);
    world.def(
        "checkpoint",
        [](py::handle self, py::object path) { python_world_checkpoint(world_of(self), python_path(path, "path")); },
        "path"_a, CHECKPOINT_DOC);
    world.def(
        "events", [](py::handle self) { return python_world_events(world_of(self)); }, EVENTS_DOC);
    world.def(
        "stop", [](py::handle self) { world_of(self)->stop_asked.store(true); }, STOP_DOC);
    world.def(
        "close", [](py::handle self) { python_world_close(world_of(self)); }, CLOSE_DOC);
    world.def(
        "__enter__",
        [](py::handle self) {
            world_of(self);
            return py::reinterpret_borrow<py::object>(self);
        },
        "The world itself, for a with block, which closes it at the end.");
    world.def(
        "__exit__", [](py::handle self, py::args) { python_world_close(world_of(self)); },
        "Closes the world at the end of a with block.");
    world.def_property_readonly(
        "date", [](py::handle self) { return python_world_status(world_of(self)).date; },
        "The day count of the world's clock: a new world begins on day 30 at 05:00.");
    world.def_property_readonly(
        "time", [](py::handle self) { return python_world_status(world_of(self)).time; },
        "The minute of the day of the world's clock, 0-1439 (05:01 is 301).");
    world.def_property_readonly(
        "population", [](py::handle self) { return python_world_status(world_of(self)).population; },
        "The beings alive now, as many as beings() has rows (at most 255).");
    world.def_property_readonly(
        "threads", [](py::handle self) { return python_world_status(world_of(self)).threads; },
        "The threads the world's cycle runs on; every count gives the same world.");
    world.def_property_readonly(
        "seed",
        [](py::handle self) -> py::object {
            if (!python_world_status(world_of(self)).same_island)
                return py::none();
            return py::int_(world_of(self)->seed);
        },
        "The seed the world was made from; None for a world opened from a file or replaced by the console's reset.");
    world.def("__repr__", [](py::handle self) {
        // A repr never raises: tracebacks and debuggers show one of every object.
        python_world *made = nullptr;
        try {
            made = world_of(self);
        } catch (py::type_error &) {
            return std::string("<quillmoor.World, never made>");
        }
        if (made->closed.load())
            return std::string("<quillmoor.World, closed>");
        python_status s{};
        try {
            s = python_world_status(made);
        } catch (py::error_already_set &) {
            return std::string("<quillmoor.World, in a call on this thread>"); // a signal handler's look
        }
        char text[160];
        std::snprintf(text, sizeof text, "<quillmoor.World day %u %02u:%02u, %u beings>", s.date, s.time / 60,
                      s.time % 60, s.population);
        return std::string(text);
    });
}

} // namespace

PYBIND11_MODULE(quillmoor, m)
{
    py::options options;
    options.disable_function_signatures();
    m.doc() = MODULE_DOC;
    m.attr("__version__") = QUILLMOOR_VERSION_TEXT;
    bind_types(m);
    bind_world(m);
    m.def("palette", python_palette, R"(palette() -> numpy.ndarray

The 256 colours every view's indices refer to, as a (256, 3) uint8 array of
red, green and blue.)");
}
