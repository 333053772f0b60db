#include "gui/marks.h"

#include <algorithm>

#include "land/land.h"
#include "toolkit/error.h"

namespace {

constexpr const char *MARKS_UNIT = "gui/marks";

uint32_t fine_cell(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(y & LAND_FINE_MASK) * LAND_FINE_MAP + static_cast<uint32_t>(x & LAND_FINE_MASK);
}

// Writes one mark and keeps it on the erase list; false when the list is full.
bool erase_push(fine_marks *marks, uint32_t cell, uint8_t colour)
{
    if (marks->erase_count >= DRAW_ERASE_LIMIT)
        return false;
    uint8_t *byte = marks->land->fine_heights.data() + static_cast<size_t>(cell) * 2 + 1;
    const uint32_t at = marks->erase_count;
    marks->erase_cell[at] = cell;
    marks->erase_value[at] = *byte;
    marks->erase_colour[at] = colour;
    marks->erase_count = at + 1;
    *byte = colour;
    return true;
}

} // namespace

void draw_marks_start(fine_marks *marks, land_record *land, error_log *log)
{
    marks->land = land;
    marks->log = log;
    marks->erase_count = 0;
    marks->pending_count = 0;
    marks->version = 0;
    marks->outside = 0;
}

void draw_fine_mark(fine_marks *marks, int32_t x, int32_t y, uint8_t colour)
{
    if (!erase_push(marks, fine_cell(x, y), colour)) {
        error_report(marks->log, "Erase count outside limit", MARKS_UNIT, __LINE__);
        return;
    }
    marks->version++;
}

void draw_erase_marks(fine_marks *marks)
{
    uint8_t *fine = marks->land->fine_heights.data();
    if (marks->erase_count > 0)
        marks->version++;
    while (marks->erase_count > 0) {
        marks->erase_count--;
        fine[static_cast<size_t>(marks->erase_cell[marks->erase_count]) * 2 + 1] =
            marks->erase_value[marks->erase_count];
    }
}

void draw_clear_erase_list(fine_marks *marks)
{
    marks->erase_count = 0;
    marks->pending_count = 0;
    marks->version++;
}

uint32_t draw_erase_count(const fine_marks *marks)
{
    return marks->erase_count;
}

void draw_fine_pending_add(fine_marks *marks, int32_t x, int32_t y, uint8_t colour)
{
    // The list these marks will replace is emptied first, so the same limit holds here.
    if (marks->pending_count >= DRAW_ERASE_LIMIT) {
        error_report(marks->log, "Erase count outside limit", MARKS_UNIT, __LINE__);
        return;
    }
    marks->pending_cell[marks->pending_count] = fine_cell(x, y);
    marks->pending_colour[marks->pending_count] = colour;
    marks->pending_count++;
}

bool draw_fine_pending_commit(fine_marks *marks, bool reshade, void (*shade)(void *context), void *context)
{
    const uint32_t count = marks->pending_count;
    marks->pending_count = 0;
    if (!reshade && count == marks->erase_count &&
        std::equal(marks->pending_cell.begin(), marks->pending_cell.begin() + count, marks->erase_cell.begin()) &&
        std::equal(marks->pending_colour.begin(), marks->pending_colour.begin() + count, marks->erase_colour.begin()))
        return false; // undoing the marks and making them again would leave every byte as it is
    draw_erase_marks(marks);
    if (reshade && shade != nullptr)
        shade(context);
    for (uint32_t i = 0; i < count; i++)
        erase_push(marks, marks->pending_cell[i], marks->pending_colour[i]);
    marks->version++;
    return true;
}

uint32_t draw_fine_version(const fine_marks *marks)
{
    return marks->version;
}

void draw_fine_changed(fine_marks *marks)
{
    marks->version++;
    marks->outside++;
}

uint32_t draw_fine_outside_changes(const fine_marks *marks)
{
    return marks->outside;
}
