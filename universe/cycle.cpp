#include "universe/cycle.h"

#include <chrono>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "entity/being.h"
#include "entity/brain.h"
#include "entity/brain_lane.h"
#include "entity/braincode.h"
#include "entity/drives.h"
#include "entity/episodic.h"
#include "entity/immune.h"
#include "entity/population.h"
#include "entity/social.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/pool.h"
#include "universe/cycle_adapt.h"
#include "universe/cycle_universal.h"
#include "universe/kept_reports.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

constexpr uint32_t CYCLE_NAME_SIZE = 4096;
// A part a thread and the parts of a step that fills.
constexpr uint32_t REGION_PARTS_MAX = POOL_THREADS_MAX + WEATHER_CHUNKS_MAX;

// What the steps of one cycle share. Parallel steps write only the slot of
// their own part in the per-part arrays.
struct cycle_state {
    Simulation *group;
    population_ops ops;
    bool scripted; // a script was loaded when the cycle began
    std::array<int32_t, POOL_THREADS_MAX> honor_decay;
    uint32_t weather_chunks;
    std::array<weather_rows_sum, WEATHER_CHUNKS_MAX> pressure; // by chunk
    std::vector<uint16_t> reach_slots; // by being: whom it may see, for the universal cycle
    std::vector<uint16_t> reach_sizes;
    sight_reach reach;
    char selected_name[CYCLE_NAME_SIZE]; // the selection before the removal of the dead
    bool selected_died;
    uint32_t alive_at_start; // births come after them, in the universal cycle
    // While a region keeps its event lines, part p's go to part_events[p]
    // (the region's list for its step and part); otherwise to the world's.
    bool capturing;
    std::array<population_events, REGION_PARTS_MAX> part_events;
    // While a region runs on several threads, part p reports to part_logs[p],
    // which keeps its reports for the world's log (universe/kept_reports).
    bool keeping;
    error_log *part_logs; // REGION_PARTS_MAX of them
    uint32_t threads; // the threads this cycle splits its work over
    universal_plan *plan; // the universal cycle's schedule
    uint32_t universal_side_by_side;
    uint32_t universal_depth;
};

