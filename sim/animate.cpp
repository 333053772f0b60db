#include "sim/animate.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "gui/gif.h"
#include "land/time.h"
#include "sim/snapshot.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "toolkit/write.h"
#include "universe/command_info.h"
#include "universe/sim.h"

namespace {

constexpr const char *ANIMATE_UNIT = "sim/animate";
constexpr const char *ANIMATE_USAGE =
    "Animate needs a view, a GIF file and a time: animate map|terrain|control|all FILE.gif every TIME, or animate off";

struct animation {
    int32_t views; // SNAPSHOT_*
    uint64_t interval; // minutes, 1 or more
    uint32_t count; // the time as typed, for messages
    int32_t unit;
    gif_movie *movie; // null until the first frame
    char path[COMMAND_FILE_NAME_SIZE];
};

bool animate_separator(char c)
{
    return c == ' ' || c == '\t';
}

bool animate_same_word(const char *text, const char *word, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i])
            return false;
    }
    return true;
}

// The name as a terminal may show it: none of its control bytes.
std::string animate_shown(const char *path)
{
    char shown[TEXT_LINE_SIZE];
    text_escape_controls(shown, path);
    return shown;
}

// Splits "FILE every TIME" at the last "every" that stands as a word, so a
// file name may hold the word too. False when there is none.
bool animate_split_every(const char *text, std::string *file, const char **time)
{
    const size_t length = std::strlen(text);
    constexpr size_t WORD = 5;
    for (size_t at = length >= WORD ? length - WORD + 1 : 0; at-- > 0;) {
        if (!animate_same_word(text + at, "every", WORD))
            continue;
        if (at == 0 || !animate_separator(text[at - 1]) || !animate_separator(text[at + WORD]))
            continue;
        size_t end = at;
        while (end > 0 && animate_separator(text[end - 1]))
            end--;
        file->assign(text, end);
        *time = text + at + WORD + 1;
        return true;
    }
    return false;
}

bool animate_is_gif(const std::string &file)
{
    return file.size() > 4 && animate_same_word(file.c_str() + file.size() - 4, ".gif", 4);
}

// Refuses at the start what could never be written at the end, so a long
// run does not gather frames for nothing. 0, or -1 after a report.
int32_t animate_check_place(error_log *log, const std::string &file)
{
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return error_report(log, ("Cannot animate into " + animate_shown(file.c_str()) + ": it is a folder").c_str(),
                            ANIMATE_UNIT, __LINE__);
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return error_report(
            log, ("Cannot animate into " + animate_shown(file.c_str()) + ": its folder does not exist").c_str(),
            ANIMATE_UNIT, __LINE__);
    return 0;
}

void animate_cycle(Simulation *group, void *data);
void animate_end(Simulation *group, void *data);

animation *animate_record_of(Simulation *group)
{
    const sim_attachment &attached = group->attachment;
    return attached.cycle == animate_cycle ? static_cast<animation *>(attached.data) : nullptr;
}

// Ends the animation: its frames written whole (or nothing, when there are
// none), the record freed and taken out of the world. 0, or -1 after a report.
int32_t animate_close(Simulation *group, animation *record, command_output output)
{
    if (animate_record_of(group) == record)
        sim_attach(group, sim_attachment{});
    error_log *log = &group->errors;
    const std::string name = animate_shown(record->path);
    int32_t result = 0;
    if (record->movie == nullptr) {
        command_write(output, ("Animation into " + name + " ended with no frames: nothing written").c_str());
    } else {
        const uint32_t frames = gif_movie_frames(record->movie);
        std::vector<uint8_t> bytes;
        result = gif_movie_finish(record->movie, &bytes);
        record->movie = nullptr;
        if (result == 0)
            result = write_file(log, record->path, bytes);
        if (result == 0)
            command_write_format(output, "Animation of %u frames written to %s", frames, name.c_str());
        else
            error_report(log, ("The animation's frames are lost: " + name + " was not written").c_str(), ANIMATE_UNIT,
                         __LINE__);
    }
    delete record;
    return result;
}

