#include "universe/history.h"

#include <cstdio>
#include <cstring>

#include "entity/being.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/math.h"
#include "toolkit/write.h"
#include "universe/command_info.h"
#include "universe/sim.h"

#ifndef QUILLMOOR_VERSION_TEXT
#define QUILLMOOR_VERSION_TEXT "0"
#endif

namespace {

constexpr const char *HISTORY_UNIT = "universe/history";
constexpr uint32_t ADULT_DAYS = 30;
// record_rows when the file must be brought in line with the history whole.
constexpr uint32_t RECORD_ROWS_UNKNOWN = UINT32_MAX;

void rows_free(history_row **rows)
{
    void *block = *rows;
    block_free(&block);
    *rows = nullptr;
}

// Room for one more row: 0, or -1 when no memory could be had (the row is
// then not kept, the history otherwise intact).
int32_t rows_make_room(Simulation *group)
{
    history_state &state = group->history;
    if (state.count == HISTORY_MAX_ROWS) {
        // A run this long keeps its later half.
        const uint32_t kept = HISTORY_MAX_ROWS / 2;
        std::memmove(state.rows, state.rows + (state.count - kept), kept * sizeof(history_row));
        state.count = kept;
        state.record_rows = RECORD_ROWS_UNKNOWN;
    }
    if (state.count < state.room)
        return 0;
    const uint32_t room = state.room == 0 ? 1024u : state.room * 2u;
    auto *grown = static_cast<history_row *>(block_new(room * sizeof(history_row)));
    if (grown == nullptr)
        return error_report(&group->errors, "No memory for the history", HISTORY_UNIT, __LINE__);
    if (state.count > 0)
        std::memcpy(grown, state.rows, state.count * sizeof(history_row));
    rows_free(&state.rows);
    state.rows = grown;
    state.room = room;
    return 0;
}

// hundredths of sum / count, exactly.
uint32_t mean_hundredths(uint64_t sum, uint32_t count)
{
    // Multiplying before dividing keeps two decimals and the rest is dropped: a sum of 1000 over 3
    // beings gives 33333, printed as 333.33.
    return count == 0 ? 0u : static_cast<uint32_t>(sum * 100u / count);
}

// Brings the recording file up to the history: the newest row appended when
// that is all it lacks, otherwise the whole text matched (a new world, rows
// dropped or adopted), which keeps the rows in common and rewrites the rest.
void record_write(Simulation *group)
{
    history_state &state = group->history;
    if (!state.record.open)
        return;
    int32_t result = 0;
    if (state.record_rows != RECORD_ROWS_UNKNOWN && state.record_rows + 1 == state.count) {
        char line[HISTORY_LINE_SIZE + 1];
        history_csv_line(group, state.rows[state.count - 1], line, HISTORY_LINE_SIZE);
        size_t length = std::strlen(line);
        line[length++] = '\n';
        result = write_record_append(&state.record, {reinterpret_cast<const uint8_t *>(line), length});
    } else {
        file_buffer *buffer = history_csv(group);
        result = buffer == nullptr
                     ? error_report(&group->errors, "No memory for the history text", HISTORY_UNIT, __LINE__)
                     : write_record_reset(&state.record, {buffer->data, buffer->location});
        file_buffer_free(buffer);
    }
    if (result == 0) {
        state.record_rows = state.count;
        return;
    }
    write_record_close(&state.record);
    state.record_rows = RECORD_ROWS_UNKNOWN;
    error_report(&group->errors, "Recording stopped: the history file could not be written", HISTORY_UNIT, __LINE__);
}

void history_take_row(Simulation *group)
{
    history_state &state = group->history;
    if (rows_make_room(group) != 0)
        return;
    state.rows[state.count++] = history_measure(group);
    const sim_tally *tally = &group->tally;
    state.births_seen = tally->births;
    state.deaths_seen = tally->deaths;
    record_write(group);
}

} // namespace

