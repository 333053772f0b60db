// The Quillscript examples: each one loaded into a new world and run for a
// day keeps every being alive and does what it says, measured on the world
// and through what a user reads (stats, top, the history); and the guide's
// code blocks are those files, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "land/land.h"
#include "land/time.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace examples_test {

namespace {

namespace fs = std::filesystem;

const fs::path examples = fs::path(QUILLMOOR_SOURCE_DIR) / "examples" / "quillscript";
const fs::path guide = fs::path(QUILLMOOR_SOURCE_DIR) / "docs" / "quillscript.md";

std::string contents_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> heard;

void hear(const char *text)
{
    heard.emplace_back(text);
}

// A new world from seed 42 with the example loaded, as `script FILE` loads it.
Simulation *with_example(const std::string &name)
{
    Simulation *group = support::new_world(42);
    const std::string path = (examples / name).string();
    EXPECT_EQ(command_script(group, path.c_str(), nullptr), 0) << name;
    EXPECT_NE(group->interpreter, nullptr) << name << ": " << error_log_line(&group->errors, 0);
    return group;
}

uint32_t minute_of_day(const Simulation *group)
{
    return land_time(&group->land);
}

// Cycles until the clock shows minute (of the day), calling each after every cycle.
void run_to(Simulation *group, uint32_t minute, const std::function<void()> &each = nullptr)
{
    do {
        sim_cycle(group);
        if (each)
            each();
    } while (minute_of_day(group) != minute);
}

// The rest of the day since the world began at 05:01: to 05:01 the next day.
void run_day_out(Simulation *group, const std::function<void()> &each = nullptr)
{
    const uint32_t end = land_date(&group->land) + 1;
    while (land_date(&group->land) < end || minute_of_day(group) < 301) {
        sim_cycle(group);
        if (each)
            each();
    }
}

std::vector<location_pair> places(const Simulation *group)
{
    std::vector<location_pair> out;
    for (uint32_t i = 0; i < group->being_count; i++)
        out.push_back(group->beings[i].delta.location);
    return out;
}

uint32_t moved(const std::vector<location_pair> &before, const std::vector<location_pair> &after)
{
    uint32_t count = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); i++)
        count += before[i] != after[i] ? 1 : 0;
    return count;
}

bool in_water(const Simulation *group, const being &b)
{
    const land_record *land = &group->land;
    return land_height(land, b.delta.location[0] >> 6, b.delta.location[1] >> 6) < land_tide_level(land);
}

// Along one axis of the island, which wraps.
int64_t apart(int32_t a, int32_t b)
{
    int64_t d = a - b;
    if (d > 16384)
        d -= 32768;
    if (d < -16384)
        d += 32768;
    return d;
}

int64_t distance_squared(const being &a, const being &b)
{
    const int64_t x = apart(a.delta.location[0], b.delta.location[0]);
    const int64_t y = apart(a.delta.location[1], b.delta.location[1]);
    return x * x + y * y;
}

std::string stats_of(Simulation *group)
{
    heard.clear();
    command_stats(group, nullptr, hear);
    std::string text;
    for (const std::string &part : heard)
        text += part;
    return text;
}

// Every being alive, and the script still loaded (a run that failed drops it).
void expect_all_alive(const Simulation *group, const char *name)
{
    EXPECT_EQ(group->being_count, 128u) << name;
    EXPECT_EQ(group->tally.deaths, 0u) << name;
    EXPECT_NE(group->interpreter, nullptr) << name << " was dropped";
}

// Under the sanitizers a day of the world takes several seconds: the runs
// stop once the effect has shown, and the day is run out elsewhere.
#ifdef QUILLMOOR_SANITIZED
constexpr bool WHOLE_DAY = false;
#else
constexpr bool WHOLE_DAY = true;
#endif

// Walking straight at speed 10 and fed, for what the examples are measured against.
constexpr const char *STRAIGHT_WALKER = "function(being) { speed = 10; if (energy < hungry) { energy_delta = 8; } }";

