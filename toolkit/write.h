// The one way the program writes a file: the whole new content is handed over
// at once, and it either lands complete or the old file stays as it was.
// Failures report through error_report as "toolkit/write" and return -1.
#pragma once

#include <cstdint>
#include <span>

// Writes bytes as the whole new content of path. 0, or -1 after a report; on
// -1 an existing file is byte-identical and nothing new is left behind.
// - A symbolic link is followed (chains too); its final target is written and
//   the link stays a link. A dangling link creates its target.
// - A new file, or a regular file with one link, is replaced atomically: a
//   fresh file in the target's own folder is written, synced, given the old
//   file's mode and owner, then renamed over it. Where the owner cannot be
//   given (another user's group-writable file), it is written in place.
// - A regular file with more than one hard link is written in place, so every
//   link sees the new content: its old bytes are kept in memory, room for the
//   new ones is reserved first, and the old bytes are put back if a write fails.
// - A character device or a FIFO is written into as a stream and never
//   replaced (save /dev/null discards); a FIFO with no reader is refused
//   rather than waited on.
// - A directory, a block device, a socket, a file the user may not write, a
//   missing folder: refused with "Error opening file to write".
[[nodiscard]] int32_t write_file(const char *path, std::span<const uint8_t> bytes);
