// A being record in the world file: every field of every group in record
// order, little-endian, the spare bytes included, so a record read back is
// the same bytes as the one written.
#pragma once

#include <cstddef>

#include "entity/being.h"
#include "universe/world_bytes.h"

// Bytes of one encoded record: every byte of the record, field by field.
constexpr size_t WORLD_BEING_BYTES = sizeof(being);

void world_being_put(world_writer &w, const being &local);
// Reads one record whole (zeros past the end, with r.failed set).
void world_being_get(world_reader &r, being &local);
