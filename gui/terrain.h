// The landscape of the Terrain view: the fine heights seen at ground level
// from the watched being, looking the way it faces, one ray per column.
#pragma once

// Fills the terrain view (black without a watched being).
void draw_terrain();
// The same pixels ray by ray, as the march is written; kept to check draw_terrain against.
void draw_terrain_plain();
