/*
 * Draws text as straight strokes. A table built at compile time turns a character into a 16-bit
 * mask, and each set bit picks one segment, which font_draw_mask passes to the line walker, offset
 * by the cell's corner. The text functions look up and draw character after character until a byte
 * below 32. Nothing here changes between calls, and the plotting is left to the walker's callback.
 */
#include "gui/font.h"

#include <array>

namespace {

// A stroke starts at (x, y) in the cell and runs by (dx, dy); a run of 0, 0 is a dot.
struct segment {
    uint16_t bit;
    int8_t x;
    int8_t y;
    int8_t dx;
    int8_t dy;
};

// Example: '1' is 0x1800, bits 0x1000 and 0x0800, the upper and lower strokes of the right side.
constexpr std::array<segment, 16> segments = {{
    {0x8000, 3, 8, 0, 0}, // dot at the bottom
    {0x4000, 3, 2, 0, 0}, // dot at the top
    {0x2000, 0, 0, 5, 0},
    {0x1000, 6, 0, 0, 4},
    {0x0800, 6, 4, 0, 3},
    {0x0400, 0, 8, 5, 0},
    {0x0200, 0, 4, 0, 4},
    {0x0100, 0, 0, 0, 3},
    {0x0080, 3, 4, 3, 0},
    {0x0040, 0, 4, 3, 0},
    {0x0020, 3, 4, 0, 4},
    {0x0010, 3, 5, 3, 3},
    {0x0008, 3, 5, -3, 3},
    {0x0004, 3, 3, 3, -3},
    {0x0002, 0, 0, 3, 3},
    {0x0001, 3, 0, 0, 4},
}};

constexpr std::array<uint16_t, 95> make_masks()
{
    std::array<uint16_t, 95> m{};
    auto set = [&m](char c, uint16_t mask) { m[static_cast<size_t>(c - 32)] = mask; };
    set('!', 0x8001);
    set('"', 0x0101);
    set('\'', 0x0001);
    set('(', 0x0014);
    set(')', 0x000A);
    set('*', 0x00FF);
    set('+', 0x00E1);
    set(',', 0x0008);
    set('-', 0x00C0);
    set('.', 0x8000);
    set('/', 0x000C);
    set('0', 0x3F00);
    set('1', 0x1800);
    set('2', 0x36C0);
    set('3', 0x3CC0);
    set('4', 0x19C0);
    set('5', 0x2DC0);
    set('6', 0x2FC0);
    set('7', 0x3800);
    set('8', 0x3FC0);
    set('9', 0x3DC0);
    set(':', 0xC000);
    set(';', 0x4008);
    set('=', 0x04C0);
    set('?', 0xA004);
    set('A', 0x3BC0);
    set('B', 0x3CA1);
    set('C', 0x2700);
    set('D', 0x3C21);
    set('E', 0x27C0);
    set('F', 0x23C0);
    set('G', 0x2F80);
    set('H', 0x1BC0);
    set('I', 0x2421);
    set('J', 0x1E00);
    set('K', 0x0354);
    set('L', 0x0700);
    set('M', 0x1B06);
    set('N', 0x1B12);
    set('O', 0x3F00);
    set('P', 0x33C0);
    set('Q', 0x3F10);
    set('R', 0x33D0);
    set('S', 0x2DC0);
    set('T', 0x2021);
    set('U', 0x1F00);
    set('V', 0x030C);
    set('W', 0x1B18);
    set('X', 0x001E);
    set('Y', 0x11E0);
    set('Z', 0x240C);
    set('[', 0x2700);
    set('\\', 0x0012);
    set(']', 0x3402);
    set('_', 0x0400);
    set('`', 0x0002);
    set('{', 0x244A);
    set('|', 0x0021);
    set('}', 0x2494);
    // Must follow the capitals, whose finished masks it copies: 'a', entry 65, takes entry 33.
    for (char c = 'a'; c <= 'z'; c++)
        m[static_cast<size_t>(c - 32)] = m[static_cast<size_t>(c - 'a' + 'A' - 32)];
    return m;
}

constexpr std::array<uint16_t, 95> masks = make_masks();

} // namespace

uint16_t draw_glyph_mask(char character)
{
    const int32_t code = static_cast<uint8_t>(character);
    if (code < 32 || code > 126)
        return 0;
    return masks[static_cast<size_t>(code - 32)];
}

void font_draw_mask(uint16_t mask, int32_t x, int32_t y, const line_walker *walker)
{
    for (const segment &s : segments) {
        if ((mask & s.bit) != 0)
            line_walk(x + s.x, y + s.y, s.dx, s.dy, walker);
    }
}

void draw_text(const char *text, int32_t x, int32_t y, const line_walker *walker)
{
    if (text == nullptr)
        return;
    // The cast matters where char is signed: bytes from 128 up take a blank cell instead of ending
    // the text.
    for (int32_t k = 0; static_cast<uint8_t>(text[k]) >= 32; k++)
        font_draw_mask(draw_glyph_mask(text[k]), x + FONT_CELL_WIDTH * k, y, walker);
}

void draw_text_within(const char *text, int32_t x, int32_t y, const line_walker *walker, int32_t width, int32_t height)
{
    // A cell covers x .. x + 6 and y .. y + 8 (one more each for bold text).
    if (text == nullptr || y > height || y + 9 < 0)
        return;
    for (int32_t k = 0; static_cast<uint8_t>(text[k]) >= 32; k++) {
        const int32_t left = x + FONT_CELL_WIDTH * k;
        // Later cells lie further right still, so the rest of the text is outside too.
        if (left >= width)
            return;
        // Later characters may still reach the view: with x = -20, those at -20 and -12 are
        // skipped and the one at -4 is drawn.
        if (left + 8 < 0)
            continue;
        font_draw_mask(draw_glyph_mask(text[k]), left, y, walker);
    }
}
