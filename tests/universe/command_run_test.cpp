#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/world.h"
#include "land/time.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/console_world.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace command_run_test {

using namespace console_world;

namespace {

// Minutes since day 0 of the land's clock.
uint64_t clock_minutes(const Simulation *group)
{
    return static_cast<uint64_t>(land_date(&group->land)) * TIME_DAY_MINUTES + land_time(&group->land);
}

// Reverses clock_minutes() and formats the result as a stamp: 2910 splits into day 2910 / 1440 = 2
// and minute 2910 % 1440 = 30. The remainder stays below 1440, so narrowing it to 16 bits loses
// nothing.
std::string stamp_at(uint64_t minutes)
{
    char text[TIME_STAMP_SIZE];
    time_stamp_text_of(text, sizeof text, static_cast<uint16_t>(minutes % TIME_DAY_MINUTES),
                       static_cast<uint32_t>(minutes / TIME_DAY_MINUTES));
    return text;
}

// The progress hook receives only two numbers, so its limit and its call count are kept here. A
// test must set both before it installs the hook.
uint32_t stop_after = 0;
uint64_t progress_calls = 0;

void stop_at_limit(Simulation *group, uint64_t done, uint64_t total)
{
    progress_calls++;
    EXPECT_EQ(total, 0u);
    if (done >= stop_after)
        command_stop(group, nullptr, capture);
}

} // namespace

TEST(TimeParse, CountsAndUnits)
{
    Simulation *group = support::idle_world();
    struct row {
        const char *text;
        uint32_t count;
        int32_t unit;
    };
    const std::vector<row> rows = {
        {"2 days", 2, TIME_UNIT_DAY},
        {"6 hours", 6, TIME_UNIT_HOUR},
        {"3 y", 3, TIME_UNIT_YEAR},
        {"3 Y", 3, TIME_UNIT_YEAR},
        {"3 years", 3, TIME_UNIT_YEAR},
        {"1 year", 1, TIME_UNIT_YEAR},
        {"10 yrs", 10, TIME_UNIT_YEAR},
        {"5 m", 5, TIME_UNIT_MINUTE},
        {"5 M", 5, TIME_UNIT_MONTH},
        {"4 mins", 4, TIME_UNIT_MINUTE},
        {"2 Hr", 2, TIME_UNIT_HOUR},
        {"2 months", 2, TIME_UNIT_MONTH},
        {"2 Days", 2, TIME_UNIT_DAY},
        {"2 DAYS", 2, TIME_UNIT_DAY},
        {"9 HOURS", 9, TIME_UNIT_HOUR},
        {"7", 7, TIME_UNIT_DAY},
        {"  8   H  ", 8, TIME_UNIT_HOUR},
        {"4\thours", 4, TIME_UNIT_HOUR},
        {"0 days", 0, TIME_UNIT_DAY},
        {"007 d", 7, TIME_UNIT_DAY},
        // The longest run: 4294967295 minutes.
        {"4294967295 m", 4294967295u, TIME_UNIT_MINUTE},
        {"8194 y", 8194, TIME_UNIT_YEAR},
        {"2982616 days", 2982616, TIME_UNIT_DAY},
    };
    for (const row &r : rows) {
        reports_clear(&group->errors);
        uint32_t count = 99;
        int32_t unit = -99;
        EXPECT_EQ(time_parse(&group->errors, r.text, &count, &unit), 0) << r.text;
        EXPECT_EQ(count, r.count) << r.text;
        EXPECT_EQ(unit, r.unit) << r.text;
        EXPECT_EQ(error_log_count(&group->errors), 0) << r.text;
    }
    EXPECT_EQ(3 * time_unit_minutes(TIME_UNIT_YEAR), 3u * 524160u);
    EXPECT_EQ(time_unit_minutes(TIME_UNIT_MONTH), 28u * 1440u);
}

