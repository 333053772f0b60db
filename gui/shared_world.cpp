#include "gui/shared_world.h"

#include <cstring>

#include "universe/command_world.h"
#include "universe/sim.h"

namespace {

// The commands write their line only when the file was written.
bool file_written = false;

void note_written(const char *text)
{
    // The only other line they write says that another file operation is under way.
    file_written = text != nullptr && std::strncmp(text, "File interaction in use", 23) != 0;
}

int32_t shared_run(command_operation operation, const char *name)
{
    file_written = false;
    operation(sim_group(), name, note_written);
    return file_written ? 1 : 0;
}

} // namespace

int32_t shared_save_world(const char *name)
{
    return shared_run(command_checkpoint, name);
}

int32_t shared_save_history(const char *name)
{
    return shared_run(command_history, name);
}
