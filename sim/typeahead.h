// Lines typed on a terminal while a run goes on, read between cycles without
// waiting: stop ends the run, quit ends the run and then the program, and any
// other line waits until the run is over. Piped input is never read this way,
// so a batch job keeps its strict order.
#pragma once

#include <cstdint>
#include <string>

enum typed_kind : int32_t {
    TYPED_STOP = 0, // the line's command is stop
    TYPED_QUIT = 1, // quit, exit or close
    TYPED_LATER = 2, // anything else: run once the run is over
    TYPED_NOTHING = 3,
};

// What a line typed during a run does, by its command (in any case).
typed_kind typed_line_kind(const char *line);

// Reads what descriptor has ready without waiting and hands each whole line
// (without its line break) to take; a part line stays in pending. 0; 1 when
// an end of input was typed (Ctrl-D on a terminal); -1 once the descriptor
// has hung up or failed, and will give nothing more.
int32_t typed_read(int descriptor, std::string &pending, void (*take)(const char *line));
