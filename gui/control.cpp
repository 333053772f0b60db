#include "gui/control.h"

#include "gui/context.h"
#include "gui/font.h"
#include "gui/name_grid.h"
#include "universe/sim.h"

namespace {

constexpr int32_t MARGIN = 8;

uint8_t control_plot(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *target)
{
    control_state *state = static_cast<control_state *>(target);
    draw_target *t = &state->view;
    t->colour = state->name_mode != 0 ? DRAW_BLUE : DRAW_WHITE;
    draw_plot_solid(x, y, step_x, step_y, t);
    if (state->bold != 0)
        draw_plot_solid(x + 1, y + 1, step_x, step_y, t);
    return 0;
}

} // namespace

line_walker control_walker(control_state *state)
{
    return {control_plot, state};
}

void control_markup_reset(control_state *state)
{
    state->bold = 0;
    state->name_mode = 0;
    state->name_number = 1;
}

void draw_control_text(control_state *state, const char *text, int32_t x, int32_t y, const line_walker *walker)
{
    if (text == nullptr)
        return;
    int32_t cells = 0;
    for (int32_t i = 0;; i++) {
        const uint8_t ch = static_cast<uint8_t>(text[i]);
        if (ch < 32 || ch >= 128)
            return;
        if (ch == '<') {
            state->bold = 1;
            cells++;
            continue;
        }
        if (ch == '>') {
            state->bold = 0;
            continue;
        }
        if (ch == '*') {
            if (state->name_mode != 0)
                state->name_number++;
            state->name_mode = state->name_mode != 0 ? 0 : 1;
            continue;
        }
        const int32_t left = x + FONT_CELL_WIDTH * cells;
        if (state->name_mode != 0 && state->names != nullptr)
            name_grid_put(state->names, left, y, state->name_number, static_cast<char>(ch));
        // A cell wholly right of the view would only be clipped away.
        const bool outside = walker != nullptr && walker->context == state && left >= state->view.width;
        if (!outside)
            font_draw_mask(draw_glyph_mask(static_cast<char>(ch)), left, y, walker);
        cells++;
    }
}

// Moves characters from the end of line to the end of tail, the terminator first, until a space
// has moved and the head is short enough, or tail is full. With 10 columns, "abcdef ghijk" leaves
// "abcdef" and a tail of five spaces and "ghijk".
void control_wrap(char *line, int32_t n, int32_t columns, char *tail)
{
    int32_t k = n;
    bool spaces = false;
    for (int32_t i = columns; i >= 0; i--) {
        if (spaces) {
            tail[i] = ' ';
            continue;
        }
        const char moved = line[k];
        tail[i] = moved;
        line[k] = 0;
        if (k > 0)
            k--;
        if (moved == ' ' && k < columns - 2)
            spaces = true;
    }
}

void draw_control(gui_context *context, int32_t width, int32_t height)
{
    const int32_t columns = (width - 16) / 8;
    const Simulation *group = context->world;
    if (group->watch_text_busy != 0)
        return;
    uint8_t *pixels = draw_view_pixels(&context->area, DRAW_KIND_CONTROL);
    if (pixels == nullptr)
        return;
    control_state *state = &context->control;
    name_grid_reset(&context->names, width, height, columns);
    control_markup_reset(state);
    block_zero(pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
    state->view = {pixels, width, height, DRAW_WHITE};
    state->names = &context->names;
    const line_walker walker = control_walker(state);

    const char *text = group->watch_text;
    // Both buffers start each line cleared; only what the last line used needs clearing again.
    char line[CONTROL_LINE_SIZE + 1] = {};
    char tail[CONTROL_LINE_SIZE + 1] = {};
    int32_t y = MARGIN;
    int32_t p = 0;
    size_t line_used = 0;
    size_t tail_used = 0;
    for (;;) {
        block_zero(line, line_used);
        block_zero(tail, tail_used);
        tail_used = 0;
        int32_t n = 0;
        while (p < static_cast<int32_t>(SIM_WATCH_TEXT_SIZE)) {
            const char ch = text[p++];
            if (ch == '\n')
                break;
            line[n++] = ch;
        }
        line_used = static_cast<size_t>(n);
        if (n > columns) {
            control_wrap(line, n, columns, tail);
            tail_used = static_cast<size_t>(columns) + 1;
        }
        draw_control_text(state, line, MARGIN, y, &walker);
        if (tail[0] != 0) {
            y += CONTROL_LINE_HEIGHT;
            draw_control_text(state, tail, MARGIN, y, &walker);
        }
        y += CONTROL_LINE_HEIGHT;
        if (p >= static_cast<int32_t>(SIM_WATCH_TEXT_SIZE) || text[p] == 0)
            break;
    }
}
