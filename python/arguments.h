// What a Python caller passes, checked before any of it reaches a world:
// whole numbers within their range, file paths, texts and run times. A wrong
// type raises TypeError, a wrong value ValueError, each saying what is accepted.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

// value as a whole number from low to high (a bool is refused).
uint64_t python_whole(pybind11::handle value, const char *what, uint64_t low, uint64_t high);
// A str, bytes or os.PathLike as the bytes of a file name: not empty, no NUL byte.
std::string python_path(pybind11::handle value, const char *what);
// A str as UTF-8 (bytes too when bytes_too), kept whole: NUL bytes and all.
std::string python_text(pybind11::handle value, const char *what, bool bytes_too = false);
// The run length from a console time text ("2 days", "90 m", "forever") or a
// count of minutes, exactly one of them given: the argument of run, spelt
// as a unit letter so that no word of the caller's changes its meaning.
std::string python_run_time(pybind11::handle time, pybind11::handle minutes);
// text as a str, bytes that are not UTF-8 replaced.
pybind11::str python_str(const std::string &text);
