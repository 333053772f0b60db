// Little-endian byte cursors for the world file: every value is written and
// read byte by byte in a fixed order, so the file never depends on how the
// compiler lays records out or on the machine's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Writes into a block the caller sized; writing past its end sets failed and
// writes nothing more.
struct world_writer {
    uint8_t *data;
    size_t size;
    size_t used;
    bool failed;
};

// Reads from a block; reading past its end sets failed and gives zeros.
struct world_reader {
    const uint8_t *data;
    size_t size;
    size_t used;
    bool failed;
};

inline bool world_room(world_writer &w, size_t count)
{
    if (w.failed || count > w.size - w.used) {
        w.failed = true;
        return false;
    }
    return true;
}

inline void world_put_bytes(world_writer &w, const void *bytes, size_t count)
{
    if (!world_room(w, count))
        return;
    if (count > 0)
        std::memcpy(w.data + w.used, bytes, count);
    w.used += count;
}

inline void world_put_u8(world_writer &w, uint8_t value)
{
    world_put_bytes(w, &value, 1);
}

inline void world_put_u16(world_writer &w, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    world_put_bytes(w, bytes, 2);
}

inline void world_put_u32(world_writer &w, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    world_put_bytes(w, bytes, 4);
}

inline void world_put_u64(world_writer &w, uint64_t value)
{
    world_put_u32(w, static_cast<uint32_t>(value));
    world_put_u32(w, static_cast<uint32_t>(value >> 32));
}

inline const uint8_t *world_take(world_reader &r, size_t count)
{
    if (r.failed || count > r.size - r.used) {
        r.failed = true;
        return nullptr;
    }
    const uint8_t *at = r.data + r.used;
    r.used += count;
    return at;
}

inline void world_get_bytes(world_reader &r, void *bytes, size_t count)
{
    const uint8_t *at = world_take(r, count);
    if (at == nullptr) {
        std::memset(bytes, 0, count);
        return;
    }
    if (count > 0)
        std::memcpy(bytes, at, count);
}

inline uint8_t world_get_u8(world_reader &r)
{
    const uint8_t *at = world_take(r, 1);
    return at != nullptr ? at[0] : 0;
}

inline uint16_t world_get_u16(world_reader &r)
{
    const uint8_t *at = world_take(r, 2);
    return at != nullptr ? static_cast<uint16_t>(at[0] | (at[1] << 8)) : 0;
}

inline uint32_t world_get_u32(world_reader &r)
{
    const uint8_t *at = world_take(r, 4);
    if (at == nullptr)
        return 0;
    return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
}

inline uint64_t world_get_u64(world_reader &r)
{
    const uint64_t low = world_get_u32(r);
    const uint64_t high = world_get_u32(r);
    return low | (high << 32);
}
