// Pictures of the views as 8-bit palette PNG files (the drawing's palette),
// encoded in memory and written through the one file writer.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct error_log;

// Encodes width x height palette indices, rows top first and stride bytes
// apart, into out (replaced). 0, or -1 after a report to log.
int32_t png_encode(error_log *log, const uint8_t *pixels, int32_t width, int32_t height, int32_t stride,
                   std::vector<uint8_t> *out);
// Writes bytes to path as one whole file. 0, or -1 after a report to log.
int32_t png_write_file(error_log *log, const char *path, std::span<const uint8_t> bytes);
