#include "toolkit/compress.h"

#include <zstd.h>

#include "toolkit/error.h"

namespace {

constexpr const char *COMPRESS_UNIT = "toolkit/compress";
// Level 3 is zstd's default: most of the gain of the higher levels at a
// fraction of their time, which keeps a checkpoint of a full world quick.
constexpr int COMPRESS_LEVEL = 3;

} // namespace

size_t compress_bound(size_t count)
{
    return ZSTD_compressBound(count);
}

size_t compress_block(error_log *log, std::span<const uint8_t> from, std::span<uint8_t> to)
{
    const size_t size = ZSTD_compress(to.data(), to.size(), from.data(), from.size(), COMPRESS_LEVEL);
    if (ZSTD_isError(size) != 0) {
        error_report(log, "Data could not be compressed", COMPRESS_UNIT, __LINE__);
        return 0;
    }
    return size;
}

int32_t decompress_block(error_log *log, std::span<const uint8_t> from, std::span<uint8_t> to)
{
    // The frame says how long it is; anything but the expected length is refused
    // before a byte is written.
    const unsigned long long declared = ZSTD_getFrameContentSize(from.data(), from.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR || declared == ZSTD_CONTENTSIZE_UNKNOWN || declared != to.size())
        return error_report(log, "Compressed data is damaged", COMPRESS_UNIT, __LINE__);
    const size_t size = ZSTD_decompress(to.data(), to.size(), from.data(), from.size());
    if (ZSTD_isError(size) != 0 || size != to.size())
        return error_report(log, "Compressed data is damaged", COMPRESS_UNIT, __LINE__);
    return 0;
}
