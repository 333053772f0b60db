// The world: one record holding everything one simulation changes (the
// island and its weather, the beings and their container, the selection,
// the loaded script and its trace, the cycle's state and workers, the
// statistics and tallies, the history, the error log and the settings the
// commands change). sim_create makes one and sim_destroy frees it; every
// operation that reads or writes a world takes it as its first argument, so
// any number of worlds live side by side in one process, each on its own
// thread if need be. sim_cycle advances a world one minute.
#pragma once

#include <array>
#include <cstdint>

#include "entity/being.h"
#include "entity/population.h"
#include "land/land.h"
#include "script/parse.h"
#include "script/trace.h"
#include "toolkit/error.h"
#include "toolkit/math.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/watch.h"

struct compiled_script;
struct cycle_work;
struct pool;
struct Simulation;

constexpr int32_t MODE_IDLE = -2;
constexpr int32_t MODE_RUNNING = -1;
constexpr int32_t MODE_FILE = 0;
constexpr int32_t MODE_NEW = 1;
constexpr int32_t MODE_START = 3;

// The most memory the `memory` command reports a world may take.
constexpr uint32_t SIM_MEMORY_SIZE = 45437373;
constexpr uint32_t SIM_RECENT_DEATHS = 10;
constexpr uint32_t SIM_WATCH_TEXT_SIZE = 4096;
constexpr uint32_t SIM_THREADS_MAX = 64; // the most a cycle can be split into
constexpr uint32_t SIM_THREADS_HELPFUL = 16; // beyond this a cycle of a few hundred beings gets no faster

using sim_birth_report = void (*)(being *child, being *mother);
using sim_death_report = void (*)(being *local, Simulation *group);
// Called at the end of every cycle of the world it was set on (null: nothing).
using sim_cycle_hook = void (*)(Simulation *group);

struct sim_recent_deaths {
    std::array<location_pair, SIM_RECENT_DEATHS> location;
    uint16_t count; // 0-10
    uint16_t next; // 0-9
};

// Births and deaths of every cycle since the world was made (a new
// population or a loaded file adds none); a world file carries them on.
struct sim_tally {
    uint64_t births;
    uint64_t deaths;
};

// A world file writing itself whenever the clock reaches a whole multiple of the interval.
struct sim_autosave {
    uint64_t interval; // minutes; 0 is off
    uint32_t count;
    int32_t unit;
    char path[COMMAND_FILE_NAME_SIZE];
};

// Work a front end plugs into a world (the console's animation): cycle runs
// after every cycle of the world, after the history and the cycle hook, and
// finish once when the world goes. Data is the front end's own record; the
// world never looks into it and never writes it into a world file.
struct sim_attachment {
    void (*cycle)(Simulation *group, void *data);
    void (*finish)(Simulation *group, void *data);
    void *data;
};

// The loaded script's source, kept for world files, with the names and the
// trace its runs use.
struct sim_script_state {
    uint8_t *source; // from block_new; null when no script is loaded
    uint32_t source_length;
    script_name_table names;
    script_trace trace;
};

