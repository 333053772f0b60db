// Simulation files: loading the packed text format (a signature section, a
// land section and one section per being) into the container, and saving the
// container as one line of JSON. The JSON file is written only; simulations
// are read back from the packed format.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/file.h"

struct Simulation;

constexpr uint16_t TRANSFER_SIGNATURE = 20813;
// Newest file version this build reads; also the version a save announces.
constexpr uint16_t TRANSFER_VERSION = 701;
// Rows of the token table before its terminating row.
constexpr uint32_t TRANSFER_TOKEN_ROWS = 42;

// Section codes the reader returns for this table.
constexpr int32_t TRANSFER_SECTION_SIGNATURE = 16;
constexpr int32_t TRANSFER_SECTION_LAND = 32;
constexpr int32_t TRANSFER_SECTION_BEING = 48;

// The simulation token table: 42 rows, then the all-zero terminating row. The
// signature and land rows point at the front of the staging record, the being
// rows at their fields of a being record. Also what the `file` command prints.
const packed_token_row *simulation_token_table();

// Bytes of the staging record: one whole being record.
uint32_t simulation_staging_size();

// Loads a packed simulation file held in buffer (as file_read left it; it is
// compacted in place) into group's container (its being_max bounds the
// beings, 256 at most). 0 on success: the
// file's beings fill slots 0 .. n - 1, the count becomes n and the selection
// slot 0 (none when n is 0). -1 after a report, and then the container is
// exactly as it was: the file is read into a staging set first and committed
// only once it has loaded whole. 256 or more beings are refused.
[[nodiscard]] int32_t simulation_load(Simulation *group, file_buffer *buffer);

// A new buffer holding the container and the land as one line of JSON, with
// location at its end, or null when the tree or the buffer cannot be made.
// The caller owns the buffer.
[[nodiscard]] file_buffer *simulation_save_contents(Simulation *group);

// The build date "YYYY-MM-DD" as "Mon DD YYYY" (day right-aligned in two
// characters, e.g. "Jul  4 2024"); any other text is copied unchanged.
void simulation_build_date_text(const char *build_date, char *text, size_t size);
