// What a world does when Python asks: a console command, a run, a script, a
// world file, its events and its clock. Each takes the world record and
// raises on failure (quillmoor.Error with the world's own lines); the texts
// returned are what the console would print for the same command.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

struct python_world;

// One console command line (no line break in it): its output.
std::string python_world_command(python_world *world, const std::string &line);
// run with a length python_run_time made: its output.
std::string python_world_run(python_world *world, const std::string &length);
// Loads a Quillscript program from its text: the notes the console's script writes.
std::string python_world_script_text(python_world *world, const std::string &source);
// The console's `script FILE`: its output.
std::string python_world_script_file(python_world *world, const std::string &path);
// Writes the world file.
void python_world_checkpoint(python_world *world, const std::string &path);
// Births and deaths since the last call, as quillmoor.Event tuples, oldest first.
pybind11::list python_world_events(python_world *world);

struct python_status {
    uint32_t date; // days
    uint32_t time; // minute of the day
    uint32_t population;
    uint32_t threads;
    bool same_island; // the island the world was made with
};
python_status python_world_status(python_world *world);
