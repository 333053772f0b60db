// A pool of worker threads, started once and reused for every parallel
// region of its owner. A job is cut into a fixed number of parts chosen by the caller;
// the caller and the workers take the parts one at a time, so a thread the
// machine holds back only leaves its parts to the others, and a part's work
// never depends on which thread does it. Idle workers spin briefly for the
// next region, then sleep, so a busy machine or several programs at once
// never starve each other; a job wakes only as many sleepers as it may use.
#pragma once

#include <cstdint>

constexpr uint32_t POOL_THREADS_MAX = 64;
constexpr uint32_t POOL_PARTS_MAX = 65535;

struct error_log;
// A pool of its own for each owner (a world, a window): the workers of one
// never take the parts of another's jobs.
struct pool;

// One part of a job: part is 0 .. parts - 1.
using pool_job = void (*)(void *context, uint32_t part, uint32_t parts);

// A pool that runs on its caller alone until started; null when no memory.
pool *pool_create();
// Stops the workers and frees the pool; null is ignored.
void pool_destroy(pool *workers);
// Runs on threads threads in all, the caller included (1: no workers). The
// workers of an earlier start are stopped first. 0, or -1 after a report
// to log when threads is 0 or above POOL_THREADS_MAX, or a worker could not
// start (the pool then runs on the caller alone).
int32_t pool_start(pool *workers, error_log *log, uint32_t threads);
// Stops and joins the workers; afterwards the pool runs on the caller alone.
void pool_stop(pool *workers);
// The cores this process may run on (taskset and the like narrow them): at least 1.
uint32_t pool_usable_cores();
// Threads a pool_run uses, the caller included: 1 before any start.
uint32_t pool_threads(const pool *workers);
// Runs the next jobs on at most threads threads (1 .. pool_threads), the
// caller included; the workers beyond them sleep until the count grows
// again. A start uses all of them.
void pool_use(pool *workers, uint32_t threads);
uint32_t pool_used(const pool *workers);
// While held, idle workers look for the next job longer before they sleep:
// for a caller whose jobs come in quick succession with short stretches of
// its own work between them.
void pool_hold(pool *workers, bool held);
// Runs parts 0 .. parts - 1 (parts <= POOL_PARTS_MAX) of job, each once, and
// returns when all are done. Not re-entrant: a part must not call it. One
// caller at a time. A part may wait for earlier parts of its job: each
// thread takes at most one part out of order (its own, the caller's being
// part 0) and the rest in order, so the earliest unfinished part always runs.
void pool_run(pool *workers, pool_job job, void *context, uint32_t parts);
// pool_run on at most threads threads, the caller included: for a job too
// small to be worth waking the rest. The parts and their results are the same.
void pool_run_some(pool *workers, pool_job job, void *context, uint32_t parts, uint32_t threads);
