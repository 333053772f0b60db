// Columns of values gathered from a world (with the GIL let go) and handed to
// Python as a dict of numpy arrays, one per column in the table's order, or
// as a pandas DataFrame of the same columns.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
