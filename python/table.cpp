#include "python/table.h"

#include <pybind11/numpy.h>

#include "python/arguments.h"

namespace py = pybind11;

namespace {

template <typename T> py::array numbers_array(const python_table &table, size_t column)
{
    py::array_t<T> made(static_cast<py::ssize_t>(table.rows));
    T *out = made.mutable_data();
    for (uint32_t row = 0; row < table.rows; row++)
        out[row] = static_cast<T>(table.numbers[column * table.rows + row]);
    return made;
}

py::array texts_array(const python_table &table, size_t text_column)
{
    using namespace pybind11::literals;
    py::list texts;
    for (uint32_t row = 0; row < table.rows; row++)
        texts.append(python_str(table.texts[text_column * table.rows + row]));
    // An empty column is still a str column.
    return py::module_::import("numpy").attr("array")(texts, "dtype"_a = "U");
}

} // namespace

py::dict python_table_arrays(std::span<const python_column> columns, const python_table &table)
{
    py::dict arrays;
    size_t text_column = 0;
    for (size_t c = 0; c < columns.size(); c++) {
        py::array made;
        switch (columns[c].kind) {
        case COLUMN_TEXT: made = texts_array(table, text_column++); break;
        case COLUMN_BOOL: made = numbers_array<bool>(table, c); break;
        case COLUMN_U8: made = numbers_array<uint8_t>(table, c); break;
        case COLUMN_U16: made = numbers_array<uint16_t>(table, c); break;
        case COLUMN_U32: made = numbers_array<uint32_t>(table, c); break;
        case COLUMN_F64: made = numbers_array<double>(table, c); break;
        }
        arrays[columns[c].name] = made;
    }
    return arrays;
}

py::object python_table_frame(const py::dict &arrays)
{
    py::module_ pandas;
    try {
        pandas = py::module_::import("pandas");
    } catch (py::error_already_set &error) {
        if (!error.matches(PyExc_ImportError))
            throw;
        PyErr_SetString(PyExc_ImportError, "pandas is not installed: the same columns come as numpy arrays without it");
        throw py::error_already_set();
    }
    return pandas.attr("DataFrame")(arrays);
}
