#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/world.h"
#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/social.h"
#include "land/time.h"
#include "transfer_support.h"
#include "universe/command.h"
#include "universe/sim.h"
#include "universe/watch.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace watch_test {

using namespace transfer_support;

namespace {

// Expected names come from the same codes the page is given, so the tests fix where a name stands
// and not how its codes are spelled.
std::string name_of(uint16_t first, uint16_t family)
{
    char text[128];
    name_text_from_codes(first, family, text, sizeof(text));
    return text;
}

// Index 1 of the name arrays holds the one the entry is about. Index 0 is left as it was; a
// relationship between two others needs it too, so the gossip entry in FriendsEnemiesAndMemories
// sets it by hand to say whose mother is meant.
void befriend(being &local, int32_t index, uint16_t first, uint16_t family, uint8_t friend_foe, uint16_t familiarity,
              uint8_t attraction, uint8_t relationship)
{
    social_entry &entry = local.events.social[index];
    entry.first_name[1] = first;
    entry.family_name[1] = family;
    entry.friend_foe = friend_foe;
    entry.familiarity = familiarity;
    entry.attraction = attraction;
    entry.relationship = relationship;
    entry.entity_type = ENTITY_BEING;
}

// A female at x 1000, y 2000 facing east, born 10 days ago, with no one she knows.
being plain_being()
{
    being local{};
    local.delta.location = {1000, 2000};
    local.delta.direction_facing = 0;
    local.delta.stored_energy = 3840;
    local.delta.velocity = {1, 2, 3, 4, 5};
    local.delta.honor = 7;
    local.delta.height = 65535;
    local.constant.genetics = {SEX_FEMALE, 0, 0, 0};
    local.constant.generation_min = 1;
    local.constant.generation_max = 2;
    local.constant.date_of_birth = 90;
    for (auto &entry : local.events.social)
        entry.friend_foe = FRIEND_FOE_NEUTRAL;
    // Entry 0 is the being itself, so acquaintances go in from index 1 upwards.
    local.events.social[0].relationship = RELATIONSHIP_SELF;
    return local;
}

std::string watch_of(Simulation *group, being &local, const char *name = "Test Name")
{
    char text[WATCH_TEXT_SIZE];
    std::memset(text, 'x', sizeof(text));
    watch_write(group, name, &local, text, sizeof(text));
    EXPECT_EQ(command_state_get(group)->watch_length, std::strlen(text));
    return text;
}

} // namespace

TEST(Watch, CompassPoints)
{
    // A full turn is 256 steps and each of the sixteen points spans 16 of them. East holds 0 to 8
    // and, across the wrap, 249 to 255: 9 + 7 = 16 values. Directions run clockwise, with 64 as
    // south.
    for (int facing = 0; facing <= 8; facing++)
        EXPECT_STREQ(watch_compass_text(static_cast<uint8_t>(facing)), "E  ") << facing;
    for (int facing = 249; facing <= 255; facing++)
        EXPECT_STREQ(watch_compass_text(static_cast<uint8_t>(facing)), "E  ") << facing;
    // The pairs 8 and 9, and 72 and 73, sit on either side of a boundary. Short names are padded
    // to three characters so that the line keeps its width.
    const std::vector<std::pair<int, const char *>> points = {{9, "ESE"},  {32, "SE "},  {64, "S  "},  {72, "S  "},
                                                              {73, "SSW"}, {128, "W  "}, {192, "N  "}, {240, "ENE"}};
    for (const auto &[facing, text] : points)
        EXPECT_STREQ(watch_compass_text(static_cast<uint8_t>(facing)), text) << facing;
}

TEST(Watch, DriveSummary)
{
    struct drive_case {
        std::array<uint8_t, 4> drives;
        const char *summary;
    };
    // The drives stand in the order food, friends, rest, mate. One drive is named only when it
    // leads clearly: 10 against 5 is enough, while 4 against 3 and 201 against 200 count as mixed.
    // A lone drive of 1 is still named, and four zeros give "No Drive".
    const std::vector<drive_case> cases = {
        {{10, 10, 0, 0}, "Mixed drives"}, {{10, 5, 0, 0}, "Find food"},   {{0, 4, 0, 0}, "Find friends"},
        {{0, 0, 0, 0}, "No Drive"},       {{0, 0, 9, 4}, "Find rest"},    {{0, 3, 0, 9}, "Find mate"},
        {{1, 0, 0, 0}, "Find food"},      {{4, 0, 0, 3}, "Mixed drives"}, {{0, 0, 200, 201}, "Mixed drives"},
    };
    for (const drive_case &c : cases) {
        being local{};
        local.changes.drives = c.drives;
        EXPECT_STREQ(watch_drive_text(&local), c.summary)
            << int(c.drives[0]) << " " << int(c.drives[1]) << " " << int(c.drives[2]) << " " << int(c.drives[3]);
    }
}

TEST(Watch, FirstLinesOfALoneBeing)
{
    Simulation *group = started_group();
    land_set_date(&group->land, 100);
    being local = plain_being();
    EXPECT_EQ(watch_of(group, local), "Test Name (62 125) E  \n"
                               "No Drive: Sleeping\n"
                               "Gen 1:2  Female  ERG:3840 SPD:15\n"
                               "Honor:7  HEI:2000  Days Old:10\n"
                               "Aware Body: Head Link: Associate\n"
                               "Friend\n"
                               "Enemy\n"
                               "\n");

    // A pregnant male is impossible, but each part is shown on its own.
    local.constant.genetics[0] = SEX_MALE;
    local.delta.direction_facing = 64;
    local.changes.drives = {0, 4, 0, 0};
    local.delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_HUNGRY | BEING_STATE_MOVING;
    local.delta.height = 32767;
    local.changes.date_of_conception = 97;
    local.braindata.attention[ATTENTION_BODY] = BODY_LEFT_HAND;
    local.braindata.attention[ATTENTION_RELATIONSHIP] = RELATIONSHIP_SISTER;
    EXPECT_EQ(watch_of(group, local), "Test Name (62 125) S  \n"
                               "Find friends: Hungry, Moving\n"
                               "Gen 1:2  Male    ERG:3840 SPD:15\n"
                               "Honor:7  HEI:999  Days Old:10\n"
                               "Days Preg: 3\n"
                               "Aware Body: Left hand Link: Sister\n"
                               "Friend\n"
                               "Enemy\n"
                               "\n");
}

