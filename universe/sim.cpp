#include "universe/sim.h"

#include <cassert>
#include <cstring>
#include <new>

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
    group->tally.births++;
}

being *sim_find_by_codes(void *owner, uint16_t first_code, uint16_t family_code)
{
    return being_find_by_codes(static_cast<Simulation *>(owner), first_code, family_code);
}

// Reports carry the world's own clock.
void sim_clock_text(const void *context, char *text, size_t size)
{
    time_stamp_text(&static_cast<const Simulation *>(context)->land, text, size);
}

// The new land of every mode; a file load keeps its beings and runs from minute 0 of day 0.
void sim_new_land(land_record *land, int32_t mode)
{
    land_clear(land, mode == MODE_FILE ? 0 : 1, START_DATE);
    land_generate(land);
    land_refine(land);
    land_tide(land);
}

void sim_initialise(Simulation *group, int32_t mode)
{
    land_record *land = &group->land;
    sim_new_land(land, mode);
    // The population's pair is taken before the weather set-up advances the land seed.
    random_seed pair = land->genetics;
    // After a file load too: clearing zeroed the weather, and the drift would
    // otherwise divide by a highest source of 0 on the very first cycle.
    weather_init(land);
    if (mode != MODE_FILE) {
        random_next3(pair);
        group->being_count = population_create(&group->errors, land, std::span<being>(group->beings.data(), BEING_MAX),
                                               pair, group->being_max / 2, group->being_max);
    }
    group->selected = group->being_count > 0 ? &group->beings[0] : nullptr;
    group->initialising = 0;
    // The end of a population is told once per world, so a new world may tell it again.
    group->population_end_reported = 0;
    group->pending_mode = MODE_RUNNING;
}

} // namespace

bool sim_remove_dead(Simulation *group)
{
    group->removal_busy = true;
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
            group->tally.deaths++;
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
        error_report(&group->errors, "No Apes remain start new run", SIM_UNIT, __LINE__);
        group->population_end_reported = 1;
    }
    group->removal_busy = false;
    return selected_died;
}

namespace {

void sim_event_print(void *context, const char *line)
{
    static_cast<Simulation *>(context)->event_printer(line);
}

} // namespace

void sim_event_output_set(Simulation *group, void (*printer)(const char *line), bool social_only)
{
    group->event_printer = printer;
    group->events = {printer != nullptr ? sim_event_print : nullptr, group, social_only};
}

void sim_follow_selection(Simulation *group, const char *name)
{
    // An empty name leaves the selection as it is, whereas a name with no live match sets it to
    // null.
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
    // The window closes when more than 60 ticks have passed: opened at 100, it stays open at 160
    // and closes at 161. The unsigned difference stays right when the tick counter wraps past
    // zero.
    if (group->real_time - group->last_time > WINDOW_TICKS) {
        group->last_time = group->real_time;
        group->window_being_cycles = group->being_cycles;
        group->window_cycles = group->cycles;
        group->being_cycles = 0;
        group->cycles = 0;
    }
}

Simulation *sim_create()
{
    Simulation *group = new (std::nothrow) Simulation{};
    cycle_work *cycle = cycle_work_create();
    pool *workers = pool_create();
    if (group == nullptr || cycle == nullptr || workers == nullptr) {
        delete group;
        cycle_work_destroy(cycle);
        pool_destroy(workers);
        error_report(nullptr, "Memory not available", SIM_UNIT, __LINE__);
        return nullptr;
    }
    group->cycle = cycle;
    group->workers = workers;
    group->being_max = BEING_MAX;
    group->pending_mode = MODE_IDLE;
    error_clock_set(&group->errors, sim_clock_text, group);
    history_reset(&group->history);
    script_names_reset(&group->script.names);
    command_settings_reset(group);
    return group;
}

