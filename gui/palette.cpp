#include "gui/palette.h"

#include <array>
#include <cstddef>

namespace {

struct control_point {
    int32_t index;
    int32_t red;
    int32_t green;
    int32_t blue;
};

// Indices must rise from 0 to 255, since each neighbouring pair fills the entries between them and
// nothing else fills the ramp.
constexpr std::array<control_point, 8> points = {{
    {0, 0, 0, 0},
    {106, 43, 70, 120},
    {125, 107, 201, 202},
    {128, 255, 255, 239},
    {150, 88, 169, 79},
    {190, 8, 15, 7},
    {208, 208, 216, 206},
    {255, 255, 255, 255},
}};

// 255 * 257 is 65535, and the high byte of v * 257 is v again, so the 8-bit copy loses nothing at
// a control point.
constexpr int32_t WIDEN = 257;

// The ramp between the control points, then the drawing's own four entries: made once, by the compiler.
constexpr std::array<uint16_t, DRAW_PALETTE_VALUES> palette_make()
{
    std::array<uint16_t, DRAW_PALETTE_VALUES> palette{};
    for (std::size_t p = 0; p + 1 < points.size(); p++) {
        const control_point &from = points[p];
        const control_point &to = points[p + 1];
        const int32_t span = to.index - from.index;
        for (int32_t j = from.index; j < to.index; j++) {
            const int32_t c[3][2] = {{from.red, to.red}, {from.green, to.green}, {from.blue, to.blue}};
            for (int32_t k = 0; k < 3; k++) {
                const int32_t c0 = c[k][0] * WIDEN;
                const int32_t c1 = c[k][1] * WIDEN;
                palette[static_cast<std::size_t>(j * 3 + k)] =
                    static_cast<uint16_t>((c0 * (to.index - j) + c1 * (j - from.index)) / span);
            }
        }
    }
    const control_point &last = points.back();
    palette[255 * 3 + 0] = static_cast<uint16_t>(last.red * WIDEN);
    palette[255 * 3 + 1] = static_cast<uint16_t>(last.green * WIDEN);
    palette[255 * 3 + 2] = static_cast<uint16_t>(last.blue * WIDEN);

    constexpr std::array<std::array<uint16_t, 3>, 4> own = {{
        {65535, 65535, 65535}, // 252 white
        {0x5500, 0x5500, 0xEEFF}, // 253 blue
        {0x777F, 0, 0}, // 254 dark red
        {0xEEFF, 0, 0}, // 255 red
    }};
    for (int32_t i = 0; i < 4; i++)
        for (int32_t k = 0; k < 3; k++)
            palette[static_cast<std::size_t>((DRAW_WHITE + i) * 3 + k)] =
                own[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    return palette;
}

constexpr std::array<uint16_t, DRAW_PALETTE_VALUES> palette = palette_make();

} // namespace

void draw_palette(uint16_t out[DRAW_PALETTE_VALUES])
{
    for (int32_t i = 0; i < DRAW_PALETTE_VALUES; i++)
        out[i] = palette[static_cast<std::size_t>(i)];
}

void draw_palette_bytes(uint8_t out[DRAW_PALETTE_VALUES])
{
    for (int32_t i = 0; i < DRAW_PALETTE_VALUES; i++)
        out[i] = static_cast<uint8_t>(palette[static_cast<std::size_t>(i)] >> 8);
}
