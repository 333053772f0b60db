#include "gui/brain_view.h"

#include <cstdint>

#include "entity/being.h"
#include "gui/context.h"
#include "toolkit/error.h"
#include "universe/command_info.h"
#include "universe/sim.h"

namespace {

constexpr int32_t BRAIN_SIDE = 32;
constexpr int32_t CHANGE_SHOWN = 31; // cells whose change is above this are drawn

struct listing_target {
    draw_target target;
    int32_t x;
};

void listing_line(int32_t line, const char *text, void *data)
{
    listing_target *listing = static_cast<listing_target *>(data);
    const line_walker walker = {draw_plot_solid, &listing->target};
    draw_text_within(text, listing->x, 68 + 14 * line, &walker, listing->target.width, listing->target.height);
}

void brain_plot(draw_target *target, int32_t x, int32_t y)
{
    draw_plot_solid(x, y, 0, 0, target);
}

} // namespace

void draw_brain(gui_context *context)
{
    being *watched = context->world->selected;
    if (watched == nullptr || error_log_count(&context->world->errors) != 0)
        return;
    draw_target target = draw_target_of(&context->area, DRAW_KIND_TERRAIN, DRAW_WHITE);
    if (target.pixels == nullptr)
        return;
    const uint8_t *brain = being_brain(watched);
    vector2 t;
    vector2 s;
    vector_direction(&t, context->view.tilt, 105);
    vector_direction(&s, context->view.spin, 23);
    const int32_t hx = t.x * 1152 >> 8;
    const int32_t l = -(s.x * t.y >> 8);
    const int32_t m = t.x * s.x >> 8;
    const int32_t n = -(s.y * t.x >> 8);
    int32_t o = (hx + l + (s.y * t.y >> 8)) * -16;
    int32_t q = ((t.y * 1152 >> 8) + m + n) * -16;
    int32_t u = -16 * s.x - 16 * s.y;
    const int32_t row_v = t.y * 1152 >> 8;
    const int32_t layer_o = s.y * t.y >> 8;
    const int32_t centre_x = target.width / 2;
    const int32_t centre_y = target.height / 2 - 100;
    for (int32_t z = 0; z < BRAIN_SIDE; z++) {
        int32_t v = q;
        int32_t w = o;
        for (int32_t y = 0; y < BRAIN_SIDE; y++) {
            int32_t a = w;
            int32_t b = v;
            int32_t cc = u;
            const uint8_t *cells = brain + y * BRAIN_SIDE + z * BRAIN_SIDE * BRAIN_SIDE;
            for (int32_t x = 0; x < BRAIN_SIDE; x++) {
                if ((cells[x] ^ cells[x + BRAIN_LAYER]) > CHANGE_SHOWN) {
                    const int32_t d = (b >> 11) + 256;
                    const int32_t sx = centre_x + (cc * d >> 17);
                    const int32_t sy = centre_y + (a * d >> 17);
                    brain_plot(&target, sx, sy);
                    if (b > 0) {
                        brain_plot(&target, sx - 1, sy);
                        brain_plot(&target, sx + 1, sy);
                        brain_plot(&target, sx, sy - 1);
                        brain_plot(&target, sx, sy + 1);
                    }
                }
                a += l;
                b += m;
                cc += s.y;
            }
            v += row_v;
            w += hx;
        }
        o += layer_o;
        q += n;
        u += s.x;
    }
    context->view.spin = static_cast<uint8_t>(context->view.spin + 2);
}

void draw_braincode(gui_context *context)
{
    being *watched = context->world->selected;
    if (watched == nullptr)
        return;
    listing_target listing = {draw_target_of(&context->area, DRAW_KIND_TERRAIN, DRAW_WHITE), 0};
    if (listing.target.pixels == nullptr)
        return;
    listing.x = listing.target.width / 2 - 252;
    command_braincode_listing(watched, listing_line, &listing);
}
