#include "universe/cycle_adapt.h"

namespace {

// Counts go by halves, from all the threads down to one.
uint32_t count_below(uint32_t count)
{
    return count > 1 ? (count + 1) / 2 : 1;
}

uint32_t count_above(uint32_t count, uint32_t most)
{
    const uint32_t up = count * 2 > most ? most : count * 2;
    // Halving the most rounds up: doubling that back may pass most by one.
    return up + 1 >= most ? most : up;
}

} // namespace

cycle_adapt cycle_adapt_start(uint32_t most)
{
    const uint32_t all = most > 0 ? most : 1;
    return cycle_adapt{all, all, all, 0, 0, false};
}

uint32_t cycle_adapt_window(cycle_adapt &adapt, uint64_t time)
{
    adapt.windows++;
    if (adapt.trying != adapt.count) {
        // A probe: kept when it beat the window before it by a margin, so
        // noise alone does not move the count.
        if (time + time / 16 < adapt.last_best) {
            adapt.count = adapt.trying;
            adapt.last_best = time;
        }
    } else {
        adapt.last_best = time;
    }
    adapt.trying = adapt.count;
    if (adapt.windows % ADAPT_PROBE_EVERY == 0 && adapt.most > 1) {
        const uint32_t up = count_above(adapt.count, adapt.most);
        const uint32_t down = count_below(adapt.count);
        // Alternately up and down, where there is room.
        bool try_up = adapt.probe_up ? up != adapt.count : down == adapt.count;
        adapt.probe_up = !adapt.probe_up;
        adapt.trying = try_up ? up : down;
    }
    return adapt.trying;
}