history_row history_measure(const Simulation *group)
{
    const history_state &state = group->history;
    history_row row{};
    row.date = land_date(&group->land);
    row.time = land_time(&group->land);
    const sim_tally *tally = &group->tally;
    row.births = static_cast<uint32_t>(tally->births - state.births_seen);
    row.deaths = static_cast<uint32_t>(tally->deaths - state.deaths_seen);
    const uint32_t count = group->being_count;
    row.population = count;
    uint64_t energy = 0;
    std::array<uint64_t, DRIVES> drives{};
    uint32_t awake = 0;
    row.energy_min = count > 0 ? UINT32_MAX : 0;
    for (uint32_t i = 0; i < count; i++) {
        const being *local = &group->beings[i];
        // A birth date after today (a loaded file restarts the clock) is age 0.
        const uint32_t dob = being_dob(local);
        const uint32_t age = row.date > dob ? row.date - dob : 0;
        if (age >= ADULT_DAYS)
            row.adults++;
        else
            row.juveniles++;
        if (being_female(local))
            row.females++;
        else
            row.males++;
        if (being_conception(local) != 0)
            row.pregnancies++;
        const uint32_t e = being_energy(local);
        energy += e;
        if (e < row.energy_min)
            row.energy_min = e;
        for (uint32_t d = 0; d < DRIVES; d++)
            drives[d] += local->changes.drives[d];
        if (local->delta.awake != 0)
            awake++;
        if (local->constant.generation_max > row.generation_max)
            row.generation_max = local->constant.generation_max;
    }
    row.energy_mean = mean_hundredths(energy, count);
    for (uint32_t d = 0; d < DRIVES; d++)
        row.drive_mean[d] = mean_hundredths(drives[d], count);
    row.awake = count == 0 ? 0u : static_cast<uint32_t>(uint64_t{awake} * 1000u / count);
    return row;
}

void history_cycle(Simulation *group)
{
    history_state &state = group->history;
    const sim_tally *tally = &group->tally;
    if (!state.started || state.serial != group->world_serial) {
        // A new world: what its first cycles see belongs to its first row,
        // and a recording holds the header alone until that row comes.
        state.count = 0;
        state.record_rows = RECORD_ROWS_UNKNOWN;
        state.serial = group->world_serial;
        state.started = true;
        state.births_seen = state.births_before;
        state.deaths_seen = state.deaths_before;
        record_write(group);
    }
    // Every row on the grid, the first too: a world starts at any minute.
    const uint64_t minutes = uint64_t{land_date(&group->land)} * TIME_DAY_MINUTES + land_time(&group->land);
    if (minutes % state.interval == 0)
        history_take_row(group);
    state.births_before = tally->births;
    state.deaths_before = tally->deaths;
}

void history_interval_set(Simulation *group, uint32_t minutes)
{
    history_state &state = group->history;
    state.interval = minutes == 0 ? 1u : minutes;
}

uint32_t history_interval(const Simulation *group)
{
    const history_state &state = group->history;
    return state.interval;
}

uint32_t history_count(const Simulation *group)
{
    const history_state &state = group->history;
    return state.count;
}

const history_row *history_rows(const Simulation *group)
{
    const history_state &state = group->history;
    return state.rows;
}

void history_csv_header(char *text, size_t size)
{
    std::snprintf(text, size,
                  "seed,version,date,time,population,adults,juveniles,females,males,births,deaths,pregnancies,"
                  "energy_mean,energy_min,hunger_mean,social_mean,fatigue_mean,sex_mean,awake_percent,"
                  "generation_max");
}

void history_csv_line(const Simulation *group, const history_row &row, char *text, size_t size)
{
    // A world without a start seed leaves its field empty: a made-up number would be taken for one.
    char seed[16] = "";
    if (group->seed_known)
        std::snprintf(seed, sizeof seed, "%u", group->seed);
    const auto &d = row.drive_mean;
    std::snprintf(text, size,
                  "%s,%s,%u,%02u:%02u,%u,%u,%u,%u,%u,%u,%u,%u,%u.%02u,%u,%u.%02u,%u.%02u,%u.%02u,%u.%02u,%u.%u,%u",
                  seed, QUILLMOOR_VERSION_TEXT, row.date, row.time / 60, row.time % 60, row.population, row.adults,
                  row.juveniles, row.females, row.males, row.births, row.deaths, row.pregnancies, row.energy_mean / 100,
                  row.energy_mean % 100, row.energy_min, d[0] / 100, d[0] % 100, d[1] / 100, d[1] % 100, d[2] / 100,
                  d[2] % 100, d[3] / 100, d[3] % 100, row.awake / 10, row.awake % 10, row.generation_max);
}

