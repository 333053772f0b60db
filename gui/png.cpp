#include "gui/png.h"

#include <csetjmp>

#include <png.h>

#include "gui/palette.h"
#include "toolkit/error.h"
#include "toolkit/write.h"

namespace {

constexpr const char *PNG_UNIT = "gui/png";

// libpng delivers its output in pieces, so each one is added at the end of the vector.
void png_append(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void png_flush_nothing(png_structp) {}

// libpng's own messages stay quiet; a failure is reported once by the caller.
void png_quiet(png_structp, png_const_charp) {}

} // namespace

int32_t png_encode(error_log *log, const uint8_t *pixels, int32_t width, int32_t height, int32_t stride,
                   std::vector<uint8_t> *out)
{
    if (pixels == nullptr || out == nullptr || width < 1 || height < 1 || stride < width)
        return error_report(log, "Picture has no pixels", PNG_UNIT, __LINE__);
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet, png_quiet);
    if (png == nullptr)
        return error_report(log, "Picture could not be made", PNG_UNIT, __LINE__);
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return error_report(log, "Picture could not be made", PNG_UNIT, __LINE__);
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        out->clear();
        return error_report(log, "Picture could not be made", PNG_UNIT, __LINE__);
    }
    png_set_write_fn(png, out, png_append, png_flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    uint8_t bytes[DRAW_PALETTE_VALUES];
    draw_palette_bytes(bytes);
    png_color colours[DRAW_PALETTE_ENTRIES];
    for (int32_t i = 0; i < DRAW_PALETTE_ENTRIES; i++)
        colours[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
    png_set_PLTE(png, info, colours, DRAW_PALETTE_ENTRIES);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; y++)
        png_write_row(png, pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

int32_t png_write_file(error_log *log, const char *path, std::span<const uint8_t> bytes)
{
    return write_file(log, path, bytes);
}
