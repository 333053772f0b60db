#include "gui/gif.h"

#include <cstdio>
#include <new>
#include <utility>

#include <gif_lib.h>

#include "gui/palette.h"
#include "toolkit/error.h"

struct gif_movie {
    error_log *log;
    GifFileType *file;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> bytes; // encoded so far
    size_t complete; // bytes up to the end of the last whole frame
    bool failed; // a write into bytes failed: the movie takes no more frames
    uint32_t frames;
    std::vector<uint8_t> shown; // what a viewer shows after the last frame
    std::vector<uint8_t> line; // one row as it goes in (giflib writes from a mutable row)
};

namespace {

constexpr const char *GIF_UNIT = "gui/gif";
constexpr uint8_t GIF_TRAILER = ';';
constexpr int32_t GIF_SIDE_MAX = 65535;

int gif_append(GifFileType *file, const GifByteType *data, int length)
{
    auto *movie = static_cast<gif_movie *>(file->UserData);
    if (movie->failed || length < 0)
        return 0;
    movie->bytes.insert(movie->bytes.end(), data, data + length);
    return length;
}

int32_t gif_refuse(gif_movie *movie, const char *what, int line)
{
    char message[160];
    const char *cause = movie->file != nullptr ? GifErrorString(movie->file->Error) : nullptr;
    std::snprintf(message, sizeof message, "%s%s%s", what, cause != nullptr ? ": " : "", cause != nullptr ? cause : "");
    return error_report(movie->log, message, GIF_UNIT, line);
}

// Loops for ever: the application extension every viewer reads.
int32_t gif_put_loop(GifFileType *file)
{
    constexpr GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    constexpr GifByteType repeat[] = {1, 0, 0};
    if (EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(file, sizeof name, name) == GIF_ERROR ||
        EGifPutExtensionBlock(file, sizeof repeat, repeat) == GIF_ERROR || EGifPutExtensionTrailer(file) == GIF_ERROR)
        return -1;
    return 0;
}

// An index none of the changed pixels uses, to stand for "as before"; -1 when all 256 are used.
int32_t gif_unused_index(const gif_movie *movie, const uint8_t *pixels)
{
    bool used[DRAW_PALETTE_ENTRIES] = {};
    const size_t count = movie->shown.size();
    for (size_t i = 0; i < count; i++)
        if (pixels[i] != movie->shown[i])
            used[pixels[i]] = true;
    for (int32_t index = 0; index < DRAW_PALETTE_ENTRIES; index++)
        if (!used[index])
            return index;
    return -1;
}

} // namespace

gif_movie *gif_movie_start(error_log *log, int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > GIF_SIDE_MAX || height > GIF_SIDE_MAX) {
        error_report(log, "An animation's frames need a size of 1 to 65535", GIF_UNIT, __LINE__);
        return nullptr;
    }
    gif_movie *movie = new (std::nothrow) gif_movie{};
    if (movie == nullptr) {
        error_report(log, "No memory for the animation", GIF_UNIT, __LINE__);
        return nullptr;
    }
    movie->log = log;
    movie->width = width;
    movie->height = height;
    int error = 0;
    movie->file = EGifOpen(movie, gif_append, &error);
    if (movie->file == nullptr) {
        error_report(log, "The animation could not be started", GIF_UNIT, __LINE__);
        delete movie;
        return nullptr;
    }
    // Transparency and the frame delay are GIF89 features.
    EGifSetGifVersion(movie->file, true);
    uint8_t values[DRAW_PALETTE_VALUES];
    draw_palette_bytes(values);
    GifColorType colours[DRAW_PALETTE_ENTRIES];
    for (int32_t i = 0; i < DRAW_PALETTE_ENTRIES; i++)
        colours[i] = {values[i * 3], values[i * 3 + 1], values[i * 3 + 2]};
    ColorMapObject *map = GifMakeMapObject(DRAW_PALETTE_ENTRIES, colours);
    const bool started = map != nullptr && EGifPutScreenDesc(movie->file, width, height, 8, 0, map) != GIF_ERROR &&
                         gif_put_loop(movie->file) == 0;
    GifFreeMapObject(map);
    if (!started) {
        gif_refuse(movie, "The animation could not be started", __LINE__);
        gif_movie_free(movie);
        return nullptr;
    }
    movie->complete = movie->bytes.size();
    movie->line.assign(static_cast<size_t>(width), 0);
    return movie;
}

int32_t gif_movie_frame(gif_movie *movie, const uint8_t *pixels)
{
    if (movie == nullptr || pixels == nullptr)
        return -1;
    if (movie->failed)
        return error_report(movie->log, "The animation can take no more frames", GIF_UNIT, __LINE__);
    const size_t width = static_cast<size_t>(movie->width);
    const size_t count = width * static_cast<size_t>(movie->height);
    const bool first = movie->frames == 0;
    const int32_t clear = first ? -1 : gif_unused_index(movie, pixels);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT; // the next frame draws over this one
    control.UserInputFlag = false;
    control.DelayTime = GIF_FRAME_DELAY;
    control.TransparentColor = clear >= 0 ? clear : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    bool written =
        EGifPutExtension(movie->file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
        EGifPutImageDesc(movie->file, 0, 0, movie->width, movie->height, false, nullptr) != GIF_ERROR;
    for (size_t y = 0; y < static_cast<size_t>(movie->height) && written; y++) {
        const uint8_t *row = pixels + y * width;
        for (size_t x = 0; x < width; x++) {
            // What stays as the viewer shows it goes in as the clear index: long runs, small frames.
            const bool same = clear >= 0 && row[x] == movie->shown[y * width + x];
            movie->line[x] = same ? static_cast<uint8_t>(clear) : row[x];
        }
        written = EGifPutLine(movie->file, movie->line.data(), movie->width) != GIF_ERROR;
    }
    if (!written) {
        // giflib is left mid-frame: the frames before it are all the movie will hold.
        movie->failed = true;
        movie->bytes.resize(movie->complete);
        return gif_refuse(movie, "A frame could not be added to the animation", __LINE__);
    }
    movie->complete = movie->bytes.size();
    movie->shown.assign(pixels, pixels + count);
    movie->frames++;
    return 0;
}

uint32_t gif_movie_frames(const gif_movie *movie)
{
    return movie != nullptr ? movie->frames : 0;
}

size_t gif_movie_size(const gif_movie *movie)
{
    return movie != nullptr ? movie->bytes.size() : 0;
}

int32_t gif_movie_finish(gif_movie *movie, std::vector<uint8_t> *out)
{
    if (out != nullptr)
        out->clear();
    if (movie == nullptr || out == nullptr)
        return -1;
    if (movie->frames == 0) {
        error_log *log = movie->log;
        gif_movie_free(movie);
        return error_report(log, "An animation without frames is no picture", GIF_UNIT, __LINE__);
    }
    // The trailer goes on the last whole frame by hand, so a movie whose
    // last frame failed still ends as a readable file.
    *out = std::move(movie->bytes);
    out->resize(movie->complete);
    out->push_back(GIF_TRAILER);
    gif_movie_free(movie);
    return 0;
}

void gif_movie_free(gif_movie *movie)
{
    if (movie == nullptr)
        return;
    if (movie->file != nullptr) {
        // Closing writes the trailer: it is not wanted here.
        movie->failed = true;
        int error = 0;
        EGifCloseFile(movie->file, &error);
    }
    delete movie;
}
