// Pictures of the world without a window: the console's snapshot command
// draws the views once from the current state, through a drawing context of
// its own made for the one command (the console keeps no drawing memory),
// and writes them as a PNG file.
#pragma once

#include <cstdint>
#include <vector>

#include "universe/command.h"

struct Simulation;

constexpr int32_t SNAPSHOT_MAP = 1;
constexpr int32_t SNAPSHOT_TERRAIN = 2;
constexpr int32_t SNAPSHOT_CONTROL = 4;
constexpr int32_t SNAPSHOT_ALL = 7;

// "snapshot VIEW FILE": VIEW is map, terrain, control or all (the three side
// by side, in window order); the control view shows the watched being's description.
int32_t command_snapshot(Simulation *group, const char *argument, command_output output);

// The views named by the first word of argument (map, terrain, control or
// all, in any case), or 0; *file becomes what follows the space or tab after
// it, or null when nothing does.
int32_t snapshot_views(const char *argument, const char **file);

// Draws the views of group and copies the picture of views (SNAPSHOT_*)
// into pixels, rows top first; *width and *height receive its size. 0, or
// -1 after a report when views names none or no memory could be had.
int32_t snapshot_pixels(Simulation *group, int32_t views, std::vector<uint8_t> *pixels, int32_t *width,
                        int32_t *height);
