// Marks made in the colour bytes of a world's fine heights (the Terrain view
// shows those bytes): each mark's old byte is kept on an erase list, so the
// marks can be undone, the last first, before the next frame. A frame's marks
// may instead be gathered first and made in one go, so a frame whose marks
// equal the last one's leaves the fine heights untouched.
#pragma once

#include <array>
#include <cstdint>

struct error_log;
struct land_record;

constexpr uint32_t DRAW_ERASE_LIMIT = 1148576;

struct fine_marks {
    land_record *land; // whose fine heights are marked
    error_log *log; // where a full list is reported
    // The erase list: which colour byte was marked, what it held and what the mark wrote.
    std::array<uint32_t, DRAW_ERASE_LIMIT> erase_cell;
    std::array<uint8_t, DRAW_ERASE_LIMIT> erase_value;
    std::array<uint8_t, DRAW_ERASE_LIMIT> erase_colour;
    uint32_t erase_count;
    // The marks of the frame being gathered, not yet in the fine heights.
    std::array<uint32_t, DRAW_ERASE_LIMIT> pending_cell;
    std::array<uint8_t, DRAW_ERASE_LIMIT> pending_colour;
    uint32_t pending_count;
    uint32_t version; // grows whenever a colour byte changes here or a new land is met
    uint32_t outside; // grows at every notice that something else wrote the fine heights
};

// Empty lists marking land, reporting to log.
void draw_marks_start(fine_marks *marks, land_record *land, error_log *log);

// The colour byte of fine cell (x & 4095, y & 4095) = colour, its old value
// kept on the erase list; when the list is full, "Erase count outside limit"
// is reported and nothing is marked.
void draw_fine_mark(fine_marks *marks, int32_t x, int32_t y, uint8_t colour);
// Restores every marked byte, the last mark first, and empties the list.
void draw_erase_marks(fine_marks *marks);
// Empties both lists without restoring anything (a land made anew replaces the marks).
void draw_clear_erase_list(fine_marks *marks);
// Entries on the erase list, 0 .. DRAW_ERASE_LIMIT.
uint32_t draw_erase_count(const fine_marks *marks);

// Adds a mark of fine cell (x & 4095, y & 4095) to the frame; past DRAW_ERASE_LIMIT
// marks "Erase count outside limit" is reported and the mark dropped.
void draw_fine_pending_add(fine_marks *marks, int32_t x, int32_t y, uint8_t colour);
// Replaces the marks in the fine heights by the gathered ones, running
// shade(context) between the undo and the new marks when reshade is set.
// False when nothing had to change: no reshade and the very marks already in place.
bool draw_fine_pending_commit(fine_marks *marks, bool reshade, void (*shade)(void *context), void *context);

// Grows whenever the marks change a fine colour byte (or learn of a new
// land): equal values mean byte-identical fine heights, as long as nothing
// but the land's generation and these marks write them.
uint32_t draw_fine_version(const fine_marks *marks);
// For the land's other writers (the shore colours, tests that shape an island): the fine heights changed.
void draw_fine_changed(fine_marks *marks);
// Notices given through draw_fine_changed so far (heights may have changed with them).
uint32_t draw_fine_outside_changes(const fine_marks *marks);