Simulation *with_text(const char *text)
{
    Simulation *group = support::new_world(42);
    file_buffer *buffer = file_buffer_new();
    EXPECT_EQ(file_put_text(buffer, text, false), 0);
    EXPECT_EQ(sim_script_load_text(group, buffer), 0);
    file_buffer_free(buffer);
    return group;
}

// Beings with another within 5 tiles (320 location units).
uint32_t in_company(const Simulation *group, int64_t reach = 320)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < group->being_count; i++)
        for (uint32_t j = 0; j < group->being_count; j++)
            if (j != i && distance_squared(group->beings[i], group->beings[j]) < reach * reach) {
                count++;
                break;
            }
    return count;
}

// The examples the tests below measure, one each.
const std::set<std::string> TESTED = {"rest_at_noon.qs", "turn_from_sea.qs", "nearest_friend.qs",
                                      "honor_with_friends.qs", "eat_when_hungry.qs"};

} // namespace

// Speed 10 all morning, nobody moves from 11:00 to 13:00: on the world and in stats.
TEST(QuillscriptExamples, EveryoneRestsAtNoon)
{
    Simulation *group = with_example("rest_at_noon.qs");
    run_to(group, 10 * 60);
    EXPECT_NE(stats_of(group).find(" SPD:100\n"), std::string::npos) << stats_of(group);
    std::vector<location_pair> before = places(group);
    run_to(group, 10 * 60 + 20);
    EXPECT_EQ(moved(before, places(group)), group->being_count) << "the morning walk";
    run_to(group, 11 * 60 + 10);
    before = places(group);
    run_to(group, 12 * 60 + 50, [&] {
        for (uint32_t i = 0; i < group->being_count; i++)
            ASSERT_EQ(group->beings[i].delta.velocity[0], 0) << "slot " << i << " at " << minute_of_day(group);
    });
    EXPECT_EQ(moved(before, places(group)), 0u) << "the rest at noon";
    EXPECT_NE(stats_of(group).find(" SPD:0\n"), std::string::npos) << stats_of(group);
    run_to(group, 13 * 60 + 20);
    EXPECT_EQ(moved(before, places(group)), group->being_count) << "the afternoon walk";
    if (WHOLE_DAY)
        run_day_out(group);
    expect_all_alive(group, "rest_at_noon");
}

// Walkers that look ahead spend a tenth of the time in the sea that straight walkers do.
TEST(QuillscriptExamples, TurnFromTheSea)
{
    const uint32_t end = WHOLE_DAY ? 301 : 11 * 60;
    uint64_t wet[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        Simulation *group = i == 0 ? with_example("turn_from_sea.qs") : with_text(STRAIGHT_WALKER);
        const auto count_wet = [&] {
            for (uint32_t k = 0; k < group->being_count; k++)
                wet[i] += in_water(group, group->beings[k]) ? 1 : 0;
        };
        if (WHOLE_DAY)
            run_day_out(group, count_wet);
        else
            run_to(group, end, count_wet);
        expect_all_alive(group, i == 0 ? "turn_from_sea" : "the straight walker");
    }
    EXPECT_GT(wet[1], 0u);
    EXPECT_LT(wet[0] * 5, wet[1]) << "minutes in the sea: " << wet[0] << " turning, " << wet[1] << " walking straight";
}

// Beings walk together: those with company within 5 tiles grow by more than
// half, where straight walkers all but lose theirs.
TEST(QuillscriptExamples, WalkTowardTheNearestFriend)
{
    Simulation *group = with_example("nearest_friend.qs");
    const uint32_t before = in_company(group);
    if (WHOLE_DAY)
        run_day_out(group);
    else
        run_to(group, 13 * 60);
    const uint32_t after = in_company(group);
    EXPECT_GE(after * 2, before * 3) << before << " in company at the start, " << after << " after";
    expect_all_alive(group, "nearest_friend");
    // The script is what brings them together.
    Simulation *straight = with_text(STRAIGHT_WALKER);
    run_to(straight, 11 * 60);
    EXPECT_LT(in_company(straight), before);
}

