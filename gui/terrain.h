// The landscape of the Terrain view: the fine heights seen at ground level
// from the watched being, looking the way it faces, one ray per column.
#pragma once

// Fills the terrain view (black without a watched being).
void draw_terrain();
// Lets draw_terrain march eight columns at a time where the machine can
// (the default) or not; true when it now will. The pixels are the same.
bool draw_terrain_lanes_use(bool wanted);
// The same pixels ray by ray, as the march is written; kept to check draw_terrain against.
void draw_terrain_plain();
// draw_terrain as draw_views makes it: when the viewer's cell, facing, the
// view's size and the fine heights (draw_fine_version) are those of the last
// landscape, its pixels are copied back instead of marched again. True when it marched.
bool draw_landscape();
// Forgets the last landscape, so the next draw_landscape marches.
void draw_landscape_forget();
