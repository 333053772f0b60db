// Run control: time texts, run and step, the logging interval, event and
// logging switches, what to watch and the periodic watch output.
#include <array>
#include <cstdio>

#include "entity/being.h"
#include "entity/episodic.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/loop.h"
#include "universe/sim.h"

namespace {

constexpr const char *COMMAND_RUN_UNIT = "universe/command";
constexpr const char *NO_TIME = "Time not specified, examples: run 2 days, run 6 hours";
constexpr int32_t TIME_TEXT_BOUND = 256;
constexpr const char *TIME_WHOLE_NUMBER = "Time must be a whole number, examples: run 90 mins, run 36 hours";
constexpr const char *TIME_UNKNOWN_UNIT =
    "Time unit not known, use mins, hours, days, months or years (or m, h, d, M, y)";
constexpr const char *TIME_EXTRA_WORDS = "Time is one number and one unit, examples: run 2 days, run 6 hours";
constexpr const char *TIME_TOO_LONG = "Time too long, at most 4294967295 mins (8194 years)";
constexpr const char *INTERVAL_REFUSED =
    "Interval must be a whole number above 0 and a unit, examples: interval 30 mins, interval 1 day";
// Lengths are counted in 32-bit minutes, by run as by the logging interval.
constexpr uint64_t TIME_LONGEST_MINUTES = UINT32_MAX;

struct time_unit_row {
    uint32_t minutes;
    const char *text;
};

constexpr std::array<time_unit_row, TIME_UNITS> time_units = {{
    {1, " mins"},
    {60, " hours"},
    {1440, " days"},
    {40320, " months"},
    {524160, " years"},
}};

struct time_word {
    const char *word;
    int32_t unit;
};

// A unit word of two letters or more, lowered, names the first unit it contains.
constexpr std::array<time_word, 7> time_words = {{
    {"min", TIME_UNIT_MINUTE},
    {"hour", TIME_UNIT_HOUR},
    {"hr", TIME_UNIT_HOUR},
    {"day", TIME_UNIT_DAY},
    {"mon", TIME_UNIT_MONTH},
    {"year", TIME_UNIT_YEAR},
    {"yr", TIME_UNIT_YEAR},
}};

struct watch_word {
    const char *word;
    int32_t longest; // the argument may be at most this long (0: any length)
    int32_t kind;
    const char *message;
};

// Tried in this order; the first word the argument contains wins.
constexpr std::array<watch_word, 13> watch_words = {{
    {"braincode", 0, WATCH_BRAINCODE, "Watching braincode for "},
    {"brainprobe", 0, WATCH_PROBES, "Watching brain probes for "},
    {"brain probe", 0, WATCH_PROBES, "Watching brain probes for "},
    {"probes", 0, WATCH_PROBES, "Watching brain probes for "},
    {"graph", 0, WATCH_GRAPH, "Watching social graph for "},
    {"friend", 0, WATCH_GRAPH, "Watching social graph for "},
    {"episodic", 0, WATCH_EPISODIC, "Watching episodic memory for "},
    {"episodic memory", 0, WATCH_EPISODIC, "Watching episodic memory for "},
    {"memory", 0, WATCH_EPISODIC, "Watching episodic memory for "},
    {"pathogen", 0, WATCH_PATHOGEN, "Watching pathogen for "},
    {"speech", 0, WATCH_SPEECH, "Watching speech for "},
    {"all", 4, WATCH_STATS, "Watching "},
    {"appear", 0, WATCH_APPEARANCE, "Watching appearance for "},
}};

// The view each watch kind 1-8 shows.
constexpr std::array<command_operation, WATCH_STATES> watch_views = {
    nullptr,        command_stats,      command_graph,  command_episodic, command_braincode,
    command_probes, command_appearance, command_speech, command_pathogen,
};

bool contains(const char *text, int32_t length, const char *word)
{
    return text_find(text, 0, length, word, text_length(word, TEXT_BOUND)) >= 0;
}

void no_selection(Simulation *group, command_output output)
{
    command_write(output, group->being_count != 0 ? "No apes selected."
                                                  : "No apes selected. Trying (re)running the Simulation");
}

// Whether a run or step may start; writes why not.
bool loop_may_start(Simulation *group, command_output output, const char *file_message)
{
    const command_state *state = command_state_get(group);
    if (state->busy) {
        command_write(output, "Simulation already running");
        return false;
    }
    if (state->file_in_use) {
        command_write(output, file_message);
        return false;
    }
    return true;
}

// The being-states table: the share of each activity among all activity counts.
void watch_states(Simulation *group, command_output output)
{
    constexpr int32_t STATE_BITS = 11; // 2 ... 2048
    std::array<uint32_t, STATE_BITS + 1> counts{};
    for (uint32_t i = 0; i < group->being_count; i++) {
        const uint16_t state = group->beings[i].delta.macro_state;
        if (state == BEING_STATE_ASLEEP)
            counts[0]++;
        for (int32_t k = 0; k < STATE_BITS; k++)
            if (state & (2u << k))
                counts[k + 1]++;
    }
    uint32_t total = 0;
    for (uint32_t count : counts)
        total += count;

    char text[TEXT_LINE_SIZE];
    size_t length = 0;
    text[0] = 0;
    char stamp[TIME_STAMP_SIZE];
    time_stamp_text(&group->land, stamp, sizeof stamp);
    text_append(text, stamp, &length);
    text_append(text, "\n", &length);
    for (int32_t k = 0; k <= STATE_BITS; k++) {
        char name[TEXT_LINE_SIZE];
        being_state_text(k == 0 ? BEING_STATE_ASLEEP : static_cast<uint16_t>(2u << (k - 1)), name, sizeof name);
        char line[TEXT_LINE_SIZE];
        // Name, colon and spaces take 13 characters.
        int32_t used = std::snprintf(line, sizeof line, "%s:", name);
        while (used < 13)
            line[used++] = ' ';
        line[used] = 0;
        text_append(text, line, &length);
        const uint32_t share = total != 0 ? static_cast<uint32_t>(static_cast<uint64_t>(counts[k]) * 1000 / total) : 0;
        if (share == 0)
            std::snprintf(line, sizeof line, "----\n");
        else
            std::snprintf(line, sizeof line, "%u.%u\n", share / 10, share % 10);
        text_append(text, line, &length);
    }
    command_write(output, text);
}

} // namespace

