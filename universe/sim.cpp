#include "universe/sim.h"

#include <cassert>
#include <cstring>

#include "entity/create.h"
#include "entity/pregnancy.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/error.h"
#include "toolkit/math.h"
#include "toolkit/pool.h"
#include "universe/cycle.h"
#include "universe/history.h"
#include "universe/loop.h"
#include "universe/sim_script.h"
#include "universe/sim_validate.h"

namespace {

constexpr const char *SIM_UNIT = "universe/sim";
constexpr uint32_t START_DATE = 30;
constexpr uint32_t WINDOW_TICKS = 60;

Simulation group_state;
int32_t pending_mode = MODE_IDLE;
void *memory_block = nullptr;
size_t memory_size = 0;
bool removal_busy = false;
bool watch_output_busy = false;
sim_tally tally{};
uint32_t world_serial = 0;
sim_cycle_hook cycle_hook = nullptr;

// What a being's life may ask of the container (entity/population.h).
being *sim_birth_slot(void *owner)
{
    Simulation *group = static_cast<Simulation *>(owner);
    if (group->being_count + 1 >= group->being_max || group->being_count + 1 > BEING_MAX)
        return nullptr; // at most 255 live at once
    return &group->beings[group->being_count];
}

void sim_birth_add(void *owner, being *child, being *mother)
{
    Simulation *group = static_cast<Simulation *>(owner);
    assert(child == &group->beings[group->being_count]);
    if (group->birth_report != nullptr)
        group->birth_report(child, mother);
    group->being_count++;
    tally.births++;
}

being *sim_find_by_codes(void *owner, uint16_t first_code, uint16_t family_code)
{
    return being_find_by_codes(static_cast<Simulation *>(owner), first_code, family_code);
}

// The new land of every mode; a file load keeps its beings and runs from minute 0 of day 0.
void sim_new_land(int32_t mode)
{
    land_clear(mode == MODE_FILE ? 0 : 1, START_DATE);
    land_generate();
    land_refine();
    land_tide();
}

void sim_initialise(Simulation *group, int32_t mode)
{
    sim_new_land(mode);
    // The population's pair is taken before the weather set-up advances the land seed.
    random_seed pair = *land_genetics();
    // After a file load too: clearing zeroed the weather, and the drift would
    // otherwise divide by a highest source of 0 on the very first cycle.
    weather_init();
    if (mode != MODE_FILE) {
        random_next3(pair);
        group->being_count = population_create(std::span<being>(group->beings.data(), BEING_MAX), pair,
                                               group->being_max / 2, group->being_max);
    }
    group->selected = group->being_count > 0 ? &group->beings[0] : nullptr;
    group->initialising = 0;
    // The end of a population is told once per world, so a new world may tell it again.
    group->population_end_reported = 0;
    pending_mode = MODE_RUNNING;
}

} // namespace

bool sim_remove_dead(Simulation *group)
{
    removal_busy = true;
    being *const selection = group->selected;
    bool selected_died = false;
    uint32_t survivors = 0;
    const uint32_t count = group->being_count;
    if (group->death_report != nullptr) {
        for (uint32_t i = 0; i < count; i++) {
            if (being_energy(&group->beings[i]) == 0)
                group->death_report(&group->beings[i], group);
        }
    }
    sim_recent_deaths &deaths = group->recent_deaths;
    for (uint32_t i = 0; i < count; i++) {
        being *local = &group->beings[i];
        if (being_energy(local) == 0) {
            deaths.location[deaths.next] = local->delta.location;
            deaths.next = static_cast<uint16_t>((deaths.next + 1) % SIM_RECENT_DEATHS);
            if (deaths.count < SIM_RECENT_DEATHS)
                deaths.count++;
            if (local == selection)
                selected_died = true;
            tally.deaths++;
            continue;
        }
        if (survivors != i)
            group->beings[survivors] = *local;
        survivors++;
    }
    group->being_count = survivors;
    if (selected_died)
        group->selected = survivors > 0 ? &group->beings[0] : nullptr;
    if (survivors == 0 && group->population_end_reported == 0) {
        error_report("No Apes remain start new run", SIM_UNIT, __LINE__);
        group->population_end_reported = 1;
    }
    removal_busy = false;
    return selected_died;
}

void sim_follow_selection(Simulation *group, const char *name)
{
    if (name[0] == 0)
        return;
    being *found = being_find_exact_name(group, name);
    if (found != group->selected)
        group->selected = found;
}

void sim_statistics_update(Simulation *group)
{
    group->being_cycles += group->being_count;
    group->cycles += 1;
    if (group->real_time - group->last_time > WINDOW_TICKS) {
        group->last_time = group->real_time;
        group->window_being_cycles = group->being_cycles;
        group->window_cycles = group->cycles;
        group->being_cycles = 0;
        group->cycles = 0;
    }
}

