// Its own test program: it replaces the global allocation functions to count
// them, which must not leak into the other suites.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/world.h"
#include "universe/sim.h"

// Atomic, so that allocations made on different threads are all counted.
static std::atomic<uint64_t> allocations{0};

static void *counted_allocation(std::size_t size)
{
    // Counts the request even if it fails. malloc may return null for 0 bytes, which would look
    // like a failure, so at least one byte is asked for.
    allocations++;
    return std::malloc(size ? size : 1);
}

[[gnu::noinline]] void *operator new(std::size_t size)
{
    if (void *p = counted_allocation(size))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void *operator new[](std::size_t size)
{
    if (void *p = counted_allocation(size))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return counted_allocation(size);
}

[[gnu::noinline]] void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return counted_allocation(size);
}

// Each form of delete must end in free, since the memory came from malloc.
[[gnu::noinline]] void operator delete(void *p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void *p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

TEST(SimCycle, NothingIsAllocatedPerCycle)
{
    Simulation *group = support::new_world(5);
    sim_cycle(group);
    const uint64_t before = allocations.load();
    for (int i = 0; i < 20; i++)
        sim_cycle(group);
    EXPECT_EQ(allocations.load(), before);
    EXPECT_GT(group->being_count, 0u);
}
