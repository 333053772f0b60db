#include "universe/cycle_universal.h"

#include <array>
#include <atomic>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "entity/being.h"
#include "entity/population.h"
#include "entity/pregnancy.h"
#include "entity/universal.h"
#include "land/time.h"
#include "toolkit/pool.h"
#include "universe/kept_reports.h"
#include "universe/sim.h"

namespace {

constexpr uint16_t NO_TASK = 0xFFFF;
// A waiting being looks this often before it lets another thread have its
// core: the being it waits for takes about a microsecond.
constexpr uint32_t SPINS_BEFORE_YIELD = 256;
// A being's step takes about a microsecond and the waits chain them: more
// threads than this find little to do.
constexpr uint32_t UNIVERSAL_THREADS = 6;
constexpr uint32_t TASKS_A_PART = 4;
// On two threads the waits and the records warming in the other core's
// cache cost more than the second thread gives: measured slower than in order.
constexpr uint32_t UNIVERSAL_THREADS_LEAST = 3;
// Parts a run can have: every being a task.
constexpr uint32_t PLAN_PARTS = (BEING_MAX + TASKS_A_PART - 1) / TASKS_A_PART;

} // namespace

// Task t is the t-th awake being in slot order before the first that may give
// birth; it waits for the tasks deps[dep_first[t]] .. deps[dep_first[t + 1] - 1].
struct universal_plan {
    std::array<uint16_t, BEING_MAX> slot;
    std::array<uint32_t, BEING_MAX + 1> dep_first;
    std::vector<uint16_t> deps;
    std::array<uint16_t, BEING_MAX> last; // by being: the latest task whose set holds it
    std::array<uint16_t, BEING_MAX> level; // by task: its place in the longest chain of waits
    std::array<uint16_t, BEING_MAX> order; // the tasks by level, then slot: the order they are taken in
    // One line each: a thread waiting on one does not slow the threads setting its neighbours.
    struct alignas(64) done_flag {
        std::atomic<uint32_t> value;
    };
    std::array<done_flag, BEING_MAX> done;
    std::array<population_events, BEING_MAX> events; // by task, while its lines are kept
    std::array<std::vector<std::string>, BEING_MAX> lines;
    // Part p reports to part_logs[p], aimed at the reports of the task it runs.
    error_log *part_logs; // PLAN_PARTS of them
    std::array<kept_reports, BEING_MAX> reports; // by task
    uint32_t tasks;
    universal_last last_run;
    // What the parts of a run read.
    Simulation *group;
    const population *view;
    const sight_reach *reach;
    bool capture;
};

