// The clock of the land record: minute of the day and day count, the tide it
// drives, the calendar (28-day months, 13-month years) and the daylight rules.
#pragma once

#include <cstddef>
#include <cstdint>

struct land_record;

constexpr int32_t TIME_DAY_MINUTES = 1440;
constexpr int32_t TIME_MONTH_DAYS = 28;
constexpr int32_t TIME_YEAR_MONTHS = 13;
constexpr int32_t TIME_YEAR_DAYS = TIME_MONTH_DAYS * TIME_YEAR_MONTHS; // 364
constexpr int32_t TIME_DAWN_START = 352; // first day minute (dawn slot 11)
constexpr int32_t TIME_DUSK_END = 1183; // last day minute (dusk slot 36)
constexpr size_t TIME_STAMP_SIZE = 24; // enough for any clock text

// One minute on (minute 1439 becomes minute 0 of the next day), then the tide.
void land_cycle(land_record *land);
// Recomputes the tide level from the clock without moving it.
void land_tide(land_record *land);

uint16_t land_time(const land_record *land); // 0..1439
uint32_t land_date(const land_record *land); // days
uint8_t land_tide_level(const land_record *land); // 118..138 once land_tide has run
// For the file load and tests; a time of 1440 or more is reduced modulo 1440.
void land_set_time(land_record *land, uint16_t time);
void land_set_date(land_record *land, uint32_t date);

// Calendar of a day count: day of the month 1..28, month 1..13, year from 0.
uint32_t time_day_of_month(uint32_t date);
uint32_t time_month(uint32_t date);
uint32_t time_year(uint32_t date);

// Tide level 118..138 at a clock reading.
uint8_t time_tide_at(uint16_t time, uint32_t date);

// Daylight of a minute of the day (half-hour slot = minute >> 5).
bool time_is_day(uint16_t time); // slots 11..36: minutes 352..1183
bool time_is_night(uint16_t time);
bool time_is_dawn(uint16_t time); // slot 11: 352..383
bool time_is_dusk(uint16_t time); // slot 36: 1152..1183
bool time_is_dawn_or_dusk(uint16_t time);
// Sun direction 0..255 for the moving-sun measure: two turns a day.
int32_t time_sun_direction(uint16_t time);

// "HH:MM DD/MM/Y" of a clock reading into text (size bytes, NUL included);
// cut short rather than overrun. Returns the length written without the NUL.
size_t time_stamp_text_of(char *text, size_t size, uint16_t time, uint32_t date);
// The land's current clock as above.
void time_stamp_text(const land_record *land, char *text, size_t size);
