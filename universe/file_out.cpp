/*
 * Wraps the caller's bytes in a file_buffer without copying them, hands that to
 * simulation_save_file and returns its result.
 */
#include "universe/file_out.h"

#include "toolkit/file.h"
#include "universe/transfer.h"

int32_t file_out_write(const char *path, std::span<const uint8_t> bytes)
{
    file_buffer view{static_cast<uint32_t>(bytes.size() + 1), static_cast<uint32_t>(bytes.size()),
                     const_cast<uint8_t *>(bytes.data())};
    return simulation_save_file(&view, path);
}
