/*
 * Decides whether the AVX2 passes run, joining a switchable wish with a processor check made once
 * and then kept.
 */
#include "gui/lanes.h"

namespace {

bool lanes_available()
{
#ifdef QUILLMOOR_GUI_AVX2
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

bool lanes_wanted = true;

} // namespace

bool draw_lanes_on()
{
    return lanes_wanted && lanes_available();
}

bool draw_lanes_use(bool wanted)
{
    lanes_wanted = wanted;
    return draw_lanes_on();
}
