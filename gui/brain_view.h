// Overlays of the Terrain view that read the watched being's mind: the brain
// as a slowly turning cloud of the cells that changed most, and the braincode listing.
#pragma once

struct gui_context;

// The brain overlay: only with a watched being and an empty error log; advances the context's spin by 2.
void draw_brain(gui_context *context);
// The braincode listing of the watched being, header first, in 252.
void draw_braincode(gui_context *context);
