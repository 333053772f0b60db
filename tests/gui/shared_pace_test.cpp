// The speed of the world against the shell's clock: the cycles owed follow
// the clock, a paint runs a few at most, pauses owe nothing, and the world
// is the same at every speed. The clock is the test's own, so nothing here
// depends on how fast the machine is.
#include <gtest/gtest.h>

#include <cstdint>

#include "gui/shared.h"
#include "gui_world.h"
#include "land/time.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace shared_pace_test {

using namespace gui_world;

namespace {

uint64_t minutes_of(const gui_context *ui)
{
    return uint64_t{land_date(&ui->world->land)} * TIME_DAY_MINUTES + land_time(&ui->world->land);
}

// Paints of the control window every step milliseconds from clock on, as a
// shell hands its clock before each; the clock after the last.
uint64_t paint_for(gui_context *ui, uint64_t clock, uint32_t paints, uint64_t step)
{
    for (uint32_t i = 0; i < paints; i++) {
        clock += step;
        shared_clock(ui, clock);
        shared_cycle(ui, static_cast<uint32_t>(clock / 1000), WINDOW_CONTROL);
    }
    return clock;
}

} // namespace

TEST(SharedPace, EachSpeedRunsTheCyclesItsClockOwes)
{
    struct speed_case {
        const char *what;
        uint32_t speed;
        uint32_t paints;
        uint64_t step; // milliseconds between paints
        uint64_t cycles;
    };
    constexpr speed_case cases[] = {
        {"1 a second, a second of fast paints", 1, 200, 5, 1},
        {"10 a second, two seconds", 10, 100, 20, 20},
        {"60 a second, a second at 100 paints", 60, 100, 10, 60},
        {"60 a second, paints far apart", 60, 4, 50, 12},
        {"600 a second, a second at 200 paints", 600, 200, 5, 600},
        // Six owed a paint and four run: a second behind, the rest is let go.
        {"600 a second, more than a paint can run", 600, 100, 10, 400},
        {"as fast as possible", SHARED_SPEED_FASTEST, 50, 100, 50},
    };
    for (const speed_case &c : cases) {
        gui_context *ui = start();
        shared_clock(ui, 5000);
        ASSERT_EQ(shared_speed_set(ui, c.speed), 0) << c.what;
        EXPECT_EQ(shared_speed(ui), c.speed);
        const uint64_t before = minutes_of(ui);
        paint_for(ui, 5000, c.paints, c.step);
        EXPECT_EQ(minutes_of(ui) - before, c.cycles) << c.what;
        finish(ui);
    }
}

TEST(SharedPace, ThePausedTimeIsNotOwedAfterwards)
{
    gui_context *ui = start();
    shared_clock(ui, 1000);
    shared_speed_set(ui, 60);
    const uint64_t before = minutes_of(ui);
    uint64_t clock = paint_for(ui, 1000, 50, 20);
    const uint64_t running = minutes_of(ui);
    EXPECT_EQ(running - before, 60u);
    shared_menu(ui, MENU_PAUSE);
    clock = paint_for(ui, clock, 50, 100);
    EXPECT_EQ(minutes_of(ui), running);
    shared_menu(ui, MENU_PAUSE);
    // Five seconds paused owe nothing: the first tenth of a second after runs six.
    paint_for(ui, clock, 10, 10);
    EXPECT_EQ(minutes_of(ui) - running, 6u);
}

TEST(SharedPace, AShellWithoutAClockRunsACycleAPaint)
{
    gui_context *ui = start();
    shared_speed_set(ui, 1);
    const uint64_t before = minutes_of(ui);
    for (int i = 0; i < 5; i++)
        shared_cycle(ui, 1000, WINDOW_CONTROL);
    EXPECT_EQ(minutes_of(ui) - before, 5u);
    EXPECT_EQ(shared_rates_now(ui).paints, 0.0);
}

TEST(SharedPace, SpeedsOutsideTheRangeChangeNothing)
{
    gui_context *ui = start();
    ASSERT_EQ(shared_speed_set(ui, 60), 0);
    EXPECT_EQ(shared_speed_set(ui, SHARED_SPEED_MOST + 1), -1);
    EXPECT_EQ(shared_speed_set(ui, UINT32_MAX), -1);
    EXPECT_EQ(shared_speed(ui), 60u);
    EXPECT_EQ(shared_speed_set(ui, SHARED_SPEED_MOST), 0);
}

TEST(SharedPace, RatesCountTheLastWholeSecond)
{
    gui_context *ui = start();
    shared_clock(ui, 1000);
    shared_speed_set(ui, 60);
    EXPECT_EQ(shared_rates_now(ui).paints, 0.0);
    uint64_t clock = paint_for(ui, 1000, 100, 10);
    EXPECT_DOUBLE_EQ(shared_rates_now(ui).paints, 100.0);
    EXPECT_DOUBLE_EQ(shared_rates_now(ui).cycles, 60.0);
    shared_speed_set(ui, SHARED_SPEED_FASTEST);
    clock = paint_for(ui, clock, 40, 25);
    EXPECT_DOUBLE_EQ(shared_rates_now(ui).paints, 40.0);
    EXPECT_DOUBLE_EQ(shared_rates_now(ui).cycles, 40.0);
}

// Only when the cycles run changes with the speed, never what they do.
TEST(SharedPace, TheWorldIsTheSameAtEverySpeed)
{
    gui_context *paced = start(7);
    gui_context *flat_out = start(7);
    shared_clock(paced, 0);
    shared_speed_set(paced, 10);
    paint_for(paced, 0, 600, 10); // six seconds: sixty cycles
    for (int i = 0; i < 60; i++)
        shared_cycle(flat_out, 1000, WINDOW_CONTROL);
    ASSERT_EQ(minutes_of(paced), minutes_of(flat_out));
    EXPECT_EQ(paced->world->being_count, flat_out->world->being_count);
    const auto hash = [](const gui_context *ui) {
        return hash_bytes(reinterpret_cast<const uint8_t *>(ui->world->beings.data()),
                          static_cast<uint32_t>(sizeof(being) * ui->world->being_count));
    };
    EXPECT_EQ(hash(paced), hash(flat_out));
}

} // namespace shared_pace_test