file_buffer *history_csv(const Simulation *group)
{
    const history_state &state = group->history;
    file_buffer *buffer = file_buffer_new();
    if (buffer == nullptr)
        return nullptr;
    char line[HISTORY_LINE_SIZE];
    history_csv_header(line, sizeof line);
    int32_t result = file_put_text(buffer, line, false) | file_put_byte(buffer, '\n');
    for (uint32_t i = 0; i < state.count && result == 0; i++) {
        history_csv_line(group, state.rows[i], line, sizeof line);
        result = file_put_text(buffer, line, false) | file_put_byte(buffer, '\n');
    }
    if (result != 0) {
        file_buffer_free(buffer);
        return nullptr;
    }
    return buffer;
}

int32_t history_write_csv(Simulation *group, const char *path)
{
    file_buffer *buffer = history_csv(group);
    if (buffer == nullptr)
        return error_report(&group->errors, "No memory for the history text", HISTORY_UNIT, __LINE__);
    const int32_t result = write_file(&group->errors, path, {buffer->data, buffer->location});
    file_buffer_free(buffer);
    return result;
}

int32_t history_record_start(Simulation *group, const char *path)
{
    history_state &state = group->history;
    if (path == nullptr || path[0] == 0 || std::strlen(path) >= WRITE_PATH_SIZE)
        return error_report(&group->errors, "A recording needs a file name", HISTORY_UNIT, __LINE__);
    // The old recording ends first: its lock would refuse the same file opened again.
    history_record_stop(group);
    file_buffer *buffer = history_csv(group);
    if (buffer == nullptr)
        return error_report(&group->errors, "No memory for the history text", HISTORY_UNIT, __LINE__);
    const int32_t result = write_record_open(&state.record, &group->errors, path, {buffer->data, buffer->location});
    file_buffer_free(buffer);
    if (result != 0)
        return -1;
    state.record_rows = state.count;
    return 0;
}

int32_t history_record_stop(Simulation *group)
{
    history_state &state = group->history;
    state.record_rows = RECORD_ROWS_UNKNOWN;
    return write_record_close(&state.record);
}

const char *history_record_path(const Simulation *group)
{
    const history_state &state = group->history;
    return state.record.open ? state.record.path : nullptr;
}

namespace {

// Rows of the world running now: until the first cycle of a new world the
// rows kept are still the last world's, which the new one's file must not carry.
uint32_t rows_of_this_world(const Simulation *group)
{
    const history_state &state = group->history;
    return state.started && state.serial == group->world_serial ? state.count : 0;
}

// The one list of fields behind writing, reading and the size check, so the three cannot disagree.
// Its order is the order in the world file.
template <class C, class R> constexpr void visit_row(C &&value, R &row)
{
    value(row.date);
    value(row.time);
    value(row.population);
    value(row.adults);
    value(row.juveniles);
    value(row.females);
    value(row.males);
    value(row.births);
    value(row.deaths);
    value(row.pregnancies);
    value(row.energy_mean);
    value(row.energy_min);
    for (auto &d : row.drive_mean)
        value(d);
    value(row.awake);
    value(row.generation_max);
}

constexpr size_t row_bytes()
{
    history_row row{};
    size_t bytes = 0;
    visit_row([&bytes](uint32_t) { bytes += 4; }, row);
    return bytes;
}

// Fails to compile when a field is added to history_row but not to visit_row, or when padding
// creeps in.
static_assert(row_bytes() == HISTORY_ROW_BYTES && sizeof(history_row) == HISTORY_ROW_BYTES,
              "every value of a row is written");

int32_t history_refuse(error_log *log, const char *what, uint32_t row, int line)
{
    char message[128];
    std::snprintf(message, sizeof message, "World file history %s (row %u)", what, row);
    return error_report(log, message, HISTORY_UNIT, line);
}

} // namespace