namespace {

void keep_line(void *context, const char *line)
{
    static_cast<std::vector<std::string> *>(context)->emplace_back(line);
}

population view_now(Simulation *group, const population &view)
{
    population pop = view;
    pop.living = std::span<being>(group->beings.data(), group->being_count);
    return pop;
}

// Task t waits on the latest earlier task holding each being of its set, then
// holds them itself; a barrier waits on the latest holder of every being and
// holds all of them.
void plan_hold(universal_plan &plan, uint32_t task, uint32_t being_slot, std::array<uint16_t, BEING_MAX> &seen)
{
    const uint16_t holder = plan.last[being_slot];
    // A being named twice in the set (the mother is also in reach) is held already.
    if (holder != NO_TASK && holder != task && seen[holder] != task) {
        seen[holder] = static_cast<uint16_t>(task);
        plan.deps.push_back(holder);
        const uint16_t level = static_cast<uint16_t>(plan.level[holder] + 1);
        if (level > plan.level[task])
            plan.level[task] = level;
    }
    plan.last[being_slot] = static_cast<uint16_t>(task);
}

// The tasks and their waits; returns the first slot that must run in order.
uint32_t plan_make(universal_plan &plan, Simulation *group, const sight_reach &reach)
{
    const uint32_t count = group->being_count;
    const std::span<being> living(group->beings.data(), count);
    const uint32_t today = land_date(&group->land);
    plan.deps.clear();
    plan.last.fill(NO_TASK);
    std::array<uint16_t, BEING_MAX> seen;
    seen.fill(NO_TASK);
    uint32_t task = 0;
    uint32_t serial_from = count;
    for (uint32_t i = 0; i < count && i < reach.count; i++) {
        const being &local = living[i];
        if (local.delta.awake == AWAKE_ASLEEP)
            continue;
        if (pregnancy_may_give_birth(&local, today)) {
            serial_from = i;
            break;
        }
        plan.slot[task] = static_cast<uint16_t>(i);
        plan.dep_first[task] = static_cast<uint32_t>(plan.deps.size());
        plan.level[task] = 0;
        if (reach.sizes[i] == SIGHT_REACH_EVERY) {
            for (uint32_t j = 0; j < count; j++)
                plan_hold(plan, task, j, seen);
        } else {
            plan_hold(plan, task, i, seen);
            const uint16_t *list = reach.slots + static_cast<size_t>(i) * reach.stride;
            for (uint32_t k = 0; k < reach.sizes[i]; k++)
                plan_hold(plan, task, list[k], seen);
            if (pregnancy_suckling(&local, today)) {
                const being *mother = pregnancy_suckling_mother(living, &local);
                if (mother != nullptr)
                    plan_hold(plan, task, static_cast<uint32_t>(mother - living.data()), seen);
            }
        }
        task++;
    }
    plan.dep_first[task] = static_cast<uint32_t>(plan.deps.size());
    plan.tasks = task;
    // Beings after the reach lists (none in a cycle's own call) run in order.
    if (serial_from > reach.count)
        serial_from = reach.count;
    return serial_from;
}

void task_wait(const std::atomic<uint32_t> &flag)
{
    for (uint32_t spins = 0; flag.load(std::memory_order_acquire) == 0; spins++) {
        if (spins < SPINS_BEFORE_YIELD) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

// The tasks level by level: every task is taken after all it waits for, so
// a thread seldom waits, and never for a task no thread has taken.
void plan_order(universal_plan &plan, uint32_t depth)
{
    std::array<uint16_t, BEING_MAX + 1> start{};
    for (uint32_t t = 0; t < plan.tasks; t++)
        start[plan.level[t] + 1u]++;
    for (uint32_t level = 1; level <= depth; level++)
        start[level] = static_cast<uint16_t>(start[level] + start[level - 1]);
    for (uint32_t t = 0; t < plan.tasks; t++)
        plan.order[start[plan.level[t]]++] = static_cast<uint16_t>(t);
}

void task_one(universal_plan &plan, uint32_t task, uint32_t part)
{
    for (uint32_t d = plan.dep_first[task]; d < plan.dep_first[task + 1]; d++)
        task_wait(plan.done[plan.deps[d]].value);
    population pop = view_now(plan.group, *plan.view);
    if (plan.capture)
        pop.events = &plan.events[task];
    kept_logs_aim(&plan.part_logs[part], &plan.reports[task]);
    pop.errors = &plan.part_logs[part];
    being *local = &plan.group->beings[plan.slot[task]];
    universal_cycle_pass(pop, local, const_cast<sight_reach *>(plan.reach));
    plan.done[task].value.store(1, std::memory_order_release);
}

// A few tasks running next in the order: fewer claims for the threads to contend over.
void task_run(void *context, uint32_t part, uint32_t)
{
    universal_plan &plan = *static_cast<universal_plan *>(context);
    const uint32_t first = part * TASKS_A_PART;
    for (uint32_t k = first; k < first + TASKS_A_PART && k < plan.tasks; k++)
        task_one(plan, plan.order[k], part);
}

} // namespace

universal_plan *universal_plan_create()
{
    auto *plan = new (std::nothrow) universal_plan{};
    if (plan == nullptr)
        return nullptr;
    plan->part_logs = kept_logs_create(PLAN_PARTS);
    if (plan->part_logs == nullptr) {
        delete plan;
        return nullptr;
    }
    return plan;
}

void universal_plan_destroy(universal_plan *plan)
{
    if (plan != nullptr)
        kept_logs_destroy(plan->part_logs);
    delete plan;
}

void universal_run_serial(Simulation *group, const population &view, const sight_reach &reach, uint32_t first,
                          uint32_t chunk)
{
    if (chunk == 0)
        return;
    auto *lists = const_cast<sight_reach *>(&reach);
    // No birth came before first, so the chunk that holds it began with the
    // beings alive now, as in the plain loop.
    uint32_t index = first - first % chunk;
    uint32_t from = first;
    while (index < group->being_count) {
        const uint32_t count = group->being_count;
        const uint32_t n = index + chunk < count ? chunk : count - index;
        for (uint32_t k = from - index; k < n; k++)
            universal_cycle_pass(view_now(group, view), &group->beings[index + k], lists);
        if (n < chunk)
            return;
        index += n;
        from = index;
    }
}

void universal_run(universal_plan *plan, Simulation *group, const population &view, const sight_reach &reach,
                   pool *workers, uint32_t threads, uint32_t chunk)
{
    if (plan == nullptr || threads < UNIVERSAL_THREADS_LEAST || pool_threads(workers) == 1) {
        universal_run_serial(group, view, reach, 0, chunk);
        if (plan != nullptr)
            plan->last_run = universal_last{0, 0, 0};
        return;
    }
    universal_plan &p = *plan;
    const uint32_t serial_from = plan_make(p, group, reach);
    uint32_t depth = 0;
    for (uint32_t t = 0; t < p.tasks; t++) {
        p.done[t].value.store(0, std::memory_order_relaxed);
        if (p.level[t] + 1u > depth)
            depth = p.level[t] + 1u;
    }
    plan_order(p, depth);
    p.group = group;
    p.view = &view;
    p.reach = &reach;
    p.capture = view.events != nullptr && view.events->write != nullptr;
    if (p.capture) {
        for (uint32_t t = 0; t < p.tasks; t++) {
            p.lines[t].clear();
            p.events[t] = population_events{keep_line, &p.lines[t], view.events->social_only};
        }
    }
    pool_run_some(workers, task_run, plan, (p.tasks + TASKS_A_PART - 1) / TASKS_A_PART,
                  threads < UNIVERSAL_THREADS ? threads : UNIVERSAL_THREADS);
    if (p.capture) {
        for (uint32_t t = 0; t < p.tasks; t++) {
            for (const std::string &line : p.lines[t])
                view.events->write(view.events->context, line.c_str());
        }
    }
    for (uint32_t t = 0; t < p.tasks; t++)
        kept_reports_pass_on(p.reports[t], view.errors);
    p.last_run = universal_last{p.tasks, depth, serial_from};
    universal_run_serial(group, view, reach, serial_from, chunk);
}

universal_last universal_plan_last(const universal_plan *plan)
{
    return plan != nullptr ? plan->last_run : universal_last{};
}