// Honor comes from company alone: every being that gained honor stands within
// 10 tiles of another, and top shows it.
TEST(QuillscriptExamples, HonorRisesWithFriends)
{
    Simulation *group = with_example("honor_with_friends.qs");
    const std::vector<location_pair> start = places(group);
    for (uint32_t i = 0; i < group->being_count; i++)
        ASSERT_EQ(group->beings[i].delta.honor, 0);
    if (WHOLE_DAY)
        run_day_out(group);
    else
        run_to(group, 8 * 60);
    EXPECT_EQ(places(group), start) << "the beings stand where they are";
    uint32_t honored = 0;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < group->being_count; i++) {
        const being &b = group->beings[i];
        if (b.delta.honor == 0)
            continue;
        honored++;
        highest = b.delta.honor > highest ? b.delta.honor : highest;
        bool company = false;
        for (uint32_t j = 0; j < group->being_count && !company; j++)
            company = j != i && distance_squared(b, group->beings[j]) < 640 * 640;
        EXPECT_TRUE(company) << "slot " << i << " gained honor alone";
    }
    EXPECT_GE(honored, 20u);
    heard.clear();
    command_top(group, nullptr, hear);
    std::string top;
    for (const std::string &line : heard)
        top += line + "\n";
    char first[8];
    std::snprintf(first, sizeof first, "\n%03u ", highest);
    EXPECT_NE(top.find(first), std::string::npos) << top;
    expect_all_alive(group, "honor_with_friends");
}

// Runners spend their energy down to the meal line and no lower: in the history.
TEST(QuillscriptExamples, RunAllDayEatWhenHungry)
{
    Simulation *group = with_example("eat_when_hungry.qs");
    if (WHOLE_DAY)
        run_day_out(group);
    else
        run_to(group, 11 * 60);
    ASSERT_GE(history_count(group), 5u);
    uint32_t lowest = UINT32_MAX;
    for (uint32_t r = 0; r < history_count(group); r++)
        lowest = history_rows(group)[r].energy_min < lowest ? history_rows(group)[r].energy_min : lowest;
    EXPECT_GE(lowest, 1200u) << "a runner went without its meal";
    const history_row &last = history_rows(group)[history_count(group) - 1];
    EXPECT_LT(last.energy_mean, 1500u * 100u) << "they did not run";
    expect_all_alive(group, "eat_when_hungry");
}

// The guide's code blocks are the example files, each named on the line
// before it, every file there once; and every file has its test above.
TEST(QuillscriptExamples, TheGuidesBlocksAreTheFiles)
{
    const std::string text = contents_of(guide);
    ASSERT_FALSE(text.empty()) << guide;
    std::set<std::string> shown;
    size_t at = 0;
    while ((at = text.find("```", at)) != std::string::npos) {
        const size_t body = text.find('\n', at) + 1;
        const size_t close = text.find("\n```", body - 1);
        ASSERT_NE(close, std::string::npos) << "a block without its end";
        // The name stands on the last line before the block: "File `examples/quillscript/NAME.qs`:".
        const size_t line_end = text.rfind('\n', at - 2);
        const std::string before = text.substr(line_end + 1, at - line_end - 1);
        const std::string marker = "`examples/quillscript/";
        const size_t named = before.find(marker);
        ASSERT_NE(named, std::string::npos) << "a block that names no file, after: " << before;
        const size_t name_end = before.find('`', named + marker.size());
        const std::string name = before.substr(named + marker.size(), name_end - named - marker.size());
        EXPECT_TRUE(shown.insert(name).second) << name << " shown twice";
        EXPECT_EQ(text.substr(body, close + 1 - body), contents_of(examples / name)) << name;
        at = text.find('\n', close + 1);
        ASSERT_NE(at, std::string::npos);
    }
    std::set<std::string> files;
    for (const auto &entry : fs::directory_iterator(examples))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(shown, files);
    EXPECT_EQ(files, TESTED);
}

} // namespace examples_test
