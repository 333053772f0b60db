// Whether the drawing's eight- and thirty-two-lane passes (built for AVX2)
// run: only where the machine has AVX2, and while wanted (the default). Every
// pass gives the same pixels either way.
#pragma once

// True when the lane passes run now.
bool draw_lanes_on();
// Wants them or not; true when they now run.
bool draw_lanes_use(bool wanted);
