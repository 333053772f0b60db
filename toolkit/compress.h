// Whole-block compression for the files the program writes (zstd). The only
// unit that sees the library, so a change of codec stays in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct error_log;

// Bytes enough for the compressed form of count bytes, whatever they hold.
size_t compress_bound(size_t count);
// Compresses from into to (at least compress_bound(from.size()) bytes): the
// compressed size, or 0 after a report.
size_t compress_block(error_log *log, std::span<const uint8_t> from, std::span<uint8_t> to);
// Decompresses from into to, which must come out exactly to.size() bytes
// long: 0, or -1 after a report (damaged data, a different length). Never
// writes past to.
int32_t decompress_block(error_log *log, std::span<const uint8_t> from, std::span<uint8_t> to);
