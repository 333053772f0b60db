// The simulation container: the population, the selection, the pending
// initialisation mode, the cycle statistics and the one large memory block
// whose front is the drawing area. sim_cycle advances the world one minute.
#pragma once

#include <array>
#include <cstdint>

#include "entity/being.h"
#include "entity/population.h"
#include "toolkit/math.h"

struct compiled_script;
struct Simulation;

constexpr int32_t MODE_IDLE = -2;
constexpr int32_t MODE_RUNNING = -1;
constexpr int32_t MODE_FILE = 0;
constexpr int32_t MODE_NEW = 1;
constexpr int32_t MODE_START = 3;

constexpr uint32_t SIM_DRAW_SIZE = 0x1040000;
// Requested size of the memory block; also the maximum the `memory` command reports.
constexpr uint32_t SIM_MEMORY_SIZE = 45437373;
constexpr uint32_t SIM_MEMORY_MARGIN = 17320573;
constexpr uint32_t SIM_RECENT_DEATHS = 10;
constexpr uint32_t SIM_WATCH_TEXT_SIZE = 4096;
constexpr uint32_t SIM_THREADS_MAX = 64; // the most a cycle can be split into
constexpr uint32_t SIM_THREADS_HELPFUL = 16; // beyond this a cycle of a few hundred beings gets no faster

using sim_birth_report = void (*)(being *child, being *mother);
using sim_death_report = void (*)(being *local, Simulation *group);

struct sim_recent_deaths {
    std::array<location_pair, SIM_RECENT_DEATHS> location;
    uint16_t count; // 0-10
    uint16_t next; // 0-9
};

struct Simulation {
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
    int32_t population_end_reported;
    int32_t watch_text_enabled;
    int32_t watch_text_busy;
    char watch_text[SIM_WATCH_TEXT_SIZE];
};

// Prepares the next cycle to initialise in mode (MODE_START creates the memory
// block). Returns the block, or null when none could be had ("Memory not available").
void *sim_init(int32_t mode, uint32_t seed, uint32_t draw_size);
// One minute of the world; does nothing before sim_init. Its steps and their
// profile are those of universe/cycle.
void sim_cycle();
// Threads the cycle runs on, the calling one included (1, the default: no
// other thread). The world after any cycle is the same for every count.
// 0, or -1 after a report (the count then stays 1).
int32_t sim_threads_set(uint32_t threads);
uint32_t sim_threads();
// The count a program starts with on a machine of cores usable cores: all
// of them, up to the most that still make a cycle faster.
uint32_t sim_threads_default(uint32_t cores);
// Performs a pending initialisation at once, as the next cycle would before its
// minute, so commands after a reset or a load see the new world; otherwise nothing.
void sim_initialise_pending();
// Stops the history recording (syncing its file), frees the loaded script and the memory block.
void sim_close();
void sim_set_real_time(uint32_t ticks);

// The death report sim_init installs: death_printout (entity/pregnancy.h).
void sim_death_printout(being *local, Simulation *group);
// The container operations a being's life needs, on group (births, lookups).
population_ops sim_population_ops(Simulation *group);
// The one container of the process.
Simulation *sim_group();
char *sim_watch_text();
int32_t sim_watch_text_busy();
int32_t sim_initialising();
int32_t sim_pending_mode();
// Size of the memory block obtained at start-up (0 before).
uint32_t sim_memory_size();
// The memory block whose front is the drawing area (null before start-up and after sim_close).
void *sim_memory_block();
// Being-cycles and cycles of the last finished statistics window.
void sim_statistics(uint32_t *window_being_cycles, uint32_t *window_cycles);

// The removal of the dead: survivors squeezed down in slot order, deaths
// reported and remembered in recent_deaths. True when the selected being died.
bool sim_remove_dead(Simulation *group);
// The statistics step: being-cycles and cycles counted, the window closed
// once more than 60 ticks have passed.
void sim_statistics_update(Simulation *group);
// Makes the live being named name the selection (none when it is gone).
void sim_follow_selection(Simulation *group, const char *name);

// Re-entry marks between the removal of the dead and a console watch output.
bool sim_removal_in_progress();
void sim_watch_output_mark(bool in_progress);
bool sim_watch_output_in_progress();

// Births and deaths of every cycle since the program started (a new
// population or a loaded file adds none); a world file carries them on.
struct sim_tally {
    uint64_t births;
    uint64_t deaths;
};
sim_tally *sim_tally_get();
// Grows by one at every sim_init: a new world is on its way.
uint32_t sim_world_serial();
// Called at the end of every cycle (null: nothing); one at a time.
using sim_cycle_hook = void (*)(Simulation *group);
void sim_cycle_hook_set(sim_cycle_hook hook);
// A world restored whole (from a world file) runs on from the next cycle
// without an initialisation step.
void sim_resume();
