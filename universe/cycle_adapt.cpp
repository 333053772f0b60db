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

uint32_t longer(uint32_t length)
{
    return length * 2 > ADAPT_WAIT_MOST ? ADAPT_WAIT_MOST : length * 2;
}

} // namespace

cycle_adapt cycle_adapt_start(uint32_t most)
{
    const uint32_t all = most > 0 ? most : 1;
    // Fewer threads are tried soon: a busy machine is best found early, and
    // a quiet one loses one window.
    return cycle_adapt{all, all, all, 0, 0, false, 1, ADAPT_WAIT_FIRST, ADAPT_WAIT_FIRST, ADAPT_WAIT_FIRST, all};
}

uint32_t cycle_adapt_window(cycle_adapt &adapt, uint64_t time)
{
    if (adapt.trying != adapt.count) {
        // The try is judged after one more window on the count in use.
        adapt.tried = time;
        adapt.after_try = true;
        adapt.trying = adapt.count;
        return adapt.trying;
    }
    if (adapt.after_try) {
        adapt.after_try = false;
        const uint32_t tried_count = adapt.tried_count;
        const bool was_up = tried_count > adapt.count;
        // Kept when it beat the windows around it by a margin, so noise
        // alone does not move the count.
        const uint64_t around = adapt.last_best + time;
        if (2 * adapt.tried + around / 32 < around) {
            adapt.count = tried_count;
            adapt.trying = tried_count;
            adapt.last_best = adapt.tried;
            adapt.wait_down_length = ADAPT_WAIT_FIRST;
            adapt.wait_up_length = ADAPT_WAIT_FIRST;
            adapt.wait_up = adapt.wait_up_length;
            adapt.wait_down = adapt.wait_down_length;
            return adapt.trying;
        }
        if (was_up)
            adapt.wait_up_length = longer(adapt.wait_up_length);
        else
            adapt.wait_down_length = longer(adapt.wait_down_length);
        adapt.wait_up = adapt.wait_up_length;
        adapt.wait_down = adapt.wait_down_length;
    }
    adapt.last_best = time;
    const uint32_t up = count_above(adapt.count, adapt.most);
    const uint32_t down = count_below(adapt.count);
    if (up != adapt.count && adapt.wait_up > 0)
        adapt.wait_up--;
    if (down != adapt.count && adapt.wait_down > 0)
        adapt.wait_down--;
    if (up != adapt.count && adapt.wait_up == 0)
        adapt.trying = up;
    else if (down != adapt.count && adapt.wait_down == 0)
        adapt.trying = down;
    adapt.tried_count = adapt.trying;
    return adapt.trying;
}