command_info_state *command_info_get(Simulation *group)
{
    return &group->info;
}

uint32_t time_unit_minutes(int32_t unit)
{
    return unit >= 0 && unit < TIME_UNITS ? time_units[unit].minutes : 0;
}

const char *time_unit_text(int32_t unit)
{
    return unit >= 0 && unit < TIME_UNITS ? time_units[unit].text : "";
}

const char *time_read(const char *text, uint32_t *count, int32_t *unit)
{
    const int32_t length = text_length(text, TIME_TEXT_BOUND);
    if (text == nullptr || length <= 0)
        return NO_TIME;
    // Spaces and tabs both separate words; a third word is refused, not ignored.
    std::array<std::array<char, TIME_TEXT_BOUND + 1>, 3> words{};
    int32_t found = 0;
    int32_t at = 0;
    while (at < length && found < 3) {
        while (at < length && (text[at] == ' ' || text[at] == '\t'))
            at++;
        int32_t size = 0;
        while (at < length && text[at] != ' ' && text[at] != '\t')
            words[found][size++] = text[at++];
        if (size > 0)
            words[found++][size] = 0;
    }
    if (found == 0)
        return NO_TIME;
    if (found > 2)
        return TIME_EXTRA_WORDS;

    // The count: digits only, held wide enough that no count can wrap.
    const char *digits = words[0].data();
    uint64_t value = 0;
    bool point = false;
    for (const char *c = digits; *c != 0; c++) {
        if (*c == '.')
            point = true;
        else if (*c >= '0' && *c <= '9')
            value = value > TIME_LONGEST_MINUTES ? value : value * 10 + static_cast<uint64_t>(*c - '0');
        else
            return NO_TIME;
    }
    if (point)
        return TIME_WHOLE_NUMBER;

    int32_t chosen = TIME_UNIT_DAY;
    if (found == 2) {
        chosen = -1;
        char *word = words[1].data();
        const int32_t word_length = text_length(word, TEXT_BOUND);
        if (word_length == 1) {
            // One letter keeps its case: m is a minute, M a month.
            switch (word[0]) {
            case 'm': chosen = TIME_UNIT_MINUTE; break;
            case 'h':
            case 'H': chosen = TIME_UNIT_HOUR; break;
            case 'd':
            case 'D': chosen = TIME_UNIT_DAY; break;
            case 'M': chosen = TIME_UNIT_MONTH; break;
            case 'y':
            case 'Y': chosen = TIME_UNIT_YEAR; break;
            default: break;
            }
        } else {
            text_lower(word, word_length);
            for (const time_word &row : time_words)
                if (chosen < 0 && contains(word, word_length, row.word))
                    chosen = row.unit;
        }
        if (chosen < 0)
            return TIME_UNKNOWN_UNIT;
    }
    if (value * time_unit_minutes(chosen) > TIME_LONGEST_MINUTES)
        return TIME_TOO_LONG;
    if (count != nullptr)
        *count = static_cast<uint32_t>(value);
    if (unit != nullptr)
        *unit = chosen;
    return nullptr;
}

