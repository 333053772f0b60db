// One call from Python into a world: where the world's output, its births
// and deaths go while the call runs, and whether Ctrl-C or stop() ended it.
// The core's output functions carry no context of their own, so the call in
// progress is kept per thread: a world runs on the thread that called it,
// and its output, births and deaths are all told on that thread.
#pragma once

#include <Python.h>

#include <chrono>
#include <cstdint>
#include <string>

struct being;
struct python_world;
struct Simulation;

struct python_call {
    python_world *world;
    std::string output; // each text the world writes, with a line break after it
    bool main_thread; // only the main thread sees Ctrl-C
    bool interrupted; // a signal handler raised: the error below is to be raised again
    PyObject *error_type; // owned references, kept while the GIL is let go
    PyObject *error_value;
    PyObject *error_trace;
    std::chrono::steady_clock::time_point signals_checked;
};

// The call becomes this thread's current one for the life of the scope; calls do not nest.
struct python_call_scope {
    explicit python_call_scope(python_call *call);
    ~python_call_scope();
    python_call_scope(const python_call_scope &) = delete;
    python_call_scope &operator=(const python_call_scope &) = delete;
};

// This thread's call in progress, or null.
python_call *python_call_current();

// Installs the hooks below in group: they tell the current call. Every new
// world (sim_init) puts the console's printouts back, so this comes before
// every call.
void python_call_hooks(Simulation *group);

// A command_output: the text and a line break, to the current call's output.
void python_call_output(const char *text);
// The birth and death reports: the console's line to the output, and an event for the world.
void python_call_birth(being *child, being *mother);
void python_call_death(being *local, Simulation *group);
// Between cycles of run and step: stops the loop after stop() or, on the main
// thread, after a signal handler raised (checked at most every 20 ms, with the GIL taken).
void python_call_progress(Simulation *group, uint64_t done, uint64_t total);
// On the main thread, with the GIL let go: runs the signal handlers, and true
// (the error kept in call) when one raised. Always false on another thread.
bool python_call_signalled(python_call *call);
