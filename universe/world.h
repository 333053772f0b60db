// The world file: everything the future of a running simulation depends on,
// so that a run can stop and go on later, in another process, exactly as if
// it had never stopped. What the seeds rebuild exactly (the island's heights,
// the fine heights, the weather's source term, the tide) is rebuilt on load.
//
// Layout, every value little-endian:
//   header   magic (8 bytes), format version (u32), program version (16 bytes,
//            NUL padded), section count (u32), CRC-32 of the 32 bytes before it
//   sections in a fixed order, each: tag (4 letters), flags (u32, bit 0: the
//            body is zstd-compressed), stored length (u32), decoded length
//            (u32), CRC-32 of those 16 bytes and the stored body; then the body
//   LAND  generation seed, land seed, date, time
//   WTHR  the weather's scalars and the pressure map (compressed)
//   BENG  the count of beings, then each record in slot order (compressed);
//         every record holds to universe/sim_validate.h
//   SIMU  selection, recent deaths, cycle statistics, end-of-population flag,
//         birth and death tallies
//   SCRP  the loaded Quillscript program's text (a flag, then the bytes)
//   HIST  the population's history so far (compressed): the tallies at the
//         last row, then the rows, each a minute later than the one before
//         and none later than LAND's clock
//   SETS  what shapes the output of a resumed run: the logging interval in
//         minutes, the watch kind (0-9), the event output (0 off, 1 all,
//         2 social only); the watched being is SIMU's selection. From
//         format 3 on, then the world's start seed and 1 when it has one
//         (0: a packed file's world), which its history files carry
// Format 1 ends with HIST; such a file opens with the settings a new
// process starts with (1 hour, nothing watched, no event output). A file of
// format 1 or 2 opens with no start seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "universe/command.h"

struct file_buffer;

constexpr std::array<uint8_t, 8> WORLD_MAGIC = {0x89, 'Q', 'M', 'W', '\r', '\n', 0x1A, '\n'};
// The newest format this build writes and reads.
constexpr uint32_t WORLD_FORMAT_VERSION = 3;
constexpr size_t WORLD_HEADER_SIZE = 36;
constexpr size_t WORLD_SECTION_HEADER_SIZE = 20;
constexpr uint32_t WORLD_SECTIONS = 7;
constexpr uint32_t WORLD_FLAG_COMPRESSED = 1;
// The longest script text a world file carries.
constexpr uint32_t WORLD_SCRIPT_MAX = 1u << 24;

// True when bytes begin with the world file's magic.
bool world_recognised(std::span<const uint8_t> bytes);

// The world group as a world file, in a new buffer with location at its end
// (the caller frees it); null after a report. A world still waiting for its
// first cycle is refused, and so is one that open would refuse (a world just
// opened from a packed file may hold dead beings until it has run a minute).
file_buffer *world_save_contents(Simulation *group);
// world_save_contents written to path through the safe writer: 0, or -1 after
// a report (an existing file is then left as it was).
int32_t world_save_file(Simulation *group, const char *path);

// Replaces the world group with the one in bytes: 0, or -1 after a report.
// The whole file is checked and decoded, and its script parsed, before
// anything changes: a refused file leaves the world exactly as it was. The
// file's settings replace the world's; when its event output is on, the
// event lines go to events, or to the receiver they go to now when events is
// null (with neither, the event output stays off).
int32_t world_load(Simulation *group, std::span<const uint8_t> bytes, command_output events = nullptr);