int32_t time_parse(error_log *log, const char *text, uint32_t *count, int32_t *unit)
{
    const char *refused = time_read(text, count, unit);
    return refused == nullptr ? 0 : error_report(log, refused, COMMAND_RUN_UNIT, __LINE__);
}

int32_t command_on_off(const char *argument)
{
    const int32_t length = text_length(argument, TEXT_BOUND);
    if (argument == nullptr || length <= 0)
        return -1;
    for (const char *word : {"off", "0", "false", "no"})
        if (contains(argument, length, word))
            return 0;
    for (const char *word : {"on", "1", "true", "yes"})
        if (contains(argument, length, word))
            return 1;
    return -1;
}

void command_progress_set(Simulation *group, command_progress progress)
{
    group->progress = progress;
}

void watch_output(Simulation *group, command_output output)
{
    // One thread runs everything, so waiting for the other side could never
    // end: an output asked for inside a removal or inside itself is skipped.
    if (group->info.watch_busy != 0 || group->removal_busy)
        return;
    group->info.watch_busy = 1;
    group->watch_output_busy = true;
    const int32_t kind = group->info.watch_kind;
    if (kind == WATCH_STATES) {
        watch_states(group, output);
    } else if (kind > WATCH_NONE && kind < WATCH_STATES && group->selected != nullptr) {
        watch_views[kind](group, nullptr, output);
    }
    group->watch_output_busy = false;
    group->info.watch_busy = 0;
}

int32_t command_run(Simulation *group, const char *argument, command_output output)
{
    command_state *state = command_state_get(group);
    if (!loop_may_start(group, output, "File interaction in use: run"))
        return 0;
    state->busy = 1;
    state->running = 1;
    const int32_t argument_length = text_length(argument, TEXT_BOUND);
    if (argument_length <= 0) {
        state->busy = 0;
        error_report(&group->errors, NO_TIME, COMMAND_RUN_UNIT, __LINE__);
        return 0;
    }
    const bool forever = contains(argument, argument_length, "forever");
    uint64_t length = 0;
    char message[TEXT_LINE_SIZE];
    if (forever) {
        std::snprintf(message, sizeof message, "Running forever (type \"stop\" to end)");
    } else {
        uint32_t count = 0;
        int32_t unit = TIME_UNIT_DAY;
        // time_parse has said what was wrong; a count of 0 has nothing to run.
        const int32_t parsed = time_parse(&group->errors, argument, &count, &unit);
        if (parsed != 0 || count == 0) {
            state->busy = 0;
            if (parsed == 0)
                error_report(&group->errors, NO_TIME, COMMAND_RUN_UNIT, __LINE__);
            return 0;
        }
        length = static_cast<uint64_t>(count) * time_unit_minutes(unit);
        std::snprintf(message, sizeof message, "Running for %u%s", count, time_unit_text(unit));
    }
    command_write(output, message);

    const uint32_t kept = group->info.log_interval;
    group->info.log_interval = 1;
    uint64_t minute = 0;
    while ((forever || minute < length) && state->running) {
        state->running = 1;
        command_cycle(group, output);
        if (group->being_count == 0)
            state->running = 0;
        if (kept != 0 && minute % kept == 0)
            watch_output(group, output);
        minute++;
        if (group->progress != nullptr)
            group->progress(group, minute, forever ? 0 : length);
    }
    if (kept != 0 && minute % kept != 1)
        watch_output(group, output);
    group->info.log_interval = kept;
    state->busy = 0;
    return 0;
}

