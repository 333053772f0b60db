// The one way the program writes a file, in two forms: a whole file handed
// over at once, which either lands complete or leaves the old file as it was;
// and a recording, a file that grows a line at a time.
// Failures report through error_report as "toolkit/write" and return -1.
// Each message names the file as it was given and the cause, e.g. "Cannot
// write w.qmw: no space left on device".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct error_log;

// Longest file name taken, NUL included.
constexpr size_t WRITE_PATH_SIZE = 4096;
// A recording syncs its file at most this often while it grows, and on close.
constexpr int64_t WRITE_RECORD_SYNC_SECONDS = 5;

// Writes bytes as the whole new content of path. 0, or -1 after a report; on
// -1 an existing file is byte-identical and nothing new is left behind.
// - A symbolic link is followed (chains too); its final target is written and
//   the link stays a link. A dangling link creates its target.
// - A new file, or a regular file with one link, is replaced atomically: a
//   file without a name is made in the target's own folder, written, synced,
//   given the old file's mode and owner, then named and renamed over the
//   target. Where the file system cannot make a file without a name it gets a
//   unique name (TARGET.partial-XXXXXXXX) from the start. A write holds an
//   open-file-description lock on byte 1 of its temporary until it ends, so
//   a killed write's leftover (and the numbered TARGET.partialN of older
//   versions) is told from a live one: the next write of the same target
//   removes every leftover no write holds, and none stands in its way. Where
//   the owner cannot be given (another user's group-writable file), the file
//   is written in place.
// - A regular file with more than one hard link is written in place, so every
//   link sees the new content: its old bytes are kept in memory, room for the
//   new ones is reserved first, and the old bytes are put back if a write fails.
// - A character device or a FIFO is written into as a stream and never
//   replaced (save /dev/null discards); a FIFO with no reader is refused
//   rather than waited on.
// - A file that a recording is kept in (by this or another program) is
//   refused: renaming over it would leave the recording writing into nothing.
// - A directory, a block device, a socket, a file or folder the user may not
//   write, a missing folder, a loop of links: refused with the cause named.
[[nodiscard]] int32_t write_file(error_log *log, const char *path, std::span<const uint8_t> bytes);

// A recording: a file kept equal to a text that only ever grows at its end,
// appended to a line at a time, so a line costs the same however long the
// file is. While open it holds a lock on its file (an open-file-description
// lock on byte 0, seen across processes and across descriptors of one), so a
// second recording of the same file, here or in another program, is refused.
// Each appended piece goes in one write, unbuffered: readers see it at once,
// and a killed program leaves whole lines, a partial last line at worst (a
// full disk cuts the file back to the lines before). The file is synced when
// the recording opens or starts over, at most every WRITE_RECORD_SYNC_SECONDS
// while it grows, and when it closes; a crash of the machine loses at most
// the lines since the last sync. A device or a FIFO is written into as a
// stream: no lock, no sync, and a text that starts over is written again whole.
struct write_record {
    error_log *log; // where the recording's failures are reported
    bool open;
    bool stream; // a device or a FIFO
    bool unsynced; // bytes were appended since the last sync
    int32_t descriptor;
    uint64_t size; // bytes the file holds
    int64_t synced_at; // monotonic seconds of the last sync
    char path[WRITE_PATH_SIZE]; // as given, for messages
};

// Opens path as a recording (record must be closed; a zeroed record is) and
// makes the file hold exactly content. A file that already holds the start
// of content keeps its whole lines in common (a file resumes; its partial last
// line, or lines content lacks, are cut off) and only the rest is appended.
// A file whose first line differs is someone else's and is replaced whole, as
// by write_file. 0, or -1 after a report with record closed: "Cannot record
// PATH: another program is recording into it" when the lock is held.
[[nodiscard]] int32_t write_record_open(write_record *record, error_log *log, const char *path,
                                        std::span<const uint8_t> content);
// The text started over or changed before its end (a new world, the oldest
// rows dropped): makes the open file hold exactly content, keeping the whole
// lines in common. 0, or -1 after a report with record closed.
[[nodiscard]] int32_t write_record_reset(write_record *record, std::span<const uint8_t> content);
// Appends bytes (whole lines) in one write. 0, or -1 after a report with the
// file cut back to what it held before and record closed.
[[nodiscard]] int32_t write_record_append(write_record *record, std::span<const uint8_t> bytes);
// Syncs, unlocks and closes; a closed record is left alone. 0, or -1 after a
// report when the last bytes could not be made durable (it is closed anyway).
int32_t write_record_close(write_record *record);
