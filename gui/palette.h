// The 256-entry palette that every view's pixel indices refer to: heights
// map straight to colours (deep water black, blue, pale sand at 128, green,
// dark forest, grey rock, white peaks), and 252-255 are the drawing's own.
#pragma once

#include <cstdint>

constexpr int32_t DRAW_PALETTE_ENTRIES = 256;
constexpr int32_t DRAW_PALETTE_VALUES = DRAW_PALETTE_ENTRIES * 3;

constexpr uint8_t DRAW_BLACK = 0;
constexpr uint8_t DRAW_WHITE = 252;
constexpr uint8_t DRAW_BLUE = 253;
constexpr uint8_t DRAW_DARK_RED = 254;
constexpr uint8_t DRAW_RED = 255;

// Fills out with 256 entries of red, green, blue, each 0-65535 (8-bit values widened by 257).
void draw_palette(uint16_t out[DRAW_PALETTE_VALUES]);
// The same entries as 8-bit values (the high byte of each), for picture files.
void draw_palette_bytes(uint8_t out[DRAW_PALETTE_VALUES]);
