#include "toolkit/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <sched.h>

#include "support/reports.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace pool_test {

namespace {

// What the parts of one region saw: how often each part ran and with what count.
struct part_log {
    std::array<std::atomic<uint32_t>, 256> runs;
    std::atomic<uint32_t> wrong_count{0};
    uint32_t expected_parts = 0;
};

void log_part(void *context, uint32_t part, uint32_t parts)
{
    auto *log = static_cast<part_log *>(context);
    if (parts != log->expected_parts || part >= parts)
        log->wrong_count.fetch_add(1);
    else
        log->runs[part].fetch_add(1);
}

struct PoolTest : ::testing::Test {
    pool *workers = pool_create();
    error_log errors{};
    void TearDown() override { pool_destroy(workers); }
};

} // namespace

// Every part of every region runs exactly once, whatever the threads and
// the parts (fewer, as many, more), region after region on the same workers.
TEST_F(PoolTest, EveryPartRunsOnceForAnyThreadsAndParts)
{
    struct run_case {
        uint32_t threads;
        uint32_t parts;
    };
    const run_case cases[] = {{1, 1}, {1, 5}, {2, 1}, {2, 2}, {3, 7}, {4, 64}, {8, 3}, {15, 15}, {16, 256}};
    for (const run_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.parts << " parts");
        ASSERT_EQ(pool_start(workers, &errors, c.threads), 0);
        EXPECT_EQ(pool_threads(workers), c.threads);
        for (int region = 0; region < 300; region++) {
            part_log log;
            log.expected_parts = c.parts;
            pool_run(workers, log_part, &log, c.parts);
            ASSERT_EQ(log.wrong_count.load(), 0u) << "region " << region;
            for (uint32_t part = 0; part < c.parts; part++)
                ASSERT_EQ(log.runs[part].load(), 1u) << "region " << region << " part " << part;
        }
    }
}

namespace {

// Each part waits until every part has started: passes only if the parts
// truly run at the same time.
struct meeting {
    std::atomic<uint32_t> arrived{0};
    std::atomic<uint32_t> met{0};
    uint32_t expected = 0;
};

void meet(void *context, uint32_t, uint32_t)
{
    auto *m = static_cast<meeting *>(context);
    m->arrived.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m->arrived.load() < m->expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (m->arrived.load() >= m->expected)
        m->met.fetch_add(1);
}

} // namespace

TEST_F(PoolTest, PartsOfARegionRunAtTheSameTime)
{
    for (uint32_t threads : {2u, 4u}) {
        ASSERT_EQ(pool_start(workers, &errors, threads), 0);
        meeting m;
        m.expected = threads;
        pool_run(workers, meet, &m, threads);
        EXPECT_EQ(m.met.load(), threads) << threads << " threads";
    }
}

namespace {

struct meeting_places {
    meeting m;
    std::array<std::thread::id, 16> ran_on{};
};

void meet_and_note(void *context, uint32_t part, uint32_t parts)
{
    auto *places = static_cast<meeting_places *>(context);
    places->ran_on[part] = std::this_thread::get_id();
    meet(&places->m, part, parts);
}

} // namespace

// While every thread comes in time, a part runs on the same thread region
// after region (its records stay in that core's caches), the first on the caller.
TEST_F(PoolTest, APartStaysOnItsThreadFromRegionToRegion)
{
    constexpr uint32_t threads = 4;
    ASSERT_EQ(pool_start(workers, &errors, threads), 0);
    std::array<std::thread::id, threads> first{};
    for (int region = 0; region < 10; region++) {
        meeting_places places;
        places.m.expected = threads;
        pool_run(workers, meet_and_note, &places, threads);
        ASSERT_EQ(places.m.met.load(), threads);
        EXPECT_EQ(places.ran_on[0], std::this_thread::get_id());
        for (uint32_t part = 0; part < threads; part++) {
            if (region == 0)
                first[part] = places.ran_on[part];
            EXPECT_EQ(places.ran_on[part], first[part]) << "region " << region << " part " << part;
        }
    }
}

// Workers that went to sleep between regions (a pause far past their spin),
// and a caller that sleeps while one slow part runs, still finish every part.
TEST_F(PoolTest, SleepingThreadsWakeForTheNextRegion)
{
    ASSERT_EQ(pool_start(workers, &errors, 4), 0);
    for (int region = 0; region < 20; region++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        part_log log;
        log.expected_parts = 6;
        pool_run(
            workers,
            [](void *context, uint32_t part, uint32_t parts) {
                if (part == 5)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                log_part(context, part, parts);
            },
            &log, 6);
        for (uint32_t part = 0; part < 6; part++)
            ASSERT_EQ(log.runs[part].load(), 1u) << "region " << region << " part " << part;
    }
}