namespace {

population cycle_view(cycle_state &state, uint32_t part)
{
    Simulation *group = state.group;
    const population_events *events = nullptr;
    if (state.capturing)
        events = &state.part_events[part];
    else if (group->events.write != nullptr)
        events = &group->events;
    error_log *errors = state.keeping ? &state.part_logs[part] : &group->errors;
    return population{std::span<being>(group->beings.data(), group->being_count), &state.ops, &group->land, events,
                      errors};
}

uint32_t beings_alive(const cycle_state &state)
{
    return state.group->being_count;
}

uint32_t weather_chunks(const cycle_state &state)
{
    return state.weather_chunks;
}

bool with_script(const cycle_state &state)
{
    return state.scripted;
}

bool without_script(const cycle_state &state)
{
    return !state.scripted;
}

bool odd_minute(const cycle_state &state)
{
    return (land_time(&state.group->land) & 1) != 0;
}

bool even_minute(const cycle_state &state)
{
    return (land_time(&state.group->land) & 1) == 0;
}

// Without a script nothing from the immune pass to the brain step reads or
// writes a brain, its weights or the awake state it depends on, so the brains
// of the beings alive at the start update beside the weather; the newborns of
// the universal cycle update in the brain's own place. A script reads and
// writes brains, so then every brain waits for it.
bool brains_early(const cycle_state &state)
{
    return !state.scripted && odd_minute(state);
}

uint32_t beings_at_start(const cycle_state &state)
{
    return state.alive_at_start;
}

uint32_t brains_late_first(const cycle_state &state)
{
    return state.scripted ? 0 : state.alive_at_start;
}

bool brains_late(const cycle_state &state)
{
    return odd_minute(state) && state.group->being_count > brains_late_first(state);
}

uint32_t brains_late_count(const cycle_state &state)
{
    return state.group->being_count - brains_late_first(state);
}

bool honor_asked(const cycle_state &state)
{
    for (int32_t flag : state.honor_decay) {
        if (flag != 0)
            return true;
    }
    return false;
}

// A per-being pass over the beings of one part.
template <population_pass PASS> void each_being(cycle_state &state, uint32_t first, uint32_t end, uint32_t part)
{
    const population pop = cycle_view(state, part);
    for (uint32_t i = first; i < end; i++)
        PASS(pop, &pop.living[i], nullptr);
}

// A pass that takes the beings of one part at once.
template <void (*RANGE)(std::span<being> living, uint32_t first, uint32_t end)>
void beings_range(cycle_state &state, uint32_t first, uint32_t end, uint32_t part)
{
    RANGE(cycle_view(state, part).living, first, end);
}

// The same for a pass that needs the whole view.
template <void (*RANGE)(const population &pop, uint32_t first, uint32_t end)>
void view_range(cycle_state &state, uint32_t first, uint32_t end, uint32_t part)
{
    RANGE(cycle_view(state, part), first, end);
}

void step_land(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    land_cycle(&state.group->land);
}

void step_wind(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    weather_step_begin(&state.group->land);
}

void step_weather(cycle_state &state, uint32_t first, uint32_t end, uint32_t)
{
    for (uint32_t chunk = first; chunk < end; chunk++)
        weather_step_chunk(&state.group->land, chunk, state.weather_chunks, &state.pressure[chunk]);
}

void step_weather_finish(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    weather_step_finish(&state.group->land, state.pressure.data(), state.weather_chunks);
}

void step_weather_settle(cycle_state &state, uint32_t first, uint32_t end, uint32_t)
{
    for (uint32_t chunk = first; chunk < end; chunk++)
        weather_step_settle(&state.group->land, chunk, state.weather_chunks);
}

void step_script(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    sim_script_cycle(state.group);
}

void step_sight_reach(cycle_state &state, uint32_t first, uint32_t end, uint32_t part)
{
    const population pop = cycle_view(state, part);
    being_sight_reach_lists(pop.living, first, end, land_date(pop.land), state.reach_slots.data(), state.reach.stride,
                            state.reach_sizes.data());
}

// In chunks of eight as ever (they decide which births are visited), the
// beings side by side as far as what they touch allows.
void step_universal(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    const population view = cycle_view(state, 0);
    universal_run(state.plan, state.group, view, state.reach, state.group->workers, state.threads, 8);
    const universal_last last = universal_plan_last(state.plan);
    state.universal_side_by_side = last.parallel;
    state.universal_depth = last.depth;
}

void step_brain(cycle_state &state, uint32_t first, uint32_t end, uint32_t)
{
    brain_cycle_beings(state.group->beings.data() + first, end - first, BRAIN_FORM_FASTEST);
}

void step_brain_late(cycle_state &state, uint32_t first, uint32_t end, uint32_t part)
{
    const uint32_t from = brains_late_first(state);
    step_brain(state, from + first, from + end, part);
}

void step_energy(cycle_state &state, uint32_t first, uint32_t end, uint32_t part)
{
    const population pop = cycle_view(state, part);
    for (uint32_t i = first; i < end; i++)
        universal_energy_pass(pop, &pop.living[i], &state.honor_decay[part]);
}

void step_removal(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    Simulation *group = state.group;
    state.selected_name[0] = 0;
    if (group->selected != nullptr)
        being_name_text(group->selected, state.selected_name, sizeof(state.selected_name));
    state.selected_died = sim_remove_dead(group);
}

void step_selection(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    if (!state.selected_died)
        sim_follow_selection(state.group, state.selected_name);
}

void step_statistics(cycle_state &state, uint32_t, uint32_t, uint32_t)
{
    sim_statistics_update(state.group);
}

constexpr cycle_access ORDERED = CYCLE_ORDERED;
constexpr cycle_access OWN = CYCLE_OWN;
// The fewest beings a part takes, by how long a being's step lasts: a part
// of a few microseconds costs more in waking a thread than it saves. A
// brain alone in its part would run the plain update: two at least run in lanes.
constexpr uint8_t BRAINS_TOGETHER = 2;
constexpr uint8_t HEAVY = 8; // tens of microseconds a being
constexpr uint8_t MODEST = 16;
constexpr uint8_t LIGHT = 32; // well under a microsecond a being

// The chunk sizes of the ordered loops only group the beings; births made in
// the universal cycle are visited by the chunks after them.
constexpr std::array<cycle_step, CYCLE_STEPS> steps = {{
    {"land", ORDERED, 0, 0, nullptr, nullptr, step_land},
    {"wind", ORDERED, 0, 0, nullptr, nullptr, step_wind},
    // A chunk reads rows of its neighbours' old map, but the drift of those
    // rows waits for the finish: the chunks do not touch each other.
    {"weather", OWN, 0, TOUCH_PRESSURE, nullptr, weather_chunks, step_weather, 0, true},
    {"awake", OWN, 0, 0, nullptr, beings_alive, each_being<universal_awake_pass>, LIGHT},
    {"immune", OWN, 0, TOUCH_VOICE, nullptr, beings_alive, beings_range<immune_beings>, MODEST},
    // Split as the two before it, so a being's brain follows its own awake
    // state and probes in the same part. (Run beside the steps after it, up
    // to the removal, the day took longer: those steps then ran on one thread
    // while the brains took the rest, and each found the other's records
    // out of its caches.)
    {"brain", OWN, 0, 0, brains_early, beings_at_start, step_brain, BRAINS_TOGETHER},
    {"weather finish", ORDERED, 0, 0, nullptr, nullptr, step_weather_finish},
    {"weather settle", OWN, 0, TOUCH_PRESSURE, nullptr, weather_chunks, step_weather_settle},
    {"script", ORDERED, 0, 0, with_script, nullptr, step_script},
    {"listening", OWN, TOUCH_VOICE | TOUCH_LOCATION, 0, without_script, beings_alive, each_being<social_listen>, LIGHT},
    {"episodic", OWN, 0, 0, without_script, beings_alive, each_being<episodic_cycle>, LIGHT},
    {"sight reach", OWN, TOUCH_LOCATION, 0, without_script, beings_alive, step_sight_reach, MODEST},
    {"universal", ORDERED, 0, 0, without_script, nullptr, step_universal},
    {"drives", OWN, TOUCH_LOCATION, 0, without_script, beings_alive, view_range<drives_beings>, MODEST},
    {"brain late", OWN, 0, 0, brains_late, brains_late_count, step_brain_late, BRAINS_TOGETHER},
    {"braincode", OWN, 0, TOUCH_VOICE, even_minute, beings_alive, each_being<braincode_pass>, HEAVY},
    {"energy", OWN, 0, TOUCH_LOCATION | TOUCH_HONOR_FLAG, nullptr, beings_alive, step_energy, LIGHT},
    {"social coordinates", OWN, TOUCH_SOCIAL_COORD, 0, nullptr, beings_alive, beings_range<social_coordinates_beings>,
     MODEST},
    {"honor decay", OWN, TOUCH_HONOR_FLAG, 0, honor_asked, beings_alive, each_being<social_honor_decay>, LIGHT},
    {"coordinate copy", OWN, 0, TOUCH_SOCIAL_COORD, nullptr, beings_alive, each_being<social_coordinates_copy>, LIGHT},
    // Before the removal, in the region of the copy: the dead leave with
    // their history shifted too, which no one reads any more.
    {"velocity", OWN, 0, 0, nullptr, beings_alive, each_being<universal_velocity_pass>, LIGHT},
    {"removal", ORDERED, 0, 0, nullptr, nullptr, step_removal},
    {"selection", ORDERED, 0, 0, nullptr, nullptr, step_selection},
    {"statistics", ORDERED, 0, 0, nullptr, nullptr, step_statistics},
}};

// A parallel step that read of others what it writes itself could not be
// split at all; parts of their own are for one step, a parallel one.
constexpr bool steps_split_cleanly()
{
    uint32_t filling = 0;
    for (const cycle_step &step : steps) {
        if (step.access == CYCLE_OWN && ((step.reads & step.writes) != 0 || step.items == nullptr))
            return false;
        if ((step.fills || step.together > 1) && step.access != CYCLE_OWN)
            return false;
        filling += step.fills ? 1 : 0;
    }
    return filling <= 1;
}
static_assert(steps_split_cleanly());

} // namespace

