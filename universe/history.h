// The population's history: one row of counts and means at every logging
// interval of the clock, kept in memory for the whole run, written as CSV and
// drawn by the plot. Every row, the first of a world too, falls on a whole
// multiple of the interval counted from minute 0 of day 0, so a run split
// into pieces, or stopped and resumed from a world file, gives the same rows,
// and the rows of two worlds fall on the same minutes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "toolkit/write.h"
#include "universe/world_bytes.h"

struct Simulation;
struct error_log;
struct file_buffer;
struct sim_tally;

struct history_row {
    uint32_t date; // days
    uint32_t time; // minute of the day
    uint32_t population;
    uint32_t adults; // 30 days old or older
    uint32_t juveniles;
    uint32_t females;
    uint32_t males;
    uint32_t births; // since the row before
    uint32_t deaths;
    uint32_t pregnancies;
    uint32_t energy_mean; // hundredths
    uint32_t energy_min;
    std::array<uint32_t, 4> drive_mean; // hunger, social, fatigue, sex; hundredths
    uint32_t awake; // tenths of a percent of the population
    uint32_t generation_max;
};

// Bytes of one row in a world file: its 18 values.
constexpr size_t HISTORY_ROW_BYTES = 18 * 4;
// Rows the history keeps at most; past that the oldest half is dropped.
constexpr uint32_t HISTORY_MAX_ROWS = 1u << 20;
// A CSV line is never longer than this.
constexpr size_t HISTORY_LINE_SIZE = 256;

// A world's history and its recording.
struct history_state {
    history_row *rows; // from block_new
    uint32_t count;
    uint32_t room;
    uint32_t interval;
    uint32_t serial; // the world_serial the rows belong to
    bool started;
    uint64_t births_seen; // tallies when the last row was taken
    uint64_t deaths_seen;
    uint64_t births_before; // tallies after the cycle before this one
    uint64_t deaths_before;
    write_record record; // the recording file, when open
    uint32_t record_rows; // rows it holds, the first ones of the history
};

// An empty history of interval 60 with no recording (frees any rows held).
void history_reset(history_state *history);
// Closes the recording and frees the rows.
void history_release(history_state *history);

// After every cycle (called by the cycle itself): a new world clears the
// history (its first row counts the births and deaths from its start); a row
// when the clock is on the interval. Keeps the recording file up to date.
void history_cycle(Simulation *group);
// Minutes between rows (1 or more); follows the console's `interval`.
void history_interval_set(Simulation *group, uint32_t minutes);
uint32_t history_interval(const Simulation *group);

uint32_t history_count(const Simulation *group);
const history_row *history_rows(const Simulation *group);
// The row of the world as it is now (births and deaths since the last row).
history_row history_measure(const Simulation *group);

// The column names, and one row of group's history, as CSV lines without the
// line end. Every line begins with the world's start seed (empty for a world
// without one) and the program's version, so a file, or rows gathered from
// many, says what made it.
void history_csv_header(char *text, size_t size);
void history_csv_line(const Simulation *group, const history_row &row, char *text, size_t size);
// Every row as CSV text (header first, LF line ends) in a new buffer with
// location at its end; null when it cannot be made. The caller frees it.
file_buffer *history_csv(const Simulation *group);
// Writes history_csv() to path through the safe writer: 0, or -1 after a report.
int32_t history_write_csv(Simulation *group, const char *path);

// Keeps path equal to the CSV from now on, as a recording of toolkit/write:
// brought in line at once (a file of the same world resumes: its whole rows
// in common stay and the missing ones are appended; a partial last row, or
// rows past the history, go) and every new row appended. A new world, a
// world opened or the oldest rows dropped bring it in line again. The file
// holds the same bytes as history_write_csv would write. While it records,
// another recording of the file, here or in another program, is refused. A
// failed write reports and stops the recording; a failed start leaves none
// (any recording before it is stopped). 0 or -1.
int32_t history_record_start(Simulation *group, const char *path);
// Stops the recording, syncing its file: 0, or -1 after a report when the
// last rows could not be made durable. Nothing recorded is no error.
int32_t history_record_stop(Simulation *group);
// The recording file, or null.
const char *history_record_path(const Simulation *group);

// ---- in the world file ----
// Bytes history_put writes: the count, two tallies, the rows of the world
// (none before its first cycle).
size_t history_encoded_size(const Simulation *group);
void history_put(const Simulation *group, world_writer &w);
// A history read from a world file, not yet in use.
struct history_staging {
    history_row *rows;
    uint32_t count;
    uint64_t births_seen; // the tallies at the last row
    uint64_t deaths_seen;
};
// Reads what history_put wrote into staging (rows allocated): 0, or -1 after
// a report to log (staging then holds nothing). Refused as no run could have
// made them: a row past midnight, a row not later than the one before, a row
// later than now (minutes since day 0 of the file's clock), and tallies at the
// last row beyond tally, the file's own.
int32_t history_get(error_log *log, world_reader &r, uint64_t now, const sim_tally &tally, history_staging *staging);
void history_staging_free(history_staging *staging);
// The staged rows become the history (staging is emptied); the recording, if
// any, goes on with them.
void history_adopt(Simulation *group, history_staging *staging);