// Each refusal says what is accepted, and nothing is set.
TEST(TimeParse, RefusalsSayWhatIsAccepted)
{
    Simulation *group = support::idle_world();
    const std::string no_time = "Time not specified, examples: run 2 days, run 6 hours";
    const std::string whole = "Time must be a whole number, examples: run 90 mins, run 36 hours";
    const std::string unknown = "Time unit not known, use mins, hours, days, months or years (or m, h, d, M, y)";
    const std::string extra = "Time is one number and one unit, examples: run 2 days, run 6 hours";
    const std::string too_long = "Time too long, at most 4294967295 mins (8194 years)";
    struct row {
        const char *text;
        const std::string &message;
    };
    const std::vector<row> rows = {
        {"", no_time},
        {"   ", no_time},
        {"days 2", no_time},
        {"2x days", no_time},
        {"-3 days", no_time},
        {"1.5 days", whole},
        {"1.5", whole},
        {"2.0 h", whole},
        {"5 parsecs", unknown},
        {"2 x", unknown},
        {"3 Q", unknown},
        {"2 days 3 hours", extra},
        {"8 H extra", extra},
        {"99999999999999999999", too_long},
        {"4294967296 m", too_long},
        {"8195 y", too_long},
        {"2982617 days", too_long},
        {"3000000 days", too_long},
    };
    for (const row &r : rows) {
        reports_clear(&group->errors);
        uint32_t count = 99;
        int32_t unit = -99;
        EXPECT_EQ(time_parse(&group->errors, r.text, &count, &unit), -1) << r.text;
        EXPECT_EQ(last_report(&group->errors), r.message) << r.text;
        EXPECT_EQ(error_log_count(&group->errors), 1) << r.text;
        EXPECT_EQ(count, 99u) << r.text;
        EXPECT_EQ(unit, -99) << r.text;
    }
    EXPECT_EQ(time_parse(&group->errors, nullptr, nullptr, nullptr), -1);
}

TEST(CommandRun, TwoDaysWatchedAtEveryHourAndAtTheEnd)
{
    Simulation *group = world();
    fresh(group);
    command_info_get(group)->watch_kind = WATCH_STATES;
#ifdef QUILLMOOR_SANITIZED
    const char *argument = "2 hours";
    const uint64_t minutes = 120;
#else
    const char *argument = "2 days";
    const uint64_t minutes = 2880;
#endif
    const uint64_t start = clock_minutes(group);
    ASSERT_EQ(command_run(group, argument, capture), 0);
    EXPECT_EQ(clock_minutes(group), start + minutes);
    ASSERT_EQ(written().size(), 1 + minutes / 60 + 1);
    EXPECT_EQ(written()[0], std::string("Running for ") + argument);
    // After minute 0, 60, 120, ... and once more after the last.
    for (uint64_t k = 0; k < minutes / 60; k++)
        EXPECT_EQ(written()[1 + k].substr(0, written()[1 + k].find('\n')), stamp_at(start + 1 + 60 * k)) << k;
    EXPECT_EQ(written().back().substr(0, written().back().find('\n')), stamp_at(start + minutes));
    EXPECT_EQ(command_info_get(group)->log_interval, COMMAND_LOG_INTERVAL);
    EXPECT_EQ(command_state_get(group)->busy, 0);
}

TEST(CommandRun, OneMinuteHasNoSecondOutput)
{
    // The last minute counter 1 leaves a remainder of 1 by the interval.
    Simulation *group = world();
    fresh(group);
    command_info_get(group)->watch_kind = WATCH_STATES;
    ASSERT_EQ(command_run(group, "1 m", capture), 0);
    EXPECT_EQ(written().size(), 2u);
    EXPECT_EQ(written()[0], "Running for 1 mins");
}

TEST(CommandRun, RefusalsAndMissingTimes)
{
    Simulation *group = world();
    fresh(group);
    const uint64_t start = clock_minutes(group);
    const std::string no_time = "Time not specified, examples: run 2 days, run 6 hours";
    struct refusal {
        const char *argument;
        std::string message;
    };
    const std::vector<refusal> refusals = {
        {nullptr, no_time},
        {"", no_time},
        {"0 days", no_time},
        {"-2 days", no_time},
        {"soon", no_time},
        {"1.5 days", "Time must be a whole number, examples: run 90 mins, run 36 hours"},
        {"5 parsecs", "Time unit not known, use mins, hours, days, months or years (or m, h, d, M, y)"},
        {"2 days 3 hours", "Time is one number and one unit, examples: run 2 days, run 6 hours"},
        {"99999999999999999999", "Time too long, at most 4294967295 mins (8194 years)"},
    };
    for (const refusal &r : refusals) {
        reports_clear(&group->errors);
        EXPECT_EQ(command_run(group, r.argument, capture), 0);
        EXPECT_EQ(last_report(&group->errors), r.message) << (r.argument ? r.argument : "");
        EXPECT_EQ(error_log_count(&group->errors), 1) << (r.argument ? r.argument : "");
        EXPECT_EQ(command_state_get(group)->busy, 0);
    }
    EXPECT_TRUE(written().empty());

    command_state_get(group)->busy = 1;
    EXPECT_EQ(command_run(group, "1 day", capture), 0);
    EXPECT_EQ(command_step(group, nullptr, capture), 0);
    command_state_get(group)->busy = 0;
    command_state_get(group)->file_in_use = 1;
    EXPECT_EQ(command_run(group, "1 day", capture), 0);
    EXPECT_EQ(command_step(group, nullptr, capture), 0);
    command_state_get(group)->file_in_use = 0;
    EXPECT_EQ(written(), (std::vector<std::string>{"Simulation already running", "Simulation already running",
                                                   "File interaction in use: run", "File interaction in use: step"}));
    EXPECT_EQ(clock_minutes(group), start);
}

