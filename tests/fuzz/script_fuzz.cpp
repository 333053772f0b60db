// A Quillscript program: parsed, loaded into the small world with the
// bindings attached and the trace on for the selected being, run by the
// script pass for every awake being a few times, and when it is still loaded
// then, one whole cycle meets what it left in the beings.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "script/interpret.h"
#include "universe/sim_script.h"

namespace {

// Far longer than any script worth running; the parser's tables fill long before.
constexpr size_t INPUT_LIMIT = 1 << 16;
// Each being's run stops at 4096 statements, so a few passes of six beings
// stay quick; a whole cycle (the weather above all) costs far more.
constexpr uint32_t PASSES = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INPUT_LIMIT)
        return 0;
    Simulation *group = fuzz_world::restore();
    file_buffer *text = fuzz_world::buffer_of(data, size);
    if (text == nullptr)
        return 0;
    const int32_t loaded = sim_script_load_text(group, text);
    file_buffer_free(text);
    FUZZ_CHECK(loaded == 0 || loaded == -1);
    FUZZ_CHECK((loaded == 0) == (group->interpreter != nullptr));
    if (loaded != 0)
        return 0;
    for (uint32_t pass = 0; pass < PASSES && group->interpreter != nullptr; pass++)
        sim_script_cycle(group);
    if (group->interpreter != nullptr)
        sim_cycle(group);
    const file_buffer *trace = script_trace_buffer(&group->script.trace);
    if (trace != nullptr)
        FUZZ_CHECK(trace->location < trace->size);
    sim_script_free(group);
    return 0;
}