void sim_destroy(Simulation *group)
{
    if (group == nullptr)
        return;
    // A front end's work ends while the world it reads is whole.
    const sim_attachment attached = group->attachment;
    group->attachment = sim_attachment{};
    if (attached.finish != nullptr)
        attached.finish(group, attached.data);
    // The recording's last rows are made durable before the world goes.
    history_record_stop(group);
    sim_script_free(group);
    script_trace_reset(&group->script.trace);
    history_release(&group->history);
    pool_destroy(group->workers);
    cycle_work_destroy(group->cycle);
    delete group;
}

int32_t sim_init(Simulation *group, int32_t mode, uint32_t seed)
{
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
        group->recent_deaths = sim_recent_deaths{};
        group->being_max = BEING_MAX;
        block_zero(group->beings.data(), sizeof(group->beings));
        group->being_count = 0;
        group->selected = nullptr;
    }
    random_seed pair = {static_cast<uint16_t>(seed >> 16), static_cast<uint16_t>(seed & 0xFFFF)};
    random_next3(pair);
    if (mode != MODE_FILE)
        land_seed(&group->land, pair);
    group->seed = mode != MODE_FILE ? seed : 0;
    group->seed_known = mode != MODE_FILE;
    group->recent_deaths.count = 0;
    group->recent_deaths.next = 0;
    group->pending_mode = mode;
    group->world_serial++;
    return 0;
}

void sim_initialise_pending(Simulation *group)
{
    if (group->pending_mode != MODE_IDLE && group->pending_mode != MODE_RUNNING)
        sim_initialise(group, group->pending_mode);
}

void sim_cycle(Simulation *group)
{
    if (group->pending_mode == MODE_IDLE)
        return;
    if (group->pending_mode != MODE_RUNNING)
        sim_initialise(group, group->pending_mode);
    cycle_run(group);
#ifdef QUILLMOOR_VALIDATE
    sim_validate_cycle(group);
#endif
    history_cycle(group);
    if (group->cycle_hook != nullptr)
        group->cycle_hook(group);
    const sim_attachment &attached = group->attachment;
    if (attached.cycle != nullptr)
        attached.cycle(group, attached.data);
}

// The header repeats the pool's limit instead of including it; this stops the build if the two
// drift apart.
static_assert(SIM_THREADS_MAX == POOL_THREADS_MAX);

int32_t sim_threads_set(Simulation *group, uint32_t threads)
{
    if (threads == pool_threads(group->workers))
        return 0;
    return pool_start(group->workers, &group->errors, threads);
}

uint32_t sim_threads(const Simulation *group)
{
    return pool_threads(group->workers);
}

uint32_t sim_threads_default(uint32_t cores)
{
    // Zero cores still gives one thread; 8 cores give 8 and 32 give 16.
    if (cores == 0)
        return 1;
    return cores < SIM_THREADS_HELPFUL ? cores : SIM_THREADS_HELPFUL;
}

void sim_set_real_time(Simulation *group, uint32_t ticks)
{
    group->real_time = ticks;
}

error_log *sim_errors(Simulation *group)
{
    return &group->errors;
}

void sim_death_printout(being *local, Simulation *)
{
    death_printout(local);
}

population_ops sim_population_ops(Simulation *group)
{
    // The group travels as the untyped owner that the three callbacks cast back to Simulation.
    return population_ops{group, sim_birth_slot, sim_birth_add, sim_find_by_codes};
}

int32_t sim_pending_mode(const Simulation *group)
{
    return group->pending_mode;
}

void sim_statistics(const Simulation *group, uint32_t *window_being_cycles, uint32_t *window_cycles)
{
    if (window_being_cycles != nullptr)
        *window_being_cycles = group->window_being_cycles;
    if (window_cycles != nullptr)
        *window_cycles = group->window_cycles;
}

void sim_cycle_hook_set(Simulation *group, sim_cycle_hook hook)
{
    group->cycle_hook = hook;
}

void sim_attach(Simulation *group, sim_attachment attachment)
{
    group->attachment = attachment;
}

void sim_resume(Simulation *group)
{
    group->initialising = 0;
    group->pending_mode = MODE_RUNNING;
}
