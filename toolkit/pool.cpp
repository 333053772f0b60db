#include "toolkit/pool.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "toolkit/error.h"

namespace {

constexpr const char *POOL_UNIT = "toolkit/pool";

// How long an idle thread keeps looking before it sleeps. While the caller
// holds the pool, long enough to bridge the short ordered steps between two
// regions of a cycle and a region's uneven parts; otherwise briefly. Either
// way short: a thread that looks burns a core the day does not use, and a
// region wakes only the sleepers it has parts for. After the first
// POOL_SPIN_BUSY it looks between yields, so on a crowded core the thread
// with work runs instead.
constexpr auto POOL_SPIN_HELD = std::chrono::microseconds(60);
constexpr auto POOL_SPIN = std::chrono::microseconds(20);
constexpr auto POOL_SPIN_BUSY = std::chrono::microseconds(10);

using pool_clock = std::chrono::steady_clock;

constexpr uint32_t POOL_HOME_PARTS = 32;

} // namespace

struct pool {
    std::vector<std::thread> workers;
    uint32_t threads = 1;
    pool_job job = nullptr; // job, context and parts are written before a region is announced
    void *context = nullptr;
    std::atomic<uint32_t> generation{0}; // one step for every region, and one for the stop
    // The region's generation (high half), its number of parts and the next
    // part to take (a quarter each): a thread still looking at an old region
    // can neither take a part of the new one nor misread its size.
    std::atomic<uint64_t> claim{0};
    // The region's generation (high half) and which of its first
    // POOL_HOME_PARTS parts a thread has taken: part t is thread t's own
    // (the caller's is 0) and taken from the counter only when its thread
    // comes late, so a part lands on the same core region after region and
    // finds its records in that core's caches.
    std::atomic<uint64_t> home{0};
    std::atomic<uint32_t> done{0}; // parts of the running region finished
    // The region's generation (high half) and the threads that have joined
    // it, the caller counted from the start: a worker still leaving an
    // older region cannot take a new region's place by mistake.
    std::atomic<uint64_t> takers{0};
    // The most threads the running region may have: written before the
    // region is announced, read by workers still leaving the last one.
    std::atomic<uint32_t> takers_most{1};
    std::atomic<uint32_t> workers_asleep{0};
    // Workers awake and looking for the next region: a region wakes only the
    // sleepers they do not make up for.
    std::atomic<uint32_t> workers_looking{0};
    std::atomic<uint32_t> caller_asleep{0};
    // Threads the caller uses, itself included (pool_use); also a futex the
    // workers beyond it sleep on.
    std::atomic<uint32_t> used{1};
    std::atomic<bool> stopping{false};
    std::atomic<bool> held{false};
};

