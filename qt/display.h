// Opening the window system. Without a display Qt would print half a page
// and abort; the desktop program says so in one line and ends with
// DISPLAY_MISSING_STATUS instead, so that `make run` can start the console.
#pragma once

constexpr int DISPLAY_MISSING_STATUS = 1;

// Call just before the QApplication is made, with the program's arguments:
// until display_guard_end, what Qt and the window system's libraries write
// to standard error is held back, and a fatal failure to start ends the
// program with the one line on standard error and DISPLAY_MISSING_STATUS.
void display_guard_begin(int argc, char **argv);
// Call once the QApplication exists: what was held back is written out, and
// Qt's messages go where they went before.
void display_guard_end();
