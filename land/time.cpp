#include "land/time.h"

#include <cstring>

#include "land/land.h"
#include "toolkit/math.h"

namespace {

constexpr int32_t TIME_LUNAR_MINUTES = 39312; // 27.3 days
constexpr int32_t TIME_HALF_DAY_MINUTES = 720;
constexpr int32_t TIME_YEAR_MINUTES = 524160; // 364 days

int32_t time_slot(uint16_t time)
{
    // Slots are 32 minutes long, so a day spans slots 0..44; minute 352 gives 11 and 1183 gives
    // 36.
    return time >> 5;
}

// Appends the decimal digits of value; returns the new end.
char *time_put_number(char *out, uint32_t value)
{
    // Ten digits hold the largest 32-bit value. They come out lowest first, hence the reversed
    // copy; no NUL is added.
    char digits[10];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char time_digit(uint32_t value)
{
    return static_cast<char>('0' + value % 10);
}

} // namespace

uint8_t time_tide_at(uint16_t time, uint32_t date)
{
    // Total minutes in 32-bit signed arithmetic, wrapping past day 1,491,308
    // rather than invoking undefined overflow.
    int32_t minutes = static_cast<int32_t>(date * static_cast<uint32_t>(TIME_DAY_MINUTES) + time);
    // Taking the remainder before multiplying by 255 keeps the product within 32 bits. Once
    // minutes has wrapped negative, this phase is negative too.
    int32_t lunar = ((minutes % TIME_LUNAR_MINUTES) * 255) / TIME_LUNAR_MINUTES;
    // Runs to 509 at minute 1439, about two turns of 255 a day.
    int32_t half_day = (time * 255) / TIME_HALF_DAY_MINUTES;
    int32_t year = ((minutes % TIME_YEAR_MINUTES) * 255) / TIME_YEAR_MINUTES;
    int32_t level = 128 + sine_lookup(lunar + half_day, 3360) + sine_lookup(year, 13440);
    return static_cast<uint8_t>(level & 255);
}

void land_tide(land_record *land)
{
    land->tide_level = time_tide_at(land->time, land->date);
}

void land_cycle(land_record *land)
{
    land->time = static_cast<uint16_t>(land->time + 1);
    if (land->time >= TIME_DAY_MINUTES) {
        land->time = 0;
        land->date += 1;
    }
    land_tide(land);
}

uint16_t land_time(const land_record *land)
{
    return land->time;
}

uint32_t land_date(const land_record *land)
{
    return land->date;
}

uint8_t land_tide_level(const land_record *land)
{
    return land->tide_level;
}

void land_set_time(land_record *land, uint16_t time)
{
    land->time = static_cast<uint16_t>(time % TIME_DAY_MINUTES);
}

void land_set_date(land_record *land, uint32_t date)
{
    land->date = date;
}

uint32_t time_day_of_month(uint32_t date)
{
    return date % TIME_MONTH_DAYS + 1;
}

uint32_t time_month(uint32_t date)
{
    // Day 363 gives 12 + 1 = month 13; day 364 wraps to month 1 as the year goes up.
    return (date / TIME_MONTH_DAYS) % TIME_YEAR_MONTHS + 1;
}

uint32_t time_year(uint32_t date)
{
    return date / TIME_YEAR_DAYS;
}

bool time_is_day(uint16_t time)
{
    int32_t slot = time_slot(time);
    // Dawn and dusk slots count as day.
    return slot >= 11 && slot <= 36;
}

bool time_is_night(uint16_t time)
{
    return !time_is_day(time);
}

bool time_is_dawn(uint16_t time)
{
    return time_slot(time) == 11;
}

bool time_is_dusk(uint16_t time)
{
    return time_slot(time) == 36;
}

bool time_is_dawn_or_dusk(uint16_t time)
{
    return time_is_dawn(time) || time_is_dusk(time);
}

int32_t time_sun_direction(uint16_t time)
{
    // Minute 0 gives 32, minute 360 gives 160, and minute 720 gives 288, masked back to 32.
    return ((time * 64) / 180 + 32) & 255;
}

size_t time_stamp_text_of(char *text, size_t size, uint16_t time, uint32_t date)
{
    if (text == nullptr || size == 0)
        return 0;
    // Minute 754 becomes 754 + 12 * 40 = 1234, printed as 12:34.
    uint32_t clock = time + (time / 60) * 40u; // hours * 100 + minutes
    uint32_t day = time_day_of_month(date);
    uint32_t month = time_month(date);
    char full[TIME_STAMP_SIZE + 8];
    char *out = full;
    *out++ = time_digit(clock / 1000);
    *out++ = time_digit(clock / 100);
    *out++ = ':';
    *out++ = time_digit(clock / 10);
    *out++ = time_digit(clock);
    *out++ = ' ';
    *out++ = time_digit(day / 10);
    *out++ = time_digit(day);
    *out++ = '/';
    *out++ = time_digit(month / 10);
    *out++ = time_digit(month);
    *out++ = '/';
    out = time_put_number(out, time_year(date));
    size_t length = static_cast<size_t>(out - full);
    // One byte stays reserved for the NUL: size 6 keeps just "12:34".
    if (length > size - 1)
        length = size - 1;
    std::memcpy(text, full, length);
    text[length] = '\0';
    return length;
}

void time_stamp_text(const land_record *land, char *text, size_t size)
{
    time_stamp_text_of(text, size, land->time, land->date);
}
