// Animations of the world: the console's animate command draws a view (as
// snapshot does, through a drawing context of its own for each frame) every
// time the clock reaches a whole multiple of a time, and gathers the frames
// into an animated GIF in memory. The file is written whole, through the one
// file writer, when the animation ends: animate off, another animate, or the
// end of the world. The animation is the console's own record, plugged into
// the world it watches (sim_attach); drawing a frame leaves the world's
// future as it was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "universe/command.h"

struct Simulation;

// The most bytes an animation gathers: past it the file is written and the
// animation ends, so a long run cannot take all the memory.
constexpr size_t ANIMATE_BYTES_MAX = size_t{256} << 20;

// "animate VIEW FILE.gif every TIME": VIEW as for snapshot (map, terrain,
// control or all), TIME as for run; any animation before it is finished
// first. "animate off" finishes it; "animate" alone says what is animated.
int32_t command_animate(Simulation *group, const char *argument, command_output output);
// Finishes group's animation, if any, as animate off does (what it says goes
// to output): for the end of a program. 0, or -1 when its file could not be
// written (after the report).
int32_t animate_finish(Simulation *group, command_output output);
