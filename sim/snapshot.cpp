#include "sim/snapshot.h"

#include <cstring>
#include <string>

#include "gui/context.h"
#include "gui/png.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "universe/sim.h"

namespace {

constexpr const char *SNAPSHOT_UNIT = "sim/snapshot";
constexpr const char *USAGE = "Snapshot needs a view and a file: snapshot map|terrain|control|all FILE";

struct view_word {
    const char *word;
    int32_t views;
};

// The words must stay in lower case, because the parser lowers only the typed text before it
// compares.
constexpr view_word words[] = {
    {"map", SNAPSHOT_MAP},
    {"terrain", SNAPSHOT_TERRAIN},
    {"control", SNAPSHOT_CONTROL},
    {"all", SNAPSHOT_ALL},
};

} // namespace

int32_t snapshot_views(const char *argument, const char **file)
{
    *file = nullptr;
    if (argument == nullptr)
        return 0;
    size_t length = 0;
    while (argument[length] != 0 && argument[length] != ' ' && argument[length] != '\t')
        length++;
    for (const view_word &w : words) {
        if (std::strlen(w.word) != length)
            continue;
        bool same = true;
        for (size_t i = 0; i < length && same; i++) {
            const char c = argument[i];
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == w.word[i];
        }
        if (!same)
            continue;
        if ((argument[length] == ' ' || argument[length] == '\t') && argument[length + 1] != 0)
            *file = argument + length + 1;
        return w.views;
    }
    return 0;
}

namespace {

// Places a tightly packed view into its column of the wider picture, row by row. With out_width 10
// and left 4, row 2 starts at byte 2 * 10 + 4 = 24. The caller must have sized out for the full
// picture.
void snapshot_copy(std::vector<uint8_t> *out, int32_t out_width, int32_t left, const uint8_t *view, int32_t width,
                   int32_t height)
{
    for (int32_t y = 0; y < height; y++)
        std::memcpy(out->data() + static_cast<size_t>(y) * static_cast<size_t>(out_width) + static_cast<size_t>(left),
                    view + static_cast<size_t>(y) * static_cast<size_t>(width), static_cast<size_t>(width));
}

} // namespace

int32_t snapshot_pixels(Simulation *group, int32_t views, std::vector<uint8_t> *pixels, int32_t *width, int32_t *height)
{
    error_log *log = &group->errors;
    if (pixels == nullptr || width == nullptr || height == nullptr || (views & SNAPSHOT_ALL) == 0)
        return error_report(log, USAGE, SNAPSHOT_UNIT, __LINE__);
    gui_context *context = gui_context_create(group);
    if (context == nullptr)
        return -1;
    // The description the control window would show, written as its paint writes it.
    gui_context_draw(context, views & SNAPSHOT_ALL);

    struct part {
        int32_t flag;
        int32_t kind;
        const uint8_t *pixels;
        int32_t width;
        int32_t height;
    };
    part parts[] = {
        {SNAPSHOT_MAP, DRAW_KIND_MAP, nullptr, 0, 0},
        {SNAPSHOT_TERRAIN, DRAW_KIND_TERRAIN, nullptr, 0, 0},
        {SNAPSHOT_CONTROL, DRAW_KIND_CONTROL, nullptr, 0, 0},
    };
    int32_t total_width = 0;
    int32_t total_height = 0;
    for (part &p : parts) {
        if ((views & p.flag) == 0)
            continue;
        p.pixels = gui_context_pixels(context, p.kind, &p.width, &p.height);
        total_width += p.width;
        if (p.height > total_height)
            total_height = p.height;
    }
    pixels->assign(static_cast<size_t>(total_width) * static_cast<size_t>(total_height), 0);
    int32_t left = 0;
    for (const part &p : parts) {
        if ((views & p.flag) == 0)
            continue;
        snapshot_copy(pixels, total_width, left, p.pixels, p.width, p.height);
        left += p.width;
    }
    gui_context_destroy(context);
    *width = total_width;
    *height = total_height;
    return 0;
}

int32_t command_snapshot(Simulation *group, const char *argument, command_output output)
{
    error_log *log = &group->errors;
    const char *file = nullptr;
    const int32_t views = snapshot_views(argument, &file);
    if (views == 0 || file == nullptr) {
        error_report(log, USAGE, SNAPSHOT_UNIT, __LINE__);
        return 0;
    }
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    if (snapshot_pixels(group, views, &pixels, &width, &height) != 0)
        return 0;
    std::vector<uint8_t> png;
    if (png_encode(log, pixels.data(), width, height, width, &png) != 0)
        return 0;
    if (png_write_file(log, file, png) != 0)
        return 0;
    std::string line = "Snapshot of ";
    line.append(argument, static_cast<size_t>(file - argument - 1));
    line += " written to ";
    // The name is the user's own text: a terminal gets none of its control bytes.
    char shown[TEXT_LINE_SIZE];
    text_escape_controls(shown, file);
    line += shown;
    command_write(output, line.c_str());
    return 0;
}