TEST(CommandRun, ForeverStopsOnlyWhenStopped)
{
    Simulation *group = world();
    fresh(group);
    stop_after = 5;
    progress_calls = 0;
    command_progress_set(group, stop_at_limit);
    const uint64_t start = clock_minutes(group);
    ASSERT_EQ(command_run(group, "forever", capture), 0);
    command_progress_set(group, nullptr);
    EXPECT_EQ(clock_minutes(group), start + 5);
    EXPECT_EQ(progress_calls, 5u);
    EXPECT_EQ(written(), (std::vector<std::string>{"Running forever (type \"stop\" to end)", "Simulation stopped"}));
    EXPECT_EQ(command_state_get(group)->running, 0);
    EXPECT_EQ(command_state_get(group)->busy, 0);
}

TEST(CommandRun, EndsWhenNoBeingIsLeft)
{
    // Twice in one process: each new world tells its own end.
    for (int32_t round = 0; round < 2; round++) {
        Simulation *group = world();
        fresh(group);
        for (uint32_t i = 0; i < group->being_count; i++)
            group->beings[i].delta.stored_energy = 0;
        const uint64_t start = clock_minutes(group);
        ASSERT_EQ(command_run(group, "1 day", capture), 0);
        EXPECT_EQ(clock_minutes(group), start + 1);
        EXPECT_EQ(group->being_count, 0u);
        EXPECT_EQ(last_report(&group->errors), "No Apes remain start new run") << "round " << round;
        EXPECT_EQ(command_state_get(group)->running, 0);
    }
}

TEST(CommandStep, OneLoggingInterval)
{
    Simulation *group = world();
    fresh(group);
    command_info_get(group)->watch_kind = WATCH_STATES;
    uint64_t start = clock_minutes(group);
    ASSERT_EQ(command_step(group, nullptr, capture), 0);
    EXPECT_EQ(clock_minutes(group), start + 60);
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0].substr(0, written()[0].find('\n')), stamp_at(start + 60));

    written().clear();
    ASSERT_EQ(command_interval(group, "5 mins", capture), 0);
    start = clock_minutes(group);
    ASSERT_EQ(command_step(group, nullptr, capture), 0);
    EXPECT_EQ(clock_minutes(group), start + 5);
    EXPECT_EQ(written().size(), 2u);
}

