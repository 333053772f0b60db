// Measuring and test tooling of the desktop program, off unless the
// environment asks for it:
//   QUILLMOOR_PAINT_TIMES=S   time the simulation, the drawing and the copy to
//                             the screen for S seconds, print the figures on
//                             standard error and end the program
//   QUILLMOOR_FREEZE_AFTER=S  after S seconds stop at a frame shown in every
//   QUILLMOOR_FREEZE_DIR=DIR  window, set the windows side by side, write each
//                             window's layer pixels and its place (and the
//                             History window's picture and place) into DIR,
//                             then end at the end of standard input
#pragma once

#include <cstdint>

// Reads the environment and sets up what it asks for; call just before shell_start.
// 0 when nothing or something valid was asked, -1 (with a line on standard
// error) for a value it cannot use.
int32_t probe_begin();

// The names of the files the freeze writes into its folder.
constexpr const char *PROBE_READY_FILE = "ready";
// "frames N", then per window "index id x y width height": its X window, where
// its view sits in it and the view's size.
constexpr const char *PROBE_WINDOWS_FILE = "windows.txt";
constexpr const char *PROBE_VIEW_FILE = "view-%d.raw"; // width x height palette indices, rows top first
// "id x y width height" of the History window and its picture in it; the
// picture as RGB bytes, rows top first. Only while the window is shown.
constexpr const char *PROBE_HISTORY_FILE = "history.txt";
constexpr const char *PROBE_HISTORY_PIXELS = "history.rgb";