struct Simulation {
    land_record land; // the island, its weather and its clock
    std::array<being, BEING_MAX> beings;
    sim_recent_deaths recent_deaths;
    being *selected;
    sim_birth_report birth_report;
    sim_death_report death_report;
    uint32_t being_count;
    uint32_t being_max;
    uint32_t real_time; // the shell's clock in ticks, sixty a second
    uint32_t last_time;
    uint32_t window_being_cycles;
    uint32_t being_cycles;
    uint32_t window_cycles;
    uint32_t cycles;
    compiled_script *interpreter;
    int32_t initialising;
    int32_t pending_mode; // MODE_IDLE until sim_init, MODE_RUNNING once initialised
    int32_t population_end_reported;
    int32_t watch_text_enabled;
    int32_t watch_text_busy;
    char watch_text[SIM_WATCH_TEXT_SIZE];
    population_events events; // where memories' event lines go (`event`)
    void (*event_printer)(const char *line); // what events hands each line to
    // Re-entry marks between the removal of the dead and a console watch output.
    bool removal_busy;
    bool watch_output_busy;
    sim_tally tally;
    uint32_t world_serial; // grows at every sim_init: a new world is on its way
    // The start seed this world grew from (sim_init with MODE_START or
    // MODE_NEW), so its data can say how to make it again. A packed file's
    // world, or one from a world file of format 2 or older, has none.
    uint32_t seed;
    bool seed_known;
    sim_cycle_hook cycle_hook;
    error_log errors;
    pool *workers; // the threads the cycle (and the drawing of this world) runs on
    cycle_work *cycle; // the cycle's working state and profile (universe/cycle)
    history_state history;
    sim_script_state script;
    command_state commands;
    command_info_state info;
    command_progress progress; // told after every cycle of run and step (null: nothing)
    sim_autosave autosave;
    sim_attachment attachment; // none: all null
    std::array<watch_list, 2> watch_lists; // friends and enemies as the last watch text named them
};

// A new world, idle until sim_init (no island, no beings), on one thread,
// with an empty error log in storing mode; null when no memory could be had
// (reported on standard error).
Simulation *sim_create();
// Frees the world, its script, history and threads; null is ignored.
void sim_destroy(Simulation *group);

// Prepares the next cycle to initialise in mode: MODE_START and MODE_NEW a new
// island and population from seed (kept as the world's seed), MODE_FILE a
// loaded population (its seed not known). 0.
int32_t sim_init(Simulation *group, int32_t mode, uint32_t seed);
// One minute of the world; does nothing before sim_init. Its steps and their
// profile are those of universe/cycle.
void sim_cycle(Simulation *group);
// Threads the world's cycle runs on, the calling one included (1, the
// default: no other thread). The world after any cycle is the same for every
// count. 0, or -1 after a report (the count then stays 1).
int32_t sim_threads_set(Simulation *group, uint32_t threads);
uint32_t sim_threads(const Simulation *group);
// The count a program starts with on a machine of cores usable cores: all
// of them, up to the most that still make a cycle faster.
uint32_t sim_threads_default(uint32_t cores);
// Performs a pending initialisation at once, as the next cycle would before its
// minute, so commands after a reset or a load see the new world; otherwise nothing.
void sim_initialise_pending(Simulation *group);
void sim_set_real_time(Simulation *group, uint32_t ticks);
// The error log of the world (for reports made on its behalf).
error_log *sim_errors(Simulation *group);

// The death report sim_init installs: death_printout (entity/pregnancy.h).
void sim_death_printout(being *local, Simulation *group);
// The container operations a being's life needs, on group (births, lookups).
population_ops sim_population_ops(Simulation *group);
int32_t sim_pending_mode(const Simulation *group);
// Being-cycles and cycles of the last finished statistics window.
void sim_statistics(const Simulation *group, uint32_t *window_being_cycles, uint32_t *window_cycles);

// The removal of the dead: survivors squeezed down in slot order, deaths
// reported and remembered in recent_deaths. True when the selected being died.
bool sim_remove_dead(Simulation *group);
// The statistics step: being-cycles and cycles counted, the window closed
// once more than 60 ticks have passed.
void sim_statistics_update(Simulation *group);
// Makes the live being named name the selection (none when it is gone).
void sim_follow_selection(Simulation *group, const char *name);
// Event lines of group's memories go to printer from now on (null: none);
// with social_only, only those that name another being.
void sim_event_output_set(Simulation *group, void (*printer)(const char *line), bool social_only);

// Called at the end of every cycle of group (null: nothing); one at a time.
void sim_cycle_hook_set(Simulation *group, sim_cycle_hook hook);
// Plugs a front end's work into group in place of any before it, whose
// finish the caller has seen to; a zeroed attachment removes it.
void sim_attach(Simulation *group, sim_attachment attachment);
// A world restored whole (from a world file) runs on from the next cycle
// without an initialisation step.
void sim_resume(Simulation *group);
