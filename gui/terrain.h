// The landscape of the Terrain view: the fine heights seen at ground level
// from the watched being, looking the way it faces, one ray per column.
#pragma once

// Fills the terrain view (black without a watched being).
void draw_terrain();