// After every cycle: a frame when the clock lands on the interval.
void animate_cycle(Simulation *group, void *data)
{
    auto *record = static_cast<animation *>(data);
    const uint64_t minutes = uint64_t{land_date(&group->land)} * TIME_DAY_MINUTES + land_time(&group->land);
    if (minutes % record->interval != 0)
        return;
    error_log *log = &group->errors;
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    bool kept = snapshot_pixels(group, record->views, &pixels, &width, &height) == 0;
    if (kept && record->movie == nullptr) {
        record->movie = gif_movie_start(log, width, height);
        kept = record->movie != nullptr;
    }
    kept = kept && gif_movie_frame(record->movie, pixels.data()) == 0;
    if (!kept) {
        error_report(log, "Animation ended: a frame could not be made; the frames before it are written", ANIMATE_UNIT,
                     __LINE__);
        animate_close(group, record, nullptr);
        return;
    }
    if (gif_movie_size(record->movie) > ANIMATE_BYTES_MAX) {
        error_report(log, ("Animation ended: " + animate_shown(record->path) + " holds all the frames it may").c_str(),
                     ANIMATE_UNIT, __LINE__);
        animate_close(group, record, nullptr);
    }
}

// The world goes: its animation is written.
void animate_end(Simulation *group, void *data)
{
    animate_close(group, static_cast<animation *>(data), nullptr);
}

} // namespace

int32_t animate_finish(Simulation *group, command_output output)
{
    animation *record = animate_record_of(group);
    return record == nullptr ? 0 : animate_close(group, record, output);
}

int32_t command_animate(Simulation *group, const char *argument, command_output output)
{
    error_log *log = &group->errors;
    size_t start = 0;
    while (argument != nullptr && animate_separator(argument[start]))
        start++;
    const char *text = argument != nullptr ? argument + start : "";
    animation *running = animate_record_of(group);
    if (text[0] == 0) {
        if (running == nullptr)
            command_write(output, "Not animating");
        else
            command_write_format(output, "Animating into %s every %u%s: %u frames so far",
                                 animate_shown(running->path).c_str(), running->count, time_unit_text(running->unit),
                                 gif_movie_frames(running->movie));
        return 0;
    }
    if (std::strlen(text) == 3 && animate_same_word(text, "off", 3)) {
        if (running == nullptr)
            command_write(output, "Not animating");
        else
            animate_close(group, running, output);
        return 0;
    }

    const char *rest = nullptr;
    const int32_t views = snapshot_views(text, &rest);
    int32_t view_length = 0;
    while (text[view_length] != 0 && !animate_separator(text[view_length]))
        view_length++;
    while (rest != nullptr && animate_separator(*rest))
        rest++;
    std::string file;
    const char *time = nullptr;
    if (views == 0 || rest == nullptr || !animate_split_every(rest, &file, &time) || file.empty()) {
        error_report(log, ANIMATE_USAGE, ANIMATE_UNIT, __LINE__);
        return 0;
    }
    uint32_t count = 0;
    int32_t unit = TIME_UNIT_DAY;
    if (time_parse(log, time, &count, &unit) != 0)
        return 0;
    if (count == 0) {
        error_report(log, "An animation needs a time above 0 between its frames", ANIMATE_UNIT, __LINE__);
        return 0;
    }
    if (!animate_is_gif(file)) {
        error_report(log, "An animation is a GIF file: its name ends in .gif", ANIMATE_UNIT, __LINE__);
        return 0;
    }
    if (file.size() >= COMMAND_FILE_NAME_SIZE) {
        error_report(log, "Animation file name is too long", ANIMATE_UNIT, __LINE__);
        return 0;
    }
    if (animate_check_place(log, file) != 0)
        return 0;
    // The animation before ends whole before this one starts (it may be the same file).
    if (running != nullptr)
        animate_close(group, running, output);
    auto *record = new (std::nothrow) animation{};
    if (record == nullptr) {
        error_report(log, "No memory for the animation", ANIMATE_UNIT, __LINE__);
        return 0;
    }
    record->views = views;
    record->interval = uint64_t{count} * time_unit_minutes(unit);
    record->count = count;
    record->unit = unit;
    std::snprintf(record->path, sizeof record->path, "%s", file.c_str());
    sim_attach(group, sim_attachment{animate_cycle, animate_end, record});
    command_write_format(output, "Animating %.*s into %s every %u%s", view_length, text,
                         animate_shown(record->path).c_str(), count, time_unit_text(unit));
    return 0;
}