size_t history_encoded_size(const Simulation *group)
{
    return 4 + 8 + 8 + size_t{rows_of_this_world(group)} * HISTORY_ROW_BYTES;
}

void history_put(const Simulation *group, world_writer &w)
{
    const history_state &state = group->history;
    const uint32_t count = rows_of_this_world(group);
    world_put_u32(w, count);
    // The tallies the next row counts from: until the world's first cycle
    // those kept are the last world's, and the next row counts from now.
    const bool begun = state.started && state.serial == group->world_serial;
    const sim_tally *tally = &group->tally;
    world_put_u64(w, begun ? state.births_seen : tally->births);
    world_put_u64(w, begun ? state.deaths_seen : tally->deaths);
    for (uint32_t i = 0; i < count; i++)
        visit_row([&w](uint32_t v) { world_put_u32(w, v); }, state.rows[i]);
}

int32_t history_get(error_log *log, world_reader &r, uint64_t now, const sim_tally &tally, history_staging *staging)
{
    *staging = {};
    const uint32_t count = world_get_u32(r);
    staging->births_seen = world_get_u64(r);
    staging->deaths_seen = world_get_u64(r);
    if (r.failed || count > HISTORY_MAX_ROWS || uint64_t{count} * HISTORY_ROW_BYTES != r.size - r.used)
        return error_report(log, "World file history does not fit its section", HISTORY_UNIT, __LINE__);
    if (count > 0) {
        staging->rows = static_cast<history_row *>(block_new(count * sizeof(history_row)));
        if (staging->rows == nullptr)
            return error_report(log, "No memory for the history", HISTORY_UNIT, __LINE__);
    }
    // The clock moves one minute a cycle and a cycle takes at most one row,
    // so the rows stand in order of their minutes, the last no later than now.
    uint64_t before = 0;
    for (uint32_t i = 0; i < count; i++) {
        history_row &row = staging->rows[i];
        row = {};
        visit_row([&r](uint32_t &v) { v = world_get_u32(r); }, row);
        const uint64_t minute = uint64_t{row.date} * TIME_DAY_MINUTES + row.time;
        int32_t refused = 0;
        if (row.time >= TIME_DAY_MINUTES)
            refused = history_refuse(log, "has a row past midnight", i, __LINE__);
        else if (i > 0 && minute <= before)
            refused = history_refuse(log, "has a row out of order", i, __LINE__);
        else if (minute > now)
            refused = history_refuse(log, "has a row later than the world's clock", i, __LINE__);
        if (refused != 0) {
            history_staging_free(staging);
            return refused;
        }
        before = minute;
    }
    // The tallies at the last row are tallies the world has passed.
    if (staging->births_seen > tally.births || staging->deaths_seen > tally.deaths) {
        history_staging_free(staging);
        return error_report(log, "World file history counts more births or deaths than the world", HISTORY_UNIT,
                            __LINE__);
    }
    staging->count = count;
    return 0;
}

void history_staging_free(history_staging *staging)
{
    rows_free(&staging->rows);
    staging->count = 0;
}

void history_adopt(Simulation *group, history_staging *staging)
{
    history_state &state = group->history;
    rows_free(&state.rows);
    state.rows = staging->rows;
    state.count = staging->count;
    state.room = staging->count;
    state.serial = group->world_serial;
    // The rows go on from the file's: even a world written before its first
    // row (or its first cycle) counts the next row's births from the file's tallies.
    state.started = true;
    state.births_seen = staging->births_seen;
    state.deaths_seen = staging->deaths_seen;
    const sim_tally *tally = &group->tally;
    state.births_before = tally->births;
    state.deaths_before = tally->deaths;
    staging->rows = nullptr;
    staging->count = 0;
    state.record_rows = RECORD_ROWS_UNKNOWN;
    record_write(group);
}

void history_reset(history_state *history)
{
    rows_free(&history->rows);
    *history = history_state{};
    history->interval = COMMAND_LOG_INTERVAL;
    history->record_rows = RECORD_ROWS_UNKNOWN;
}

void history_release(history_state *history)
{
    (void)write_record_close(&history->record);
    rows_free(&history->rows);
    history->count = 0;
    history->room = 0;
}