// Consecutive parallel steps run as one job: part p does its share of every
// step in turn. Event lines are kept per step and part while the region runs
// and passed on afterwards step by step, part by part: the order one thread
// gives them.
struct cycle_region {
    std::array<uint8_t, CYCLE_STEPS> step;
    std::array<uint32_t, CYCLE_STEPS> items;
    // Part p of step k takes items bound[k][p] .. bound[k][p + 1] - 1.
    std::array<std::array<uint32_t, REGION_PARTS_MAX + 1>, CYCLE_STEPS> bound;
    std::array<uint64_t, REGION_PARTS_MAX> spent; // by part, of the step that fills
    uint32_t filler; // the step that fills, as k; count when none
    uint32_t fill_first; // its first part
    uint32_t count;
    uint32_t reads;
    uint32_t writes;
    bool capture;
    std::vector<std::vector<std::string>> lines; // [k * parts + part]
    std::vector<kept_reports> reports; // [k * parts + part], while the parts keep them
};

// Everything a world's cycle keeps from one cycle to the next.
struct cycle_work {
    cycle_state state;
    cycle_region region;
    cycle_profile profile;
    cycle_clock clock;
    // Left to choose its thread count (cycle_threads_adapt), the cycle times
    // itself a window at a time; otherwise it uses every thread. Only the
    // cycles themselves count: what the caller does between them (a window
    // painting, a console waiting for its next minute) is not the cycle's.
    bool adapting;
    cycle_adapt adapt;
    std::chrono::steady_clock::time_point cycle_began;
    uint64_t window_spent; // nanoseconds
    uint32_t window_cycles;
    std::array<cycle_profile, CYCLE_PROFILE_WINDOW> recent; // the last cycles timed, oldest overwritten
    uint32_t recent_count;
    uint32_t recent_next;
};