TEST(CommandInterval, SetAndShown)
{
    Simulation *group = world();
    fresh(group);
    struct row {
        const char *argument;
        std::vector<std::string> expected;
        const char *report; // the refusal, or null
    };
    const char *own = "Interval must be a whole number above 0 and a unit, examples: interval 30 mins, interval 1 day";
    const std::vector<row> rows = {
        {nullptr, {"Current time interval is 1 hour(s)"}},
        {"30 m", {"Logging interval set to 30 mins", "Current time interval is 30 min(s)"}},
        {"90 min", {"Logging interval set to 90 mins", "Current time interval is 1 hour(s)"}},
        {"2 d", {"Logging interval set to 2 days", "Current time interval is 2 day(s)"}},
        // What does not parse is reported, and the interval kept is shown unchanged.
        {"0 days", {"Current time interval is 2 day(s)"}, own},
        {"0", {"Current time interval is 2 day(s)"}, own},
        {"-1", {"Current time interval is 2 day(s)"}, own},
        {"1 fortnight", {"Current time interval is 2 day(s)"},
         "Time unit not known, use mins, hours, days, months or years (or m, h, d, M, y)"},
        {"1 m", {"Logging interval set to 1 mins", "Current time interval is 1 min(s)"}},
        {"3 M", {"Logging interval set to 3 months", "Current time interval is 84 day(s)"}},
        {"4294967295 m", {"Logging interval set to 4294967295 mins", "Current time interval is 2982616 day(s)"}},
        {"3000000 days", {"Current time interval is 2982616 day(s)"}, "Time too long, at most 4294967295 mins (8194 years)"},
        {"1.5 hours", {"Current time interval is 2982616 day(s)"}, own},
    };
    for (const row &r : rows) {
        written().clear();
        reports_clear(&group->errors);
        ASSERT_EQ(command_interval(group, r.argument, capture), 0);
        if (r.expected.size() == 2) {
            ASSERT_EQ(command_interval(group, nullptr, capture), 0);
        }
        EXPECT_EQ(written(), r.expected) << (r.argument ? r.argument : "(none)");
        EXPECT_EQ(last_report(&group->errors), r.report != nullptr ? r.report : "") << (r.argument ? r.argument : "(none)");
    }
    EXPECT_EQ(command_info_get(group)->log_interval, UINT32_MAX);
}

TEST(CommandSwitches, OnOffWords)
{
    struct row {
        const char *argument;
        int32_t expected;
    };
    // Off wins where both meanings could match: "none" holds "on" and "10" holds "1", yet both
    // give 0. Longer words count as well, as "onward" shows, and -1 means that the text is neither
    // on nor off.
    const std::vector<row> rows = {
        {"off", 0},  {"0", 0},   {"false", 0},  {"no", 0}, {"none", 0}, {"on", 1},      {"1", 1},
        {"true", 1}, {"yes", 1}, {"maybe", -1}, {"", -1},  {"10", 0},   {"social", -1}, {"onward", 1},
    };
    for (const row &r : rows)
        EXPECT_EQ(command_on_off(r.argument), r.expected) << r.argument;
    EXPECT_EQ(command_on_off(nullptr), -1);
}

TEST(CommandSwitches, EventAndLogging)
{
    Simulation *group = world();
    fresh(group);
    command_event(group, nullptr, capture);
    command_event(group, "off", capture);
    command_event(group, "social", capture);
    command_event(group, "whatever", capture);
    command_event(group, "on", capture);
    command_info_get(group)->watch_kind = WATCH_STATS;
    command_logging(group, "maybe", capture);
    command_logging(group, "yes", capture);
    EXPECT_EQ(command_info_get(group)->watch_kind, WATCH_STATS);
    command_logging(group, "off", capture);
    EXPECT_EQ(command_info_get(group)->watch_kind, WATCH_NONE);
    EXPECT_EQ(written(), (std::vector<std::string>{"Event output turned on", "Event output turned off",
                                                   "Event output for social turned on", "Event output turned on",
                                                   "Logging turned on", "Logging turned off"}));
    sim_event_output_set(group, nullptr, false);
}

