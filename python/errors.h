// quillmoor.Error: what a world reported, raised with its own lines.
#pragma once

#include <string>

// Raises quillmoor.Error with message; the error's `output` attribute holds
// what the call wrote before it failed. Called with the GIL.
[[noreturn]] void python_raise_error(const std::string &message, const std::string &output = "");