namespace {

inline void pool_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Sleeps while value is old. On Linux the word itself is the futex, so a
// waker can wake as many sleepers as it has work for and leave the rest.
void pool_sleep(std::atomic<uint32_t> &value, uint32_t old)
{
#if defined(__linux__)
    while (value.load() == old)
        syscall(SYS_futex, reinterpret_cast<uint32_t *>(&value), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
#else
    while (value.load() == old)
        value.wait(old);
#endif
}

void pool_wake_some(std::atomic<uint32_t> &value, uint32_t count)
{
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<uint32_t *>(&value), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
#else
    (void)count;
    value.notify_all();
#endif
}

// Returns once value differs from old: looks for POOL_SPIN (POOL_SPIN_HELD
// while the pool is held), counted in looking if that is not null, then
// sleeps. The sleeper count is raised before the value is read again and the
// waker reads it after changing the value (both sequentially consistent), so
// either the sleeper sees the change or the waker sees the sleeper. A looker
// is counted the same way: one the waker does not count as looking any more
// reads the value again after it stopped.
void pool_await(const pool &workers, std::atomic<uint32_t> &value, uint32_t old, std::atomic<uint32_t> &asleep,
                std::atomic<uint32_t> *looking)
{
    if (looking != nullptr)
        looking->fetch_add(1);
    const pool_clock::time_point start = pool_clock::now();
    bool yielding = false;
    bool changed = false;
    for (uint32_t spins = 1;; spins++) {
        if (value.load(std::memory_order_acquire) != old) {
            changed = true;
            break;
        }
        if (yielding)
            std::this_thread::yield();
        else
            pool_pause();
        if (yielding || (spins & 63) == 0) {
            const auto waited = pool_clock::now() - start;
            if (waited > (workers.held.load(std::memory_order_relaxed) ? POOL_SPIN_HELD : POOL_SPIN))
                break;
            yielding = waited > POOL_SPIN_BUSY;
        }
    }
    if (looking != nullptr)
        looking->fetch_sub(1);
    if (changed)
        return;
    asleep.fetch_add(1);
    pool_sleep(value, old);
    asleep.fetch_sub(1);
}

// Wakes up to count sleepers of value (after value changed).
void pool_wake(std::atomic<uint32_t> &value, std::atomic<uint32_t> &asleep, uint32_t count)
{
    if (count > 0 && asleep.load() > 0)
        pool_wake_some(value, count);
}

// Part part of region generation for this thread, unless another took it
// first or the region is over.
bool pool_take_home(pool &pool, uint32_t generation, uint32_t part)
{
    if (part >= POOL_HOME_PARTS)
        return true;
    const uint64_t bit = uint64_t{1} << part;
    uint64_t seen = pool.home.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<uint32_t>(seen >> 32) != generation || (seen & bit) != 0)
            return false;
        if (pool.home.compare_exchange_weak(seen, seen | bit, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
}

void pool_run_part(pool &pool, uint32_t part, uint32_t parts)
{
    pool.job(pool.context, part, parts);
    if (pool.done.fetch_add(1, std::memory_order_acq_rel) + 1 == parts)
        pool_wake(pool.done, pool.caller_asleep, 1);
}

// Takes parts of region generation until none is left, its own part first
// (thread index: the caller is 0); a worker only while the region has room
// for one more thread.
void pool_take_parts(pool &pool, uint32_t generation, uint32_t index)
{
    uint64_t seen = pool.claim.load(std::memory_order_acquire);
    if (index > 0) {
        if (static_cast<uint32_t>(seen >> 32) != generation)
            return;
        uint64_t joined = pool.takers.load(std::memory_order_acquire);
        for (;;) {
            if (static_cast<uint32_t>(joined >> 32) != generation ||
                static_cast<uint32_t>(joined) >= pool.takers_most.load(std::memory_order_relaxed))
                return;
            if (pool.takers.compare_exchange_weak(joined, joined + 1, std::memory_order_acq_rel,
                                                  std::memory_order_acquire))
                break;
        }
        seen = pool.claim.load(std::memory_order_acquire);
    }
    if (static_cast<uint32_t>(seen >> 32) != generation)
        return;
    const uint32_t parts = static_cast<uint32_t>(seen >> 16) & 0xFFFF;
    if (index < parts && index < POOL_HOME_PARTS && pool_take_home(pool, generation, index)) {
        pool_run_part(pool, index, parts);
        seen = pool.claim.load(std::memory_order_acquire);
    }
    for (;;) {
        if (static_cast<uint32_t>(seen >> 32) != generation)
            return;
        const uint32_t part = static_cast<uint32_t>(seen) & 0xFFFF;
        if (part >= parts)
            return;
        if (!pool.claim.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        if (pool_take_home(pool, generation, part))
            pool_run_part(pool, part, parts);
        seen = pool.claim.load(std::memory_order_acquire);
    }
}

// Worker index (1 ..) takes part while the caller uses more threads than
// index; beyond that it sleeps until the count grows, instead of looking at
// every region it would take no part in.
void pool_worker(pool *workers, uint32_t seen, uint32_t index)
{
    pool &pool = *workers;
    for (;;) {
        const uint32_t used = pool.used.load(std::memory_order_acquire);
        if (index >= used) {
            // seen stays the last region taken part in: one announced
            // while this worker woke is still joined.
            pool_sleep(pool.used, used);
            if (pool.stopping.load(std::memory_order_acquire))
                return;
            continue;
        }
        pool_await(pool, pool.generation, seen, pool.workers_asleep, &pool.workers_looking);
        seen = pool.generation.load(std::memory_order_acquire);
        if (pool.stopping.load(std::memory_order_acquire))
            return;
        pool_take_parts(pool, seen, index);
    }
}

} // namespace

pool *pool_create()
{
    return new (std::nothrow) pool;
}

void pool_destroy(pool *workers)
{
    if (workers == nullptr)
        return;
    pool_stop(workers);
    delete workers;
}

int32_t pool_start(pool *workers, error_log *log, uint32_t threads)
{
    pool &pool = *workers;
    pool_stop(workers);
    if (threads == 0 || threads > POOL_THREADS_MAX)
        return error_report(log, "Thread count out of range", POOL_UNIT, __LINE__);
    pool.stopping.store(false);
    pool.used.store(threads);
    const uint32_t seen = pool.generation.load();
    pool.workers.reserve(threads - 1);
    for (uint32_t worker = 1; worker < threads; worker++) {
        // The standard library reports a thread it could not start only by
        // throwing; this is where that becomes the usual -1.
        try {
            pool.workers.emplace_back(pool_worker, workers, seen, worker);
        } catch (const std::system_error &) {
            pool_stop(workers);
            return error_report(log, "Thread could not be started", POOL_UNIT, __LINE__);
        }
    }
    pool.threads = threads;
    return 0;
}

void pool_stop(pool *workers)
{
    pool &pool = *workers;
    if (!pool.workers.empty()) {
        pool.stopping.store(true);
        pool.generation.fetch_add(1);
        pool_wake_some(pool.generation, POOL_THREADS_MAX);
        pool.used.store(POOL_THREADS_MAX + 1);
        pool_wake_some(pool.used, POOL_THREADS_MAX);
        for (std::thread &worker : pool.workers)
            worker.join();
        pool.workers.clear();
    }
    pool.threads = 1;
    pool.used.store(1);
}

uint32_t pool_usable_cores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<uint32_t>(CPU_COUNT(&set));
#endif
    const uint32_t cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

uint32_t pool_threads(const pool *workers)
{
    return workers->threads;
}

void pool_use(pool *workers, uint32_t threads)
{
    pool &pool = *workers;
    const uint32_t used = threads < 1 ? 1 : threads > pool.threads ? pool.threads : threads;
    if (pool.used.load(std::memory_order_relaxed) == used)
        return;
    pool.used.store(used);
    pool_wake_some(pool.used, POOL_THREADS_MAX);
}

uint32_t pool_used(const pool *workers)
{
    return workers->used.load(std::memory_order_relaxed);
}

void pool_hold(pool *workers, bool held)
{
    workers->held.store(held, std::memory_order_relaxed);
}

void pool_run(pool *workers, pool_job job, void *context, uint32_t parts)
{
    pool_run_some(workers, job, context, parts, POOL_THREADS_MAX);
}

namespace {

// Announces parts of job to at most most threads, the caller counted, and
// wakes the sleepers it has room for.
void pool_announce(pool &pool, pool_job job, void *context, uint32_t parts, uint32_t most)
{
    constexpr uint32_t caller = 1;
    pool.job = job;
    pool.context = context;
    pool.done.store(0);
    const uint32_t takers_most = most < parts ? most : parts;
    const uint32_t generation = pool.generation.load() + 1;
    pool.takers_most.store(takers_most, std::memory_order_relaxed);
    pool.takers.store((static_cast<uint64_t>(generation) << 32) | caller);
    pool.home.store(static_cast<uint64_t>(generation) << 32);
    pool.claim.store((static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(parts) << 16));
    pool.generation.store(generation);
    const uint32_t looking = pool.workers_looking.load();
    const uint32_t wanted = takers_most - caller;
    pool_wake(pool.generation, pool.workers_asleep, wanted > looking ? wanted - looking : 0);
}

// The caller takes what parts are left, then waits for the rest.
void pool_finish(pool &pool, uint32_t parts)
{
    pool_take_parts(pool, pool.generation.load(), 0);
    for (uint32_t finished = pool.done.load(std::memory_order_acquire); finished != parts;
         finished = pool.done.load(std::memory_order_acquire))
        pool_await(pool, pool.done, finished, pool.caller_asleep, nullptr);
}

} // namespace

void pool_run_some(pool *workers, pool_job job, void *context, uint32_t parts, uint32_t threads)
{
    pool &pool = *workers;
    if (parts == 0)
        return;
    assert(parts <= POOL_PARTS_MAX);
    const uint32_t used = pool.used.load(std::memory_order_relaxed);
    const uint32_t most = threads < used ? threads : used;
    if (pool.workers.empty() || parts == 1 || most <= 1) {
        for (uint32_t part = 0; part < parts; part++)
            job(context, part, parts);
        return;
    }
    pool_announce(pool, job, context, parts, most);
    pool_finish(pool, parts);
}