TEST(Watch, FriendsEnemiesAndMemories)
{
    Simulation *group = started_group();
    land_set_date(&group->land, 100);
    land_set_time(&group->land, 600);
    being local = plain_being();
    const uint16_t friend_first = (SEX_FEMALE << 8) | 5, friend_family = 1 + 256 * 2;
    const uint16_t enemy_first = (SEX_MALE << 8) | 7, enemy_family = 3 + 256 * 4;
    const uint16_t gossip_first = (SEX_FEMALE << 8) | 9, gossip_family = 5 + 256 * 6;
    const uint16_t whose_first = (SEX_MALE << 8) | 11, whose_family = 7 + 256 * 8;
    befriend(local, 1, friend_first, friend_family, 200, 12, 3, RELATIONSHIP_ASSOCIATE);
    befriend(local, 2, enemy_first, enemy_family, 50, 3, 0, RELATIONSHIP_FATHER);
    // A mother of someone else, learned by gossip.
    befriend(local, 4, gossip_first, gossip_family, 180, 1, 1, RELATIONSHIP_MOTHER + RELATIONSHIP_OTHERS);
    local.events.social[4].first_name[0] = whose_first;
    local.events.social[4].family_name[0] = whose_family;
    local.braindata.attention[ATTENTION_ACTOR] = 2;
    // Mean friendliness (200 + 50 + 180) / 3 = 143: the friends are entries 1 and 4.
    ASSERT_EQ(social_mean_friendliness(&local), 143);

    local.events.episodic[3].event = EVENT_CHAT;
    local.events.episodic[3].first_name[0] = being_first_name_code(&local);
    local.events.episodic[3].family_name[0] = being_family_name_code(&local);
    local.events.episodic[3].first_name[1] = friend_first;
    local.events.episodic[3].family_name[1] = friend_family;
    local.events.episodic[3].space_time.date = 100;
    local.events.episodic[3].space_time.time = 600;
    char memory[EPISODIC_TEXT_SIZE];
    episodic_describe(&group->errors, &group->land, &local, 3, memory, sizeof(memory));
    ASSERT_NE(memory[0], 0);

    const std::string text = watch_of(group, local);
    const std::string expected_social = "Friend\n"
                                        "    00012  *" +
                                        name_of(friend_first, friend_family) +
                                        "*  1\n"
                                        "    00001  *" +
                                        name_of(gossip_first, gossip_family) + "* Mother of *" +
                                        name_of(whose_first, whose_family) +
                                        "* 1\n"
                                        "Enemy\n"
                                        "     00003 *" +
                                        name_of(enemy_first, enemy_family) +
                                        "* (Father) 0\n"
                                        "\n"
                                        "  " +
                                        std::string(memory) + "\n";
    const size_t at = text.find("Friend\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at), expected_social);

    // The lists follow the lines; a name that no living being has gives none.
    ASSERT_EQ(watch_list_count(group, WATCH_LIST_FRIENDS), 2u);
    ASSERT_EQ(watch_list_count(group, WATCH_LIST_ENEMIES), 1u);
    group->beings[0] = plain_being();
    group->beings[0].constant.genetics[0] = SEX_MALE;
    group->beings[0].constant.first_name = 7;
    group->beings[0].constant.family_name = {3, 4};
    group->being_count = 1;
    EXPECT_EQ(watch_list_being(group, WATCH_LIST_ENEMIES, 0), &group->beings[0]);
    EXPECT_EQ(watch_list_being(group, WATCH_LIST_FRIENDS, 0), nullptr);
    EXPECT_EQ(watch_list_being(group, WATCH_LIST_FRIENDS, 2), nullptr);

    // The attended friend takes the marked layout; later lines keep four spaces.
    local.braindata.attention[ATTENTION_ACTOR] = 4;
    char lines[WATCH_TEXT_SIZE] = {0};
    size_t length = 0;
    watch_social_lines(group, &local, WATCH_LIST_FRIENDS, "        ", lines, sizeof(lines), &length);
    EXPECT_EQ(std::string(lines), "        00012  *" + name_of(friend_first, friend_family) +
                                      "*  1\n"
                                      "    00001 *" +
                                      name_of(gossip_first, gossip_family) + "* Mother of *" +
                                      name_of(whose_first, whose_family) + "* 1\n");
    EXPECT_EQ(length, std::strlen(lines));
}

TEST(Watch, NoBeingAndShortBuffers)
{
    Simulation *group = started_group();
    reports_clear(&group->errors);
    char text[16] = "unchanged";
    watch_write(group, "x", nullptr, text, sizeof(text));
    EXPECT_STREQ(text, "unchanged");
    ASSERT_FALSE(report_messages(group).empty());
    EXPECT_EQ(report_messages(group).back(), "No being for stats");

    // A small buffer is cut, never overrun.
    being local = plain_being();
    char small[24];
    std::memset(small, 'x', sizeof(small));
    watch_write(group, "A Rather Long Name Indeed", &local, small, 20);
    EXPECT_EQ(std::strlen(small), 19u);
    EXPECT_EQ(small[20], 'x');
}

} // namespace watch_test
