#include "gui/shared_world.h"

#include "gui/shared_state.h"
#include "universe/command_world.h"

int32_t shared_save_world(gui_context *context, const char *name)
{
    return shared_file_command(context, command_checkpoint, name) ? 1 : 0;
}

int32_t shared_save_history(gui_context *context, const char *name)
{
    return shared_file_command(context, command_history, name) ? 1 : 0;
}
