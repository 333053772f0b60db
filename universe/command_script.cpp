// Loading a Quillscript program through the command layer; kept apart so the
// file commands do not pull in the script machinery.
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command_load.h"
#include "universe/sim_script.h"

namespace {

int32_t command_load_script(Simulation *group, file_buffer *buffer)
{
    if (sim_script_load_text(group, buffer) != 0)
        return error_report("Failed to interpret file", "universe/command", __LINE__);
    return 0;
}

} // namespace

int32_t command_script(Simulation *group, const char *argument, command_output output)
{
    return command_load(group, argument, output, command_load_script);
}
