#include "toolkit/checksum.h"

#include <array>

namespace {

using crc_tables = std::array<std::array<uint32_t, 256>, 8>;

// Table k advances a byte through k more zero bytes, so eight bytes are taken
// in one step ("slicing by eight"); table 0 alone is the plain byte-wise form.
constexpr crc_tables crc_tables_make()
{
    crc_tables tables{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; n++)
        for (size_t k = 1; k < tables.size(); k++)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}

constexpr crc_tables crc_table = crc_tables_make();

} // namespace

uint32_t checksum_crc32_bytewise(const uint8_t *bytes, size_t count, uint32_t crc)
{
    uint32_t c = ~crc;
    for (size_t i = 0; i < count; i++)
        c = crc_table[0][(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t checksum_crc32(const uint8_t *bytes, size_t count, uint32_t crc)
{
    uint32_t c = ~crc;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Assembled byte by byte: the result does not depend on the machine's byte order.
        const uint32_t low = c ^ (uint32_t{bytes[i]} | uint32_t{bytes[i + 1]} << 8 | uint32_t{bytes[i + 2]} << 16 |
                                  uint32_t{bytes[i + 3]} << 24);
        c = crc_table[7][low & 0xFF] ^ crc_table[6][(low >> 8) & 0xFF] ^ crc_table[5][(low >> 16) & 0xFF] ^
            crc_table[4][low >> 24] ^ crc_table[3][bytes[i + 4]] ^ crc_table[2][bytes[i + 5]] ^
            crc_table[1][bytes[i + 6]] ^ crc_table[0][bytes[i + 7]];
    }
    for (; i < count; i++)
        c = crc_table[0][(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}