namespace {

// Which threads ran the parts of a job, and how many at once at most.
struct thread_census {
    std::array<std::atomic<std::thread::id>, 64> ran_on{};
    std::atomic<uint32_t> running{0};
    std::atomic<uint32_t> most{0};
    std::atomic<uint32_t> runs{0};
};

void count_thread(void *context, uint32_t part, uint32_t)
{
    auto *c = static_cast<thread_census *>(context);
    const uint32_t now = c->running.fetch_add(1) + 1;
    for (uint32_t seen = c->most.load(); now > seen && !c->most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    c->ran_on[part].store(std::this_thread::get_id());
    c->runs.fetch_add(1);
    c->running.fetch_sub(1);
}

} // namespace

// A small job kept to a few threads runs every part once on no more threads
// than it was given, the caller among them.
TEST_F(PoolTest, RunSomeKeepsToItsThreads)
{
    ASSERT_EQ(pool_start(workers, &errors, 8), 0);
    for (uint32_t threads : {1u, 2u, 3u, 8u, 20u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads asked for");
        thread_census census;
        pool_run_some(workers, count_thread, &census, 24, threads);
        EXPECT_EQ(census.runs.load(), 24u);
        EXPECT_LE(census.most.load(), std::min(threads, 8u));
        std::vector<std::thread::id> distinct;
        for (uint32_t part = 0; part < 24; part++) {
            const std::thread::id id = census.ran_on[part].load();
            if (std::find(distinct.begin(), distinct.end(), id) == distinct.end())
                distinct.push_back(id);
        }
        EXPECT_LE(distinct.size(), std::min<size_t>(threads, 8));
        if (threads == 1) {
            EXPECT_EQ(distinct[0], std::this_thread::get_id());
        }
    }
}

// A pool told to use fewer threads keeps every job to them, its parts all
// still run, and it spreads over all of them again once told so; a restart
// uses every thread.
TEST_F(PoolTest, UseKeepsJobsToFewerThreadsUntilToldOtherwise)
{
    ASSERT_EQ(pool_start(workers, &errors, 6), 0);
    EXPECT_EQ(pool_used(workers), 6u);
    for (uint32_t used : {2u, 1u, 3u}) {
        SCOPED_TRACE(testing::Message() << used << " threads in use");
        pool_use(workers, used);
        EXPECT_EQ(pool_used(workers), used);
        for (int region = 0; region < 3; region++) {
            thread_census census;
            pool_run(workers, count_thread, &census, 12);
            EXPECT_EQ(census.runs.load(), 12u);
            EXPECT_LE(census.most.load(), used);
        }
    }
    pool_use(workers, 0);
    EXPECT_EQ(pool_used(workers), 1u);
    pool_use(workers, 99);
    EXPECT_EQ(pool_used(workers), 6u);
    // All six meet in one job: the workers left out woke when the count grew.
    meeting m;
    m.expected = 6;
    pool_run(workers, meet, &m, 6);
    EXPECT_EQ(m.met.load(), 6u);
    pool_use(workers, 2);
    ASSERT_EQ(pool_start(workers, &errors, 4), 0);
    EXPECT_EQ(pool_used(workers), 4u);
}

TEST_F(PoolTest, StartRefusesCountsOutOfRangeAndStopLeavesTheCallerAlone)
{
    reports_clear(&errors);
    for (uint32_t threads : {0u, POOL_THREADS_MAX + 1}) {
        EXPECT_EQ(pool_start(workers, &errors, threads), -1) << threads;
        EXPECT_EQ(last_report(&errors), "Thread count out of range");
        EXPECT_EQ(pool_threads(workers), 1u);
    }
    ASSERT_EQ(pool_start(workers, &errors, 3), 0);
    ASSERT_EQ(pool_start(workers, &errors, 2), 0); // a second start replaces the first
    EXPECT_EQ(pool_threads(workers), 2u);
    pool_stop(workers);
    EXPECT_EQ(pool_threads(workers), 1u);
    part_log log;
    log.expected_parts = 3;
    pool_run(workers, log_part, &log, 3); // on the caller alone
    for (uint32_t part = 0; part < 3; part++)
        EXPECT_EQ(log.runs[part].load(), 1u);
}

// Two pools, each driven by a thread of its own at the same time: every part
// of each runs once, and only on the threads of its own pool.
TEST_F(PoolTest, TwoPoolsRunSideBySide)
{
    pool *other = pool_create();
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(pool_start(workers, &errors, 3), 0);
    ASSERT_EQ(pool_start(other, &errors, 4), 0);
    struct region_log {
        part_log parts;
        std::array<std::thread::id, 16> ran_on{};
    };
    struct driven {
        pool *workers;
        uint32_t parts;
        uint32_t failures = 0;
        std::vector<std::thread::id> threads; // every thread a part ran on
    };
    const auto drive = [](driven *d) {
        for (int region = 0; region < 200; region++) {
            region_log log;
            log.parts.expected_parts = d->parts;
            pool_run(
                d->workers,
                [](void *context, uint32_t part, uint32_t parts) {
                    auto *r = static_cast<region_log *>(context);
                    r->ran_on[part] = std::this_thread::get_id();
                    log_part(&r->parts, part, parts);
                },
                &log, d->parts);
            for (uint32_t part = 0; part < d->parts; part++) {
                d->failures += log.parts.runs[part].load() == 1u ? 0u : 1u;
                d->threads.push_back(log.ran_on[part]);
            }
            d->failures += log.parts.wrong_count.load();
        }
    };
    driven first{workers, 7};
    driven second{other, 13};
    std::thread a(drive, &first);
    std::thread b(drive, &second);
    a.join();
    b.join();
    EXPECT_EQ(first.failures, 0u);
    EXPECT_EQ(second.failures, 0u);
    for (const std::thread::id id : first.threads)
        EXPECT_EQ(std::count(second.threads.begin(), second.threads.end(), id), 0);
    pool_destroy(other);
}

// The default thread count follows what taskset leaves the process, not the machine.
TEST(PoolCores, FollowTheCoresTheProcessMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(pool_usable_cores(), static_cast<uint32_t>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all))
        first++;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const uint32_t narrowed = pool_usable_cores();
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(narrowed, 1u);
}

} // namespace pool_test