namespace {

uint64_t clock_now(const cycle_work &work)
{
    return work.clock != nullptr ? work.clock() : 0;
}

void capture_line(void *context, const char *line)
{
    static_cast<std::vector<std::string> *>(context)->emplace_back(line);
}

void region_part(void *context, uint32_t part, uint32_t parts)
{
    cycle_work &work = *static_cast<cycle_work *>(context);
    cycle_region &r = work.region;
    for (uint32_t k = 0; k < r.count; k++) {
        const cycle_step &step = steps[r.step[k]];
        const uint32_t first = r.bound[k][part];
        const uint32_t end = r.bound[k][part + 1];
        if (first == end)
            continue;
        if (r.capture)
            work.state.part_events[part].context = &r.lines[k * parts + part];
        if (work.state.keeping)
            kept_logs_aim(&work.state.part_logs[part], &r.reports[k * parts + part]);
        const bool timed = part == 0 || k == r.filler;
        const uint64_t started = timed ? clock_now(work) : 0;
        step.run(work.state, first, end, part);
        if (k == r.filler)
            r.spent[part] = clock_now(work) - started;
        else if (part == 0)
            work.profile.step[r.step[k]] += clock_now(work) - started;
    }
}

// Every step but one that fills over the same parts, in equal shares by
// slot (so a being's later steps follow its earlier ones in the same part):
// a part a thread, or fewer when no step of the region has work for that
// many (each asks for its fewest items a part); then a step that fills has a
// part for each of its items. Fixed by the counts alone, never by timing.
uint32_t region_split(cycle_region &r, uint32_t threads)
{
    r.filler = r.count;
    uint32_t wanted = 1;
    for (uint32_t k = 0; k < r.count; k++) {
        const cycle_step &step = steps[r.step[k]];
        if (step.fills) {
            r.filler = k;
            continue;
        }
        const uint32_t least = step.together > 1 ? step.together : 1;
        const uint32_t parts = r.items[k] / least;
        if (parts > wanted)
            wanted = parts;
    }
    const uint32_t shares = wanted < threads ? wanted : threads;
    r.fill_first = shares;
    const uint32_t parts = shares + (r.filler < r.count ? r.items[r.filler] : 0);
    for (uint32_t k = 0; k < r.count; k++) {
        std::array<uint32_t, REGION_PARTS_MAX + 1> &bound = r.bound[k];
        const uint64_t items = r.items[k];
        for (uint32_t part = 0; part <= parts; part++) {
            if (k == r.filler)
                bound[part] = part > shares ? part - shares : 0;
            else
                bound[part] = static_cast<uint32_t>(items * (part < shares ? part : shares) / shares);
        }
    }
    return parts;
}

void region_flush(cycle_work &work)
{
    cycle_region &r = work.region;
    if (r.count == 0)
        return;
    cycle_state &state = work.state;
    pool *workers = state.group->workers;
    const uint32_t threads = state.threads;
    const uint32_t parts = region_split(r, threads);
    const population_events receiver = state.group->events;
    r.capture = receiver.write != nullptr && parts > 1;
    if (r.capture) {
        r.lines.assign(static_cast<size_t>(r.count) * parts, {});
        for (uint32_t part = 0; part < parts; part++)
            state.part_events[part] = {capture_line, nullptr, receiver.social_only};
        state.capturing = true;
    }
    state.keeping = parts > 1;
    if (state.keeping)
        r.reports.resize(static_cast<size_t>(r.count) * parts);
    const uint64_t started = clock_now(work);
    // Threads beyond the shares are woken only for a step that fills.
    pool_run_some(workers, region_part, &work, parts, r.filler < r.count ? threads : r.fill_first);
    cycle_profile &profile = work.profile;
    profile.parallel += clock_now(work) - started;
    if (r.filler < r.count) {
        uint64_t spent = 0;
        for (uint32_t part = r.fill_first; part < parts; part++)
            spent += r.spent[part];
        profile.step[r.step[r.filler]] += spent / threads;
    }
    profile.regions++;
    if (r.capture) {
        state.capturing = false;
        for (const std::vector<std::string> &kept : r.lines) {
            for (const std::string &line : kept)
                receiver.write(receiver.context, line.c_str());
        }
        r.lines.clear();
    }
    if (state.keeping) {
        state.keeping = false;
        for (kept_reports &kept : r.reports)
            kept_reports_pass_on(kept, &state.group->errors);
    }
    r.count = 0;
    r.reads = 0;
    r.writes = 0;
}

} // namespace

