// Whether the drawing's eight- and thirty-two-lane passes (built for AVX2)
// run: only where the machine has AVX2, and while wanted (the default). Every
// pass gives the same pixels either way.
#pragma once

struct gui_context;

// True when the lane passes run now for the context's drawing.
bool draw_lanes_on(const gui_context *context);
// Wants them or not (each context starts wanting them); true when they now run.
bool draw_lanes_use(gui_context *context, bool wanted);
