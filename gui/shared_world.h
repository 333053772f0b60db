// The desktop program's File menu items for whole worlds and the history:
// "Save World..." and "Save History...", through the console's own commands.
#pragma once

#include <cstdint>

struct gui_context;

// Writes the context's world as a world file that "Open..." restores: 1 when written, 0 otherwise.
int32_t shared_save_world(gui_context *context, const char *name);
// Writes the population's history so far as CSV: 1 when written, 0 otherwise.
int32_t shared_save_history(gui_context *context, const char *name);