const std::array<cycle_step, CYCLE_STEPS> &cycle_table()
{
    return steps;
}

cycle_work *cycle_work_create()
{
    cycle_work *work = new (std::nothrow) cycle_work{};
    if (work == nullptr)
        return nullptr;
    work->state.plan = universal_plan_create();
    work->state.part_logs = kept_logs_create(REGION_PARTS_MAX);
    if (work->state.plan == nullptr || work->state.part_logs == nullptr) {
        cycle_work_destroy(work);
        return nullptr;
    }
    return work;
}

void cycle_work_destroy(cycle_work *work)
{
    if (work != nullptr) {
        universal_plan_destroy(work->state.plan);
        kept_logs_destroy(work->state.part_logs);
    }
    delete work;
}

void cycle_run(Simulation *group)
{
    cycle_work &work = *group->cycle;
    cycle_state &state = work.state;
    cycle_region &region = work.region;
    cycle_profile &profile = work.profile;
    pool *workers = group->workers;
    state.group = group;
    state.ops = sim_population_ops(group);
    state.scripted = group->interpreter != nullptr;
    state.honor_decay.fill(0);
    state.threads = pool_threads(workers);
    if (work.adapting) {
        if (work.adapt.most != state.threads) {
            work.adapt = cycle_adapt_start(state.threads);
            work.window_cycles = 0;
        }
        if (work.window_cycles == 0)
            work.window_spent = 0;
        work.cycle_began = std::chrono::steady_clock::now();
        state.threads = work.adapt.trying;
    }
    // The workers this cycle leaves out sleep through it.
    pool_use(workers, state.threads);
    state.weather_chunks = weather_chunks(state.threads);
    state.pressure.fill(weather_rows_sum{0, INT32_MAX, INT32_MIN});
    // Lists for the beings alive now: births come only in the universal cycle.
    const uint32_t alive = group->being_count;
    if (state.reach_sizes.size() < alive)
        state.reach_sizes.resize(alive);
    if (state.reach_slots.size() < static_cast<size_t>(alive) * alive)
        state.reach_slots.resize(static_cast<size_t>(alive) * alive);
    state.reach = sight_reach{alive, alive, state.reach_slots.data(), state.reach_sizes.data()};
    state.selected_name[0] = 0;
    state.selected_died = false;
    state.alive_at_start = alive;
    state.capturing = false;
    state.universal_side_by_side = 0;
    state.universal_depth = 0;
    profile = cycle_profile{};
    const uint64_t cycle_started = clock_now(work);
    // The regions of a cycle follow each other closely: the workers wait
    // through the ordered steps between them, and rest after the last.
    pool_hold(workers, true);

    for (uint32_t index = 0; index < CYCLE_STEPS; index++) {
        const cycle_step &step = steps[index];
        // A condition may read what the region before it writes.
        if ((step.reads & region.writes) != 0)
            region_flush(work);
        if (step.when != nullptr && !step.when(state))
            continue;
        if (step.access == CYCLE_ORDERED) {
            region_flush(work);
            const uint64_t started = clock_now(work);
            step.run(state, 0, 0, 0);
            const uint64_t spent = clock_now(work) - started;
            profile.step[index] += spent;
            profile.ordered += spent;
            continue;
        }
        if ((step.writes & region.reads) != 0)
            region_flush(work);
        region.step[region.count] = static_cast<uint8_t>(index);
        region.items[region.count] = step.items(state);
        region.count++;
        region.reads |= step.reads;
        region.writes |= step.writes;
    }
    region_flush(work);
    pool_hold(workers, false);
    profile.total = clock_now(work) - cycle_started;
    if (work.adapting) {
        const auto spent = std::chrono::steady_clock::now() - work.cycle_began;
        work.window_spent += static_cast<uint64_t>(std::chrono::nanoseconds(spent).count());
        if (++work.window_cycles == ADAPT_WINDOW) {
            cycle_adapt_window(work.adapt, work.window_spent);
            work.window_cycles = 0;
        }
    }
    profile.universal_side_by_side = state.universal_side_by_side;
    profile.universal_depth = state.universal_depth;
    if (work.clock != nullptr) {
        work.recent[work.recent_next] = profile;
        work.recent_next = (work.recent_next + 1) % CYCLE_PROFILE_WINDOW;
        if (work.recent_count < CYCLE_PROFILE_WINDOW)
            work.recent_count++;
    }
}

