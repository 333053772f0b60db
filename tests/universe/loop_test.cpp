#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/world.h"
#include "entity/being.h"
#include "toolkit/error.h"
#include "universe/loop.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace loop_test {

namespace {

// A container of count beings named by slot: first name index = slot, family parts slot and slot + 1.
Simulation *constructed(uint32_t count)
{
    Simulation *group = support::idle_world();
    std::memset(group->beings.data(), 0, sizeof(group->beings));
    for (uint32_t i = 0; i < count; i++) {
        being &local = group->beings[i];
        local.constant.genetics[0] = (i & 1) ? SEX_FEMALE : SEX_MALE;
        local.constant.first_name = static_cast<uint16_t>(i);
        local.constant.family_name = {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1)};
        local.delta.stored_energy = BEING_START_ENERGY;
    }
    group->being_count = count;
    group->being_max = BEING_MAX;
    group->selected = count ? &group->beings[0] : nullptr;
    return group;
}

struct visit_log {
    std::vector<uint32_t> slots;
    std::vector<uint32_t> chunk_starts;
    int32_t stop_at = -1; // slot whose call returns -1
    int32_t birth_at = -1; // slot during whose call a being is appended
};

// The loop hands record_visit() a null data pointer, so the log is reached through this one. It
// points at a local of the running test.
visit_log *current_log = nullptr;

int32_t record_visit(Simulation *group, being *local, void *data)
{
    EXPECT_EQ(data, nullptr);
    const int32_t slot = being_index(group, local);
    current_log->slots.push_back(static_cast<uint32_t>(slot));
    // The new being goes into the first slot past the live ones and the count grows while the loop
    // is still running, just as a birth inside a cycle would do it. The bound keeps the write
    // inside the array.
    if (slot == current_log->birth_at && group->being_count < BEING_MAX) {
        group->beings[group->being_count].delta.stored_energy = 1;
        group->being_count++;
    }
    return slot == current_log->stop_at ? -1 : 0;
}

// Returns the visited slots in the order of the calls. Passing -1 for stop_at or birth_at turns
// that event off.
std::vector<uint32_t> run_group_loop(uint32_t count, uint32_t chunk, int32_t stop_at, int32_t birth_at)
{
    Simulation *group = constructed(count);
    visit_log log;
    log.stop_at = stop_at;
    log.birth_at = birth_at;
    current_log = &log;
    group_loop(group, record_visit, chunk);
    current_log = nullptr;
    return log.slots;
}

std::vector<uint32_t> range(uint32_t from, uint32_t to)
{
    std::vector<uint32_t> out;
    for (uint32_t i = from; i < to; i++)
        out.push_back(i);
    return out;
}

} // namespace

TEST(GroupLoop, VisitsEveryBeingInChunks)
{
    // The three counts cover a short last chunk (100 is twelve chunks of 8 and one of 4), an exact
    // fit with nothing after it, and no beings at all.
    EXPECT_EQ(run_group_loop(100, 8, -1, -1), range(0, 100));
    EXPECT_EQ(run_group_loop(8, 8, -1, -1), range(0, 8));
    EXPECT_TRUE(run_group_loop(0, 8, -1, -1).empty());
}

TEST(GroupLoop, MinusOneEndsOnlyTheRestOfItsChunk)
{
    // Slot 2 is the third being of the first chunk: 3..7 are skipped, 8.. go on.
    std::vector<uint32_t> expected = range(0, 3);
    for (uint32_t i = 8; i < 20; i++)
        expected.push_back(i);
    EXPECT_EQ(run_group_loop(20, 8, 2, -1), expected);
}

TEST(GroupLoop, BirthDuringAFullChunkIsVisitedInTheNext)
{
    // The birth at slot 3 raises the count from 8 to 9, so a second chunk starts and visits slot
    // 8.
    EXPECT_EQ(run_group_loop(8, 8, -1, 3), range(0, 9));
    // A birth during the last, partial chunk is not visited: the loop has ended its chunks.
    EXPECT_EQ(run_group_loop(5, 8, -1, 3), range(0, 5));
}

