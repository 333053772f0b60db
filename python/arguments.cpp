#include "python/arguments.h"

#include <cstring>

#include "universe/command_info.h"

namespace py = pybind11;

namespace {

// What each time unit is spelt as for run: the letters time_read reads back as that unit.
constexpr const char *UNIT_LETTERS[TIME_UNITS] = {"m", "h", "d", "M", "y"};
constexpr uint64_t LONGEST_RUN = UINT32_MAX; // minutes, as the console allows
constexpr size_t TIME_TEXT_LONGEST = 256;

std::string type_name(py::handle value)
{
    return py::str(py::type::handle_of(value).attr("__name__"));
}

} // namespace

uint64_t python_whole(py::handle value, const char *what, uint64_t low, uint64_t high)
{
    if (PyBool_Check(value.ptr()) || !PyLong_Check(value.ptr()))
        throw py::type_error(std::string(what) + " must be a whole number (int), not " + type_name(value));
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (number == -1 && PyErr_Occurred() != nullptr)
        throw py::error_already_set();
    if (overflow != 0 || number < 0 || static_cast<uint64_t>(number) < low || static_cast<uint64_t>(number) > high)
        throw py::value_error(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                              std::to_string(high) + ", not " + std::string(py::str(value)));
    return static_cast<uint64_t>(number);
}

std::string python_path(py::handle value, const char *what)
{
    if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
        !PyObject_HasAttrString(value.ptr(), "__fspath__"))
        throw py::type_error(std::string(what) + " must be a path (str, bytes or os.PathLike), not " +
                             type_name(value));
    // The file system's own encoding, as open() would use.
    const std::string bytes = py::module_::import("os").attr("fsencode")(value).cast<std::string>();
    if (bytes.empty())
        throw py::value_error(std::string(what) + " is empty");
    if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr)
        throw py::value_error(std::string(what) + " holds a NUL byte");
    return bytes;
}

std::string python_text(py::handle value, const char *what, bool bytes_too)
{
    if (py::isinstance<py::str>(value)) {
        Py_ssize_t length = 0;
        const char *text = PyUnicode_AsUTF8AndSize(value.ptr(), &length);
        if (text == nullptr)
            throw py::error_already_set(); // a lone surrogate: UnicodeEncodeError
        return std::string(text, static_cast<size_t>(length));
    }
    if (bytes_too && py::isinstance<py::bytes>(value))
        return value.cast<std::string>();
    throw py::type_error(std::string(what) + " must be " + (bytes_too ? "str or bytes" : "str") + ", not " +
                         type_name(value));
}

std::string python_run_time(py::handle time, py::handle minutes)
{
    if (time.is_none() == minutes.is_none())
        throw py::type_error("run takes a time text or minutes=, one of them: run(\"2 days\") or run(minutes=90)");
    if (!minutes.is_none())
        return std::to_string(python_whole(minutes, "minutes", 1, LONGEST_RUN)) + " m";
    const std::string text = python_text(time, "time");
    if (std::memchr(text.data(), 0, text.size()) != nullptr)
        throw py::value_error("time holds a NUL byte");
    // The console reads a time from its first 256 bytes: what follows would be dropped unseen.
    if (text.size() > TIME_TEXT_LONGEST)
        throw py::value_error("Time is one number and one unit, examples: run 2 days, run 6 hours");
    std::string word;
    for (char c : text)
        if (c != ' ' && c != '\t')
            word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word == "forever")
        return "forever";
    uint32_t count = 0;
    int32_t unit = TIME_UNIT_DAY;
    const char *refused = time_read(text.c_str(), &count, &unit);
    if (refused != nullptr)
        throw py::value_error(refused);
    if (count == 0)
        throw py::value_error("Time not specified, examples: run 2 days, run 6 hours");
    return std::to_string(count) + " " + UNIT_LETTERS[unit];
}

py::str python_str(const std::string &text)
{
    PyObject *made = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (made == nullptr)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(made);
}
