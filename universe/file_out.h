// Where the world file, the history and the plot are written: one call that
// hands the whole content to the program's safe file writer.
#pragma once

#include <cstdint>
#include <span>

// 0, or -1 after a report; on failure an existing file is left as it was.
int32_t file_out_write(const char *path, std::span<const uint8_t> bytes);
