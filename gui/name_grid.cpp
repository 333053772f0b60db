#include "gui/name_grid.h"

#include <array>

#include "toolkit/math.h"
#include "universe/loop.h"
#include "universe/sim.h"

namespace {

constexpr int32_t CELL_WIDTH = 8;
constexpr int32_t LINE_HEIGHT = 14;
constexpr int32_t MARGIN = 8;

// Far past any cell: positions beyond it fall outside the grid as they are, and
// the margin can be taken off without overflow.
constexpr int32_t POSITION_LIMIT = 1 << 24;

int32_t grid_clamp(int32_t v)
{
    return v < -POSITION_LIMIT ? -POSITION_LIMIT : (v > POSITION_LIMIT ? POSITION_LIMIT : v);
}

// Whether pixel (x, y) falls in a character cell the grid can hold.
bool grid_place(int32_t x, int32_t y, int32_t *column, int32_t *row)
{
    *column = (grid_clamp(x) - MARGIN) / CELL_WIDTH;
    *row = (grid_clamp(y) - MARGIN) / LINE_HEIGHT;
    return *column >= 0 && *column < NAME_GRID_COLUMNS && *row >= 0 && *row < NAME_GRID_ROWS;
}

// The cell index of pixel (x, y), or -1 outside the view's columns: rows are
// columns long, so a character right of the last column would otherwise land
// in the next row's cells.
int32_t grid_cell(const name_grid &grid, int32_t x, int32_t y)
{
    int32_t column;
    int32_t row;
    if (!grid_place(x, y, &column, &row) || column >= grid.columns)
        return -1;
    const int64_t cell = static_cast<int64_t>(column) + static_cast<int64_t>(row) * grid.columns;
    if (cell < 0 || cell >= NAME_GRID_CELLS)
        return -1;
    return static_cast<int32_t>(cell);
}

} // namespace

void name_grid_reset(name_grid *grid_out, int32_t width, int32_t height, int32_t columns)
{
    name_grid &grid = *grid_out;
    (void)width;
    grid.columns = columns;
    grid.current = 0;
    grid.position = 0;
    const int64_t rows = (height - MARGIN) / LINE_HEIGHT;
    int64_t clear = static_cast<int64_t>(columns) * rows;
    if (clear > NAME_GRID_CELLS)
        clear = NAME_GRID_CELLS;
    if (clear > 0)
        block_zero(grid.cells.data(), static_cast<size_t>(clear));
    grid.letters.fill(0);
}

void name_grid_put(name_grid *grid_out, int32_t x, int32_t y, uint8_t n, char ch)
{
    name_grid &grid = *grid_out;
    int32_t column;
    int32_t row;
    if (!grid_place(x, y, &column, &row))
        return;
    // Past the view's last column the letter still belongs to its name, but no cell shows it.
    const int32_t cell = grid_cell(grid, x, y);
    if (cell >= 0)
        grid.cells[static_cast<size_t>(cell)] = n;
    const bool same_name = n == grid.current;
    if (!same_name) {
        if (grid.current != 0 && grid.position < NAME_GRID_LETTERS) {
            grid.letters[static_cast<size_t>(grid.position)] = 0;
            grid.position++;
        }
        grid.starts[grid.current] = grid.position;
        grid.current = n;
    }
    // A name wrapped at its space carries the tail's padding: names never hold
    // two spaces, so a run of them is kept as the one the name had.
    if (ch == ' ' && same_name && grid.position > 0 && grid.letters[static_cast<size_t>(grid.position - 1)] == ' ')
        return;
    if (grid.position < NAME_GRID_LETTERS) {
        grid.letters[static_cast<size_t>(grid.position)] = ch;
        grid.position++;
    }
}

const char *name_grid_name(const name_grid *grid_in, uint8_t n)
{
    const name_grid &grid = *grid_in;
    if (n == 0)
        return nullptr;
    const int32_t start = grid.starts[n - 1];
    if (start < 0 || start >= NAME_GRID_LETTERS)
        return nullptr;
    return grid.letters.data() + start;
}

uint8_t name_grid_number(const name_grid *grid_in, int32_t x, int32_t y)
{
    const name_grid &grid = *grid_in;
    const int32_t cell = grid_cell(grid, x, y);
    return cell < 0 ? 0 : grid.cells[static_cast<size_t>(cell)];
}

void name_grid_hit(const name_grid *grid_in, Simulation *group, int32_t x, int32_t y)
{
    const name_grid &grid = *grid_in;
    const uint8_t n = name_grid_number(&grid, x, y);
    const char *name = name_grid_name(&grid, n);
    if (name == nullptr)
        return;
    // The letters end with a NUL unless the area was filled to its last byte.
    char text[NAME_GRID_LETTERS + 1];
    int32_t length = 0;
    while (name + length < grid.letters.data() + NAME_GRID_LETTERS && name[length] != 0) {
        text[length] = name[length];
        length++;
    }
    text[length] = 0;
    being *found = being_find_exact_name(group, text);
    if (found != nullptr)
        group->selected = found;
}
