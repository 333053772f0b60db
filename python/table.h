// Columns of values gathered from a world (with the GIL let go) and handed to
// Python as a dict of numpy arrays, one per column in the table's order, or
// as a pandas DataFrame of the same columns.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "python/world.h"

enum python_column_kind : int32_t {
    COLUMN_TEXT, // numpy str
    COLUMN_BOOL,
    COLUMN_U8,
    COLUMN_U16,
    COLUMN_U32,
    COLUMN_F64,
};

struct python_column {
    const char *name;
    python_column_kind kind;
};

// The values of rows rows, column after column: numbers for every column
// (0 for a text column), texts for the text columns alone.
struct python_table {
    uint32_t rows;
    std::vector<double> numbers; // [column * rows + row]
    std::vector<std::string> texts; // [text column * rows + row], text columns counted in order
};

// The table as a dict of one-dimensional numpy arrays. Called with the GIL.
pybind11::dict python_table_arrays(std::span<const python_column> columns, const python_table &table);
// The dict as a pandas DataFrame; ImportError, saying so, without pandas.
pybind11::object python_table_frame(const pybind11::dict &arrays);

// The table gather fills from the world (its data is the python_table, the
// GIL let go meanwhile), raised on what the call reported, as a dict of the
// columns named by the column field of each of rows. Called with the GIL.
template <typename ROW, size_t COLUMNS>
pybind11::dict python_table_gather(python_world *world, python_work gather, const std::array<ROW, COLUMNS> &rows)
{
    python_table table{};
    python_outcome outcome = python_world_call(world, gather, &table);
    python_outcome_raise(outcome);
    std::array<python_column, COLUMNS> named{};
    for (size_t c = 0; c < COLUMNS; c++)
        named[c] = rows[c].column;
    return python_table_arrays(named, table);
}
