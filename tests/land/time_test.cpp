#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/land.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace time_test {

namespace {

void set_clock(land_record *land, uint16_t time, uint32_t date)
{
    land_set_time(land, time);
    land_set_date(land, date);
}

} // namespace

TEST(LandTide, LevelsAtKnownClockPoints)
{
    land_record *land = support::new_land();
    struct tide_case {
        uint32_t date;
        uint16_t time;
        uint8_t level;
    };
    const tide_case cases[] = {{0, 0, 128}, {0, 180, 136}, {30, 300, 128}, {30, 0, 132}, {100, 720, 122}};
    for (const tide_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "day " << c.date << " minute " << c.time);
        set_clock(land, c.time, c.date);
        land_tide(land);
        EXPECT_EQ(land_tide_level(land), c.level);
        EXPECT_EQ(time_tide_at(c.time, c.date), c.level);
        // land_tide reads the clock but does not move it.
        EXPECT_EQ(land_time(land), c.time);
        EXPECT_EQ(land_date(land), c.date);
    }
}

TEST(LandTide, StaysWithinBandAndSpansIt)
{
    land_record *land = support::new_land();
    set_clock(land, 0, 0);
    uint8_t low = 255, high = 0;
    const int32_t minutes = 400 * TIME_DAY_MINUTES; // more than a year
    for (int32_t i = 0; i < minutes; i++) {
        land_cycle(land);
        uint8_t level = land_tide_level(land);
        ASSERT_EQ(level, time_tide_at(land_time(land), land_date(land)));
        low = std::min(low, level);
        high = std::max(high, level);
    }
    EXPECT_GE(low, 118);
    EXPECT_LE(high, 138);
    EXPECT_LE(low, 120); // the swing is real, not stuck near 128
    EXPECT_GE(high, 136);
    // Far-off days too, up to the last whole day that fits the minute count.
    for (uint32_t date = 100000; date < 1491300; date += 9973)
        for (uint16_t time = 0; time < 1440; time += 37) {
            uint8_t level = time_tide_at(time, date);
            ASSERT_GE(level, 118);
            ASSERT_LE(level, 138);
        }
}

TEST(LandCycle, AdvancesOneMinuteAndRollsOverAtMidnight)
{
    land_record *land = support::new_land();
    set_clock(land, 1438, 200);
    land_cycle(land);
    EXPECT_EQ(land_time(land), 1439);
    EXPECT_EQ(land_date(land), 200u);
    land_cycle(land);
    EXPECT_EQ(land_time(land), 0);
    EXPECT_EQ(land_date(land), 201u);
    EXPECT_EQ(land_tide_level(land), time_tide_at(0, 201));

    land_set_time(land, 1500); // out of range input is brought into the day
    EXPECT_EQ(land_time(land), 60);
}

TEST(TimeStamp, ClockTexts)
{
    land_record *land = support::new_land();
    struct stamp_case {
        uint16_t time;
        uint32_t date;
        const char *text;
    };
    const stamp_case cases[] = {
        {0, 0, "00:00 01/01/0"},
        {1439, 200, "23:59 05/08/0"},
        {300, 30, "05:00 03/02/0"},
        {0, 364, "00:00 01/01/1"},
        {61, 363, "01:01 28/13/0"},
        {720, 364 * 123 + 27, "12:00 28/01/123"},
        {1439, 0xFFFFFFFFu, "23:59 04/10/11799360"},
    };
    for (const stamp_case &c : cases) {
        char text[TIME_STAMP_SIZE];
        std::memset(text, 'x', sizeof text);
        size_t length = time_stamp_text_of(text, sizeof text, c.time, c.date);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(length, std::strlen(c.text));
        set_clock(land, c.time, c.date);
        char current[TIME_STAMP_SIZE];
        time_stamp_text(land, current, sizeof current);
        EXPECT_STREQ(current, c.text);
    }
}

// The return value counts the characters written, not those the full stamp would need: size 6
// holds "05:00" and the terminator and gives 5. Size 1 leaves just the terminator, and size 0
// writes nothing at all.
TEST(TimeStamp, NeverOverrunsItsBuffer)
{
    char text[8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(time_stamp_text_of(text, 6, 300, 30), 5u);
    EXPECT_STREQ(text, "05:00");
    EXPECT_EQ(text[6], 'x');
    text[0] = 'y';
    EXPECT_EQ(time_stamp_text_of(text, 0, 300, 30), 0u);
    EXPECT_EQ(text[0], 'y');
    EXPECT_EQ(time_stamp_text_of(text, 1, 300, 30), 0u);
    EXPECT_EQ(text[0], '\0');
}

TEST(TimeStamp, StampsErrorLines)
{
    land_record *land = support::new_land();
    land_clear(land, 1, 30);
    error_log log{};
    error_clock_set(
        &log, [](const void *clock, char *text, size_t size) {
            time_stamp_text(static_cast<const land_record *>(clock), text, size);
        }, land);
    error_report(&log, "tide out", "land/time", __LINE__);
    ASSERT_EQ(error_log_count(&log), 1);
    EXPECT_EQ(std::string(error_log_line(&log, 0)), "05:00 03/02/0 tide out");
}

// Days and months count from 1, years from 0. A year has 13 * 28 = 364 days, so day 730 is 2 * 364
// + 2: the third day of year 2.
TEST(TimeCalendar, MonthsOf28DaysYearsOf13Months)
{
    struct calendar_case {
        uint32_t date;
        uint32_t day, month, year;
    };
    const calendar_case cases[] = {{0, 1, 1, 0},     {27, 28, 1, 0}, {28, 1, 2, 0},
                                   {363, 28, 13, 0}, {364, 1, 1, 1}, {730, 3, 1, 2}};
    for (const calendar_case &c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(time_day_of_month(c.date), c.day);
        EXPECT_EQ(time_month(c.date), c.month);
        EXPECT_EQ(time_year(c.date), c.year);
    }
}

// The cases lie on both sides of each change. Dawn is 352..383 and dusk 1152..1183, and both count
// as day, so day runs from 352 to 1183.
TEST(TimeDaylight, SlotBounds)
{
    struct daylight_case {
        uint16_t time;
        bool day, dawn, dusk;
    };
    const daylight_case cases[] = {
        {0, false, false, false},  {351, false, false, false},  {352, true, true, false},    {383, true, true, false},
        {384, true, false, false}, {720, true, false, false},   {1151, true, false, false},  {1152, true, false, true},
        {1183, true, false, true}, {1184, false, false, false}, {1439, false, false, false},
    };
    for (const daylight_case &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(time_is_day(c.time), c.day);
        EXPECT_EQ(time_is_night(c.time), !c.day);
        EXPECT_EQ(time_is_dawn(c.time), c.dawn);
        EXPECT_EQ(time_is_dusk(c.time), c.dusk);
        EXPECT_EQ(time_is_dawn_or_dusk(c.time), c.dawn || c.dusk);
    }
}

// The direction goes round 256 units in 720 minutes, starting at 32. Minute 720 gives 256 + 32,
// which wraps to 32; minute 1439 gives 511 + 32 = 543, which wraps to 31.
TEST(TimeDaylight, SunTurnsTwiceADay)
{
    EXPECT_EQ(time_sun_direction(0), 32);
    EXPECT_EQ(time_sun_direction(180), 96);
    EXPECT_EQ(time_sun_direction(360), 160);
    EXPECT_EQ(time_sun_direction(720), 32);
    EXPECT_EQ(time_sun_direction(1439), (1439 * 64 / 180 + 32) & 255);
}

} // namespace time_test