int32_t command_step(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    command_state *state = command_state_get(group);
    if (!loop_may_start(group, output, "File interaction in use: step"))
        return 0;
    state->busy = 1;
    state->running = 1;
    const uint32_t length = group->info.log_interval;
    for (uint32_t minute = 0; minute < length && state->running != 0 && group->being_count != 0; minute++) {
        command_cycle(group, output);
        if (group->progress != nullptr)
            group->progress(group, minute + 1, length);
    }
    watch_output(group, output);
    state->busy = 0;
    return 0;
}

int32_t command_interval(Simulation *group, const char *argument, command_output output)
{
    if (text_length(argument, TEXT_BOUND) > 0) {
        uint32_t count = 0;
        int32_t unit = TIME_UNIT_DAY;
        const char *refused = time_read(argument, &count, &unit);
        // What names no unit or overflows says so; the rest (no count, a sign,
        // a fraction, nothing at all) is answered with interval's own examples.
        if (refused != TIME_UNKNOWN_UNIT && refused != TIME_TOO_LONG && (refused != nullptr || count == 0))
            refused = INTERVAL_REFUSED;
        if (refused == nullptr) {
            group->info.log_interval = count * time_unit_minutes(unit);
            history_interval_set(group, group->info.log_interval);
            command_write_format(output, "Logging interval set to %u%s", count, time_unit_text(unit));
            return 0;
        }
        // Refused: the interval kept is shown unchanged.
        error_report(&group->errors, refused, COMMAND_RUN_UNIT, __LINE__);
    }
    const uint32_t interval = group->info.log_interval;
    if (interval < 60)
        command_write_format(output, "Current time interval is %u min(s)", interval);
    else if (interval < 1440)
        command_write_format(output, "Current time interval is %u hour(s)", interval / 60);
    else
        command_write_format(output, "Current time interval is %u day(s)", interval / 1440);
    return 0;
}

int32_t command_event(Simulation *group, const char *argument, command_output output)
{
    const int32_t length = text_length(argument, TEXT_BOUND);
    const int32_t on_off = length > 0 ? command_on_off(argument) : 1;
    if (on_off == 0) {
        sim_event_output_set(group, nullptr, false);
        command_write(output, "Event output turned off");
    } else if (on_off < 0) {
        if (contains(argument, length, "social")) {
            sim_event_output_set(group, output, true);
            command_write(output, "Event output for social turned on");
        }
    } else {
        sim_event_output_set(group, output, false);
        command_write(output, "Event output turned on");
    }
    return 0;
}

int32_t command_logging(Simulation *group, const char *argument, command_output output)
{
    const int32_t on_off = command_on_off(argument);
    if (on_off == 1) {
        command_write(output, "Logging turned on");
    } else if (on_off == 0) {
        group->info.watch_kind = WATCH_NONE;
        command_write(output, "Logging turned off");
    }
    return 0;
}

int32_t command_watch(Simulation *group, const char *argument, command_output output)
{
    if (group->selected == nullptr) {
        no_selection(group, output);
        return 0;
    }
    const int32_t length = text_length(argument, TEXT_BOUND);
    if (argument == nullptr || length <= 0)
        return 0;
    // The keywords come before the names: names match as parts, so "all" would
    // find an "Allen". A being named like a keyword is found by a longer part.
    char search[TEXT_LINE_SIZE];
    std::snprintf(search, sizeof search, "%s", argument);
    const int32_t search_length = text_length(search, TEXT_BOUND);
    text_lower(search, search_length);
    if (length <= 4 && contains(search, search_length, "off")) {
        group->info.watch_kind = WATCH_NONE;
        command_write(output, "Stopped watching");
        return 0;
    }
    if (length <= 9 && contains(search, search_length, "state")) {
        group->info.watch_kind = WATCH_STATES;
        command_write(output, "Watching being states");
        return 0;
    }
    char name[BEING_NAME_SIZE];
    for (const watch_word &row : watch_words) {
        if (row.longest != 0 && length > row.longest)
            continue;
        if (!contains(search, search_length, row.word))
            continue;
        group->info.watch_kind = row.kind;
        being_name_text(group->selected, name, sizeof name);
        command_write_format(output, "%s%s", row.message, name);
        return 0;
    }
    being *named = being_find_by_name(group, search);
    if (named != nullptr) {
        group->selected = named;
        group->info.watch_kind = WATCH_STATS;
        being_name_text(named, name, sizeof name);
        command_write_format(output, "Watching %s", name);
        return 0;
    }
    command_write(output, "Being not found\n");
    return 0;
}