TEST(GroupLoop, ExceptSkipsOneAndSeesAppended)
{
    Simulation *group = constructed(5);
    visit_log log;
    log.birth_at = 4;
    current_log = &log;
    // The visit to slot 4, the last one, appends slot 5. Seeing 5 in the list shows that the loop
    // reads the count again as it goes.
    group_loop_except(group, &group->beings[1], record_visit, nullptr);
    current_log = nullptr;
    EXPECT_EQ(log.slots, (std::vector<uint32_t>{0, 2, 3, 4, 5}));
}

TEST(Lookup, NameSearchIgnoresCaseAndLowersTheCallersText)
{
    Simulation *group = constructed(10);
    char name[64];
    being_name_text(&group->beings[7], name, sizeof(name));
    // A piece of the family part, in upper case.
    char search[64];
    std::snprintf(search, sizeof(search), "%s", std::strchr(name, ' ') + 1);
    for (char *p = search; *p; p++)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    being *found = being_find_by_name(group, search);
    ASSERT_NE(found, nullptr);
    EXPECT_LE(being_index(group, found), 7);
    for (const char *p = search; *p; p++)
        EXPECT_FALSE(std::isupper(static_cast<unsigned char>(*p)));

    error_report(&group->errors, nullptr, "tests", 0);
    char missing[] = "zzzzqqq";
    group->selected = &group->beings[4];
    being_select_by_name(group, missing);
    EXPECT_EQ(group->selected, &group->beings[4]);
    ASSERT_EQ(error_log_count(&group->errors), 1);
    EXPECT_NE(std::strstr(error_log_line(&group->errors, 0), "Ape not found"), nullptr);
}

TEST(Lookup, ExactNameAndCodes)
{
    Simulation *group = constructed(6);
    char name[64];
    being_name_text(&group->beings[5], name, sizeof(name));
    EXPECT_EQ(being_find_exact_name(group, name), &group->beings[5]);
    EXPECT_EQ(being_find_exact_name(group, "Nobody Here-Atall"), nullptr);
    const being *target = &group->beings[3];
    EXPECT_EQ(being_find_by_codes(group, being_first_name_code(target), being_family_name_code(target)), target);
    EXPECT_EQ(being_find_by_codes(group, 0x7777, 1), nullptr);
    // Slot 6 exists in the array but lies just past the six live beings, so it has no index.
    EXPECT_EQ(being_index(group, &group->beings[6]), -1);
}

TEST(Selection, NextAndPreviousWrap)
{
    Simulation *group = constructed(10);
    group->selected = &group->beings[0];
    selection_previous(group);
    EXPECT_EQ(group->selected, &group->beings[9]);
    selection_next(group);
    EXPECT_EQ(group->selected, &group->beings[0]);
    selection_next(group);
    EXPECT_EQ(group->selected, &group->beings[1]);
    group->selected = nullptr;
    selection_next(group);
    EXPECT_EQ(group->selected, nullptr);
}

TEST(Selection, NearestWithinSquaredDistance31)
{
    Simulation *group = constructed(2);
    // Locations are 64 times finer than the coordinates the search takes: 64 * 200 is found at
    // 200.
    group->beings[0].delta.location = {64 * 100, 64 * 100};
    group->beings[1].delta.location = {64 * 200, 64 * 200};
    group->selected = &group->beings[0];
    EXPECT_EQ(being_select_nearest(group, 200 + 6, 200), 1); // d = 36
    EXPECT_EQ(group->selected, &group->beings[0]);
    EXPECT_EQ(being_select_nearest(group, 200 + 5, 200 + 1), 0); // d = 26
    EXPECT_EQ(group->selected, &group->beings[1]);
    // A missing selection does not stop the search; the being at distance 0 is still taken.
    group->selected = nullptr;
    EXPECT_EQ(being_select_nearest(group, 100, 100), 0);
}

TEST(Selection, NameTextOfNone)
{
    Simulation *group = constructed(0);
    group->selected = nullptr;
    char text[64];
    selected_name_text(group, text, sizeof(text));
    EXPECT_STREQ(text, "*** ALL APES DEAD ***");
}

} // namespace loop_test