TEST(CommandWatch, WordsChooseTheKind)
{
    Simulation *group = world();
    fresh(group);
    // The words come before the names: being 3 is made an "Allen-Ball", whose
    // name holds "all", and still "all" watches the selected being 0.
    group->being_count = 6;
    group->selected = &group->beings[0];
    group->beings[3].constant.family_name = {2, 10};
    const std::string name = name_of(group->selected);
    const std::string keyword_name = name_of(&group->beings[3]);
    ASSERT_NE(keyword_name.find("Allen-Ball"), std::string::npos) << keyword_name;
    std::string lowered = name;
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(lowered.find("all"), std::string::npos) << name;
    struct row {
        const char *argument;
        int32_t kind;
        std::string message;
        int32_t selected; // the slot selected afterwards
    };
    const std::vector<row> rows = {
        {"state", WATCH_STATES, "Watching being states", 0},
        {"off", WATCH_NONE, "Stopped watching", 0},
        {"OFF", WATCH_NONE, "Stopped watching", 0},
        {"braincode", WATCH_BRAINCODE, "Watching braincode for " + name, 0},
        {"brain probe", WATCH_PROBES, "Watching brain probes for " + name, 0},
        {"probes", WATCH_PROBES, "Watching brain probes for " + name, 0},
        {"friends", WATCH_GRAPH, "Watching social graph for " + name, 0},
        {"episodic memory", WATCH_EPISODIC, "Watching episodic memory for " + name, 0},
        {"pathogen", WATCH_PATHOGEN, "Watching pathogen for " + name, 0},
        {"speech", WATCH_SPEECH, "Watching speech for " + name, 0},
        {"all", WATCH_STATS, "Watching " + name, 0},
        {"ball", WATCH_STATS, "Watching " + name, 0},
        // The words match in any case.
        {"Braincode", WATCH_BRAINCODE, "Watching braincode for " + name, 0},
        {"SPEECH", WATCH_SPEECH, "Watching speech for " + name, 0},
        {"ALL", WATCH_STATS, "Watching " + name, 0},
        {"appearance", WATCH_APPEARANCE, "Watching appearance for " + name, 0},
        // Longer than four letters: not taken as off.
        {"offspring", WATCH_NONE, "Being not found\n", 0},
        // A longer part of a name that holds a word finds the being.
        {"allen", WATCH_STATS, "Watching " + keyword_name, 3},
        {"-Ball", WATCH_STATS, "Watching " + keyword_name, 3},
    };
    for (const row &r : rows) {
        written().clear();
        group->selected = &group->beings[0];
        command_info_get(group)->watch_kind = WATCH_NONE;
        ASSERT_EQ(command_watch(group, r.argument, capture), 0);
        EXPECT_EQ(command_info_get(group)->watch_kind, r.kind) << r.argument;
        EXPECT_EQ(written(), std::vector<std::string>{r.message}) << r.argument;
        EXPECT_EQ(group->selected, &group->beings[static_cast<size_t>(r.selected)]) << r.argument;
    }

    // A name selects that being and watches its statistics.
    being *other = &group->beings[5];
    const std::string other_name = name_of(other);
    written().clear();
    ASSERT_EQ(command_watch(group, other_name.c_str(), capture), 0);
    EXPECT_EQ(group->selected, other);
    EXPECT_EQ(command_info_get(group)->watch_kind, WATCH_STATS);
    EXPECT_EQ(written(), std::vector<std::string>{"Watching " + other_name});

    written().clear();
    ASSERT_EQ(command_watch(group, nullptr, capture), 0);
    EXPECT_TRUE(written().empty());
    group->selected = nullptr;
    ASSERT_EQ(command_watch(group, "all", capture), 0);
    const uint32_t count = group->being_count;
    group->being_count = 0;
    ASSERT_EQ(command_watch(group, "all", capture), 0);
    group->being_count = count;
    EXPECT_EQ(written(),
              (std::vector<std::string>{"No apes selected.", "No apes selected. Trying (re)running the Simulation"}));
}

TEST(WatchOutput, KindsAndTheStatesTable)
{
    Simulation *group = world();
    fresh(group);
    watch_output(group, capture);
    EXPECT_TRUE(written().empty());

    command_info_get(group)->watch_kind = WATCH_STATS;
    watch_output(group, capture);
    command_stats(group, nullptr, capture);
    ASSERT_EQ(written().size(), 2u);
    EXPECT_EQ(written()[0], written()[1]);

    // Four beings: two asleep, one hungry and swimming, one hungry.
    group->being_count = 4;
    group->beings[0].delta.macro_state = BEING_STATE_ASLEEP;
    group->beings[1].delta.macro_state = BEING_STATE_ASLEEP;
    group->beings[2].delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_HUNGRY | BEING_STATE_SWIMMING;
    group->beings[3].delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_HUNGRY;
    command_info_get(group)->watch_kind = WATCH_STATES;
    written().clear();
    watch_output(group, capture);
    ASSERT_EQ(written().size(), 1u);
    char stamp[TIME_STAMP_SIZE];
    time_stamp_text(&group->land, stamp, sizeof stamp);
    EXPECT_EQ(written()[0], std::string(stamp) +
                                "\nSleeping:    40.0\nHungry:      40.0\nSwimming:    20.0\nEating:      ----\n"
                                "Moving:      ----\nSpeaking:    ----\nShouting:    ----\nGrooming:    ----\n"
                                "Suckling:    ----\nShowing Force:----\nAttacking:   ----\nNo Food:     ----\n");
    EXPECT_EQ(command_info_get(group)->watch_busy, 0);
}

} // namespace command_run_test
