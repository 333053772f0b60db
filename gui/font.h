// The segment font: every character is up to sixteen straight segments in a
// cell 8 pixels wide, walked with the line walker so the caller's callback
// decides where and in what colour the points land.
#pragma once

#include <cstdint>

#include "toolkit/math.h"

constexpr int32_t FONT_CELL_WIDTH = 8;

// The 16-bit segment mask of a character; lower case as upper case, 0 for
// characters that draw nothing (space, "#", "$", ... and every byte outside 32-126).
uint16_t draw_glyph_mask(char character);
// Walks the segments of mask in the cell whose top left corner is (x, y).
void font_draw_mask(uint16_t mask, int32_t x, int32_t y, const line_walker *walker);
// Draws text from (x, y), character k at x + 8k, up to the first byte below 32.
void draw_text(const char *text, int32_t x, int32_t y, const line_walker *walker);
// draw_text for a walker that clips to width x height: characters whose cells
// lie wholly outside are skipped, which leaves the same pixels, only sooner.
void draw_text_within(const char *text, int32_t x, int32_t y, const line_walker *walker, int32_t width, int32_t height);
