#include "python/errors.h"

#include <pybind11/pybind11.h>

#include "python/arguments.h"

namespace py = pybind11;

void python_raise_error(const std::string &message, const std::string &output)
{
    // The type lives on the module, made when it was imported.
    py::object type = py::module_::import("quillmoor").attr("Error");
    py::object error = type(python_str(message));
    error.attr("output") = python_str(output);
    PyErr_SetObject(type.ptr(), error.ptr());
    throw py::error_already_set();
}
