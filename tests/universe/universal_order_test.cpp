// The universal cycle run side by side must leave every world exactly as
// slot order does: one thread runs the plain loop, many threads the
// schedule, and the two worlds are compared record for record, event line
// for event line. The worlds are crowded so that beings meet, groom, fight
// and mate, carry pregnancies due the next day, and have infants that
// suckle; one runs a script for its first half hour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entity/being.h"
#include "support/world.h"
#include "toolkit/file.h"
#include "universe/cycle.h"
#include "universe/sim.h"
#include "universe/sim_script.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace universal_order_test {

namespace {

#ifdef QUILLMOOR_SANITIZED
constexpr uint32_t CYCLES = 90;
constexpr uint32_t DUE_IN_DAYS = 2; // births at once
#else
constexpr uint32_t CYCLES = 1200; // past midnight, when the births fall due
constexpr uint32_t DUE_IN_DAYS = 1;
#endif
constexpr uint32_t COMPARE_EVERY = 30;

thread_local std::vector<std::string> *event_lines = nullptr;
void keep_event(const char *line)
{
    event_lines->emplace_back(line);
}

// Four crowds around beings on dry land, pregnancies and infants with mothers.
void arrange(Simulation *group)
{
    const uint32_t count = group->being_count;
    // Two months on, so that a mother can be thirty days older than her infant.
    group->land.date += 60;
    const uint32_t today = group->land.date;
    std::vector<uint32_t> centres;
    for (uint32_t i = 0; i < count && centres.size() < 4; i++) {
        const being &b = group->beings[i];
        if (group->land.heights[(b.delta.location[1] >> 6) * 512 + (b.delta.location[0] >> 6)] >= 140)
            centres.push_back(i);
    }
    ASSERT_FALSE(centres.empty());
    for (uint32_t i = 0; i < count; i++)
        ASSERT_LT(group->beings[i].constant.date_of_birth + 30, today - 5) << "no mother would be old enough";
    for (uint32_t i = 0; i < count; i++) {
        if (i % 3 == 2)
            continue; // a third stay where they are
        const being &centre = group->beings[centres[i % centres.size()]];
        being &b = group->beings[i];
        b.delta.location[0] = static_cast<uint16_t>((centre.delta.location[0] + (i * 37) % 256) & 0x7FFF);
        b.delta.location[1] = static_cast<uint16_t>((centre.delta.location[1] + (i * 53) % 256) & 0x7FFF);
        b.delta.honor = 200; // bold enough to fight
        if (i % 3 == 0)
            b.changes.drives[DRIVE_SEX] = 255;
    }
    uint32_t mothers = 0;
    uint32_t infants = 0;
    for (uint32_t i = 0; i < count; i++) {
        being &b = group->beings[i];
        if (!being_female(&b))
            continue;
        if (mothers < 3) {
            const being &father = group->beings[i == 0 ? 1 : 0];
            b.changes.date_of_conception = today - DUE_IN_DAYS;
            b.changes.fetal_genetics = b.constant.genetics;
            b.changes.fetal_genetics[1] ^= 0x5A5A5A5Au + i;
            b.changes.father_name = {being_first_name_code(&father), being_family_name_code(&father)};
            mothers++;
        } else if (infants < 3 && i + 1 < count) {
            // The being after her becomes her infant: five days old, her genome but for a few bits.
            being &infant = group->beings[i + 1];
            infant.constant.genetics = b.constant.genetics;
            infant.constant.genetics[3] ^= 0x00010001u * (infants + 1);
            infant.constant.date_of_birth = today - 5;
            infant.delta.location = b.delta.location;
            infant.delta.stored_energy = 1000; // hungry
            infants++;
            i++;
        }
    }
}

void load_script(Simulation *group)
{
    file_buffer *text = file_buffer_new();
    ASSERT_EQ(file_put_text(text, "function(being){ speed = 9; facing = facing + 3; }", false), 0);
    EXPECT_EQ(sim_script_load_text(group, text), 0);
    file_buffer_free(text);
}

struct run {
    Simulation *group;
    std::vector<std::string> lines;
};

struct order_case {
    uint32_t seed;
    uint32_t threads;
    bool scripted;
};

size_t lines_with(const std::vector<std::string> &lines, const char *text)
{
    size_t found = 0;
    for (const std::string &line : lines)
        found += line.find(text) != std::string::npos;
    return found;
}

} // namespace

TEST(UniversalOrder, SideBySideLeavesTheWorldOfSlotOrder)
{
    const order_case cases[] = {{42, 15, false}, {7, 4, true}, {1234, 16, false}};
    size_t hits = 0, grooms = 0, matings = 0, births = 0, suckled = 0;
    uint32_t most_side_by_side = 0;
    bool waited_less_than_all = false;
    for (const order_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.threads << " threads");
        run plain{support::idle_world(), {}};
        run side{support::idle_world(), {}};
        for (run *r : {&plain, &side}) {
            sim_init(r->group, MODE_START, c.seed);
            ASSERT_EQ(sim_threads_set(r->group, r == &plain ? 1 : c.threads), 0);
            sim_cycle(r->group);
            r->group->birth_report = nullptr;
            r->group->death_report = nullptr;
            arrange(r->group);
            if (c.scripted)
                load_script(r->group);
            sim_event_output_set(r->group, keep_event, false);
        }
        for (uint32_t cycle = 1; cycle <= CYCLES; cycle++) {
            if (c.scripted && cycle == 30) {
                sim_script_free(plain.group);
                sim_script_free(side.group);
            }
            for (run *r : {&plain, &side}) {
                event_lines = &r->lines;
                sim_cycle(r->group);
                event_lines = nullptr;
            }
            const cycle_profile &profile = cycle_profile_last(side.group);
            if (profile.universal_side_by_side > most_side_by_side)
                most_side_by_side = profile.universal_side_by_side;
            if (profile.universal_depth > 0 && profile.universal_depth < profile.universal_side_by_side)
                waited_less_than_all = true;
            if (cycle % COMPARE_EVERY != 0 && cycle != CYCLES)
                continue;
            ASSERT_EQ(plain.group->being_count, side.group->being_count) << "cycle " << cycle;
            ASSERT_EQ(std::memcmp(plain.group->beings.data(), side.group->beings.data(),
                                  sizeof(being) * plain.group->being_count),
                      0)
                << "the records differ after cycle " << cycle;
        }
        ASSERT_EQ(plain.lines.size(), side.lines.size());
        EXPECT_TRUE(plain.lines == side.lines) << "the event lines differ";
        EXPECT_EQ(plain.group->tally.births, side.group->tally.births);
        hits += lines_with(plain.lines, "Hit ");
        grooms += lines_with(plain.lines, "Groomed ");
        matings += lines_with(plain.lines, "Mated with ");
        births += lines_with(plain.lines, "Gave birth to ");
        suckled += lines_with(plain.lines, "Suckled ");
    }
    // What the worlds were arranged for happened, side by side.
    EXPECT_GT(hits, 0u);
    EXPECT_GT(grooms, 0u);
    EXPECT_GT(matings, 0u);
    EXPECT_GT(births, 0u);
    EXPECT_GT(suckled, 0u);
    EXPECT_GT(most_side_by_side, 16u);
    EXPECT_TRUE(waited_less_than_all) << "no cycle ran two beings side by side";
}

} // namespace universal_order_test
