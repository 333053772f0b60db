#include "gui/lanes.h"

#include "gui/context.h"

namespace {

// The processor's features are the same for the whole run: found once.
bool lanes_available()
{
#ifdef QUILLMOOR_GUI_AVX2
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

} // namespace

bool draw_lanes_on(const gui_context *context)
{
    return context->lanes_wanted && lanes_available();
}

bool draw_lanes_use(gui_context *context, bool wanted)
{
    context->lanes_wanted = wanted;
    return draw_lanes_on(context);
}