void cycle_clock_set(Simulation *group, cycle_clock clock)
{
    group->cycle->clock = clock;
    group->cycle->recent_count = 0;
    group->cycle->recent_next = 0;
}

void cycle_threads_adapt(Simulation *group, bool on)
{
    cycle_work &work = *group->cycle;
    work.adapting = on;
    work.adapt = cycle_adapt_start(pool_threads(group->workers));
    work.window_cycles = 0;
}

uint32_t cycle_threads_used(const Simulation *group)
{
    const cycle_work &work = *group->cycle;
    const uint32_t all = pool_threads(group->workers);
    return work.adapting && work.adapt.most == all ? work.adapt.trying : all;
}

cycle_clock cycle_clock_get(const Simulation *group)
{
    return group->cycle->clock;
}

cycle_profile_recent cycle_profile_window(const Simulation *group)
{
    const cycle_work &work = *group->cycle;
    cycle_profile_recent recent{};
    for (uint32_t i = 0; i < work.recent_count; i++) {
        const cycle_profile &one = work.recent[i];
        for (uint32_t k = 0; k < CYCLE_STEPS; k++)
            recent.sum.step[k] += one.step[k];
        recent.sum.ordered += one.ordered;
        recent.sum.parallel += one.parallel;
        recent.sum.total += one.total;
        recent.sum.regions += one.regions;
        recent.sum.universal_side_by_side += one.universal_side_by_side;
        recent.sum.universal_depth += one.universal_depth;
        if (one.total > recent.longest)
            recent.longest = one.total;
    }
    recent.cycles = work.recent_count;
    return recent;
}

const cycle_profile &cycle_profile_last(const Simulation *group)
{
    return group->cycle->profile;
}