void *sim_init(int32_t mode, uint32_t seed, uint32_t draw_size)
{
    Simulation *group = &group_state;
    group->watch_text_busy = 1;
    group->initialising = 1;
    if (mode == MODE_NEW && group->interpreter != nullptr)
        sim_script_free(group);
    group->real_time = seed;
    group->last_time = seed;
    group->window_being_cycles = 0;
    group->being_cycles = 0;
    group->window_cycles = 0;
    group->cycles = 0;
    group->birth_report = birth_printout;
    group->death_report = sim_death_printout;
    if (mode == MODE_START) {
        if (memory_block == nullptr) {
            size_t size = SIM_MEMORY_SIZE;
            memory_block = block_new_shrinking(static_cast<size_t>(draw_size) + SIM_MEMORY_MARGIN, &size);
            if (memory_block == nullptr) {
                error_report("Memory not available", SIM_UNIT, __LINE__);
                return nullptr;
            }
            memory_size = size;
        }
        block_zero(memory_block, memory_size);
        block_zero(&group->recent_deaths, sizeof(group->recent_deaths));
        group->being_max = BEING_MAX;
        block_zero(group->beings.data(), sizeof(group->beings));
        group->being_count = 0;
        group->selected = nullptr;
    }
    random_seed pair = {static_cast<uint16_t>(seed >> 16), static_cast<uint16_t>(seed & 0xFFFF)};
    random_next3(pair);
    if (mode != MODE_FILE)
        land_seed(pair);
    group->recent_deaths.count = 0;
    group->recent_deaths.next = 0;
    error_clock_set(time_stamp_text);
    pending_mode = mode;
    world_serial++;
    return memory_block;
}

void sim_initialise_pending()
{
    if (pending_mode != MODE_IDLE && pending_mode != MODE_RUNNING)
        sim_initialise(&group_state, pending_mode);
}

void sim_cycle()
{
    Simulation *group = &group_state;
    if (pending_mode == MODE_IDLE)
        return;
    if (pending_mode != MODE_RUNNING)
        sim_initialise(group, pending_mode);
    cycle_run(group);
#ifdef QUILLMOOR_VALIDATE
    sim_validate_cycle(group);
#endif
    history_cycle(group);
    if (cycle_hook != nullptr)
        cycle_hook(group);
}

static_assert(SIM_THREADS_MAX == POOL_THREADS_MAX);

int32_t sim_threads_set(uint32_t threads)
{
    if (threads == pool_threads())
        return 0;
    return pool_start(threads);
}

uint32_t sim_threads()
{
    return pool_threads();
}

uint32_t sim_threads_default(uint32_t cores)
{
    if (cores == 0)
        return 1;
    return cores < SIM_THREADS_HELPFUL ? cores : SIM_THREADS_HELPFUL;
}

void sim_close()
{
    // The recording's last rows are made durable before the program ends.
    history_record_stop();
    if (group_state.interpreter != nullptr)
        sim_script_free(&group_state);
    block_free(&memory_block);
    memory_size = 0;
}

void sim_set_real_time(uint32_t ticks)
{
    group_state.real_time = ticks;
}

void sim_death_printout(being *local, Simulation *)
{
    death_printout(local);
}

population_ops sim_population_ops(Simulation *group)
{
    return population_ops{group, sim_birth_slot, sim_birth_add, sim_find_by_codes};
}

Simulation *sim_group()
{
    return &group_state;
}

char *sim_watch_text()
{
    return group_state.watch_text;
}

int32_t sim_watch_text_busy()
{
    return group_state.watch_text_busy;
}

int32_t sim_initialising()
{
    return group_state.initialising;
}

int32_t sim_pending_mode()
{
    return pending_mode;
}

uint32_t sim_memory_size()
{
    return static_cast<uint32_t>(memory_size);
}

void *sim_memory_block()
{
    return memory_block;
}

void sim_statistics(uint32_t *window_being_cycles, uint32_t *window_cycles)
{
    if (window_being_cycles != nullptr)
        *window_being_cycles = group_state.window_being_cycles;
    if (window_cycles != nullptr)
        *window_cycles = group_state.window_cycles;
}

bool sim_removal_in_progress()
{
    return removal_busy;
}

void sim_watch_output_mark(bool in_progress)
{
    watch_output_busy = in_progress;
}

bool sim_watch_output_in_progress()
{
    return watch_output_busy;
}

sim_tally *sim_tally_get()
{
    return &tally;
}

uint32_t sim_world_serial()
{
    return world_serial;
}

void sim_cycle_hook_set(sim_cycle_hook hook)
{
    cycle_hook = hook;
}

void sim_resume()
{
    group_state.initialising = 0;
    pending_mode = MODE_RUNNING;
}
