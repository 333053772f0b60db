// How many of a world's threads its cycle uses, when left to choose: on a
// machine other programs also load, fewer threads can finish a day sooner
// (a thread the machine takes away holds up every region it has a part of).
// The cycle is timed a window of cycles at a time; now and then a window
// runs on the next count down or up, between two windows on the count in
// use, and the count moves there when that window beat the mean of the two
// around it: the work of a day drifts from hour to hour, and the windows on
// either side take the drift out. A direction that lost waits twice as long
// before it is tried again, so a quiet machine pays for few tries. The count
// changes only how the work is split, never the result, so timing decides
// nothing but speed.
#pragma once

#include <cstdint>

constexpr uint32_t ADAPT_WINDOW = 32; // cycles timed together: as many odd minutes as even
constexpr uint32_t ADAPT_WAIT_FIRST = 4; // windows before a direction is tried
constexpr uint32_t ADAPT_WAIT_MOST = 64;

struct cycle_adapt {
    uint32_t most; // the threads the world has
    uint32_t count; // the count that did best so far
    uint32_t trying; // the count of the window being timed
    uint64_t last_best; // the time of the last window on count
    uint64_t tried; // the time of the window on trying, while the window after it runs
    bool after_try; // the window running is the one after a try
    uint32_t wait_down; // windows on count before fewer threads are tried, and its length
    uint32_t wait_up;
    uint32_t wait_down_length;
    uint32_t wait_up_length;
    uint32_t tried_count; // the count of the last try
};

// Starts on all of most threads.
cycle_adapt cycle_adapt_start(uint32_t most);
// Takes the time of the window just ended (any unit, the same every call)
// and returns the count for the next window.
uint32_t cycle_adapt_window(cycle_adapt &adapt, uint64_t time);
