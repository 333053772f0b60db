// CRC-32 (the IEEE polynomial, reflected, as zip and PNG use it) for files the
// program writes and must recognise as whole when it reads them back.
#pragma once

#include <cstddef>
#include <cstdint>

// The checksum of count bytes; crc carries on from an earlier part (0 to start).
uint32_t checksum_crc32(const uint8_t *bytes, size_t count, uint32_t crc = 0);
// The same one byte at a time: the plain form the fast one is checked against.
uint32_t checksum_crc32_bytewise(const uint8_t *bytes, size_t count, uint32_t crc = 0);
