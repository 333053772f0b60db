#include "support/land.h"
#include "entity/interact.h"

#include <gtest/gtest.h>

#include "day_world.h"
#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/social.h"
#include "entity/universal.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace interact_test {

namespace {

class Interact : public DayWorld {
  protected:
    being_nearest empty_nearest()
    {
        being_nearest nearest{};
        nearest.opposite_sex_distance = NEAREST_NONE;
        nearest.same_sex_distance = NEAREST_NONE;
        return nearest;
    }

    // Runs the social pass of local once; returns the state bits it added.
    uint16_t social_once(being *local, being_nearest *nearest)
    {
        uint32_t speed = 17;
        uint8_t velocity = local->delta.velocity[0];
        return interact_social(pop(), living(), local, &speed, nearest, &velocity, BEING_STATE_AWAKE);
    }

    bool has_memory(const being *local, uint8_t event)
    {
        for (const episodic_entry &memory : local->events.episodic) {
            if (memory.event == event) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(Interact, ContactOnlyAboveTheSocialThreshold)
{
    // Genes 0 and the neutral preference 127: (0 + 127 / 16) >> 2 = 1.
    for (uint8_t drive : {1, 2}) {
        world()->being_count = 0;
        being *local = add_being(SEX_FEMALE, 5000, 5000);
        being *other = add_being(SEX_MALE, 5100, 5000);
        ASSERT_EQ(interact_social_threshold(local), 1);
        local->changes.drives[DRIVE_SOCIAL] = drive;
        being_nearest nearest = empty_nearest();
        social_once(local, &nearest);
        EXPECT_EQ(nearest.opposite_sex, other);
        EXPECT_EQ(nearest.opposite_sex_distance, 100u * 100u);
        EXPECT_EQ(nearest.same_sex, nullptr);
        EXPECT_EQ(social_find_being(local, other) >= 0, drive == 2) << "drive " << int(drive);
    }
}

TEST_F(Interact, NearestSearchSkipsBeingsOutOfSight)
{
    being *local = add_being(SEX_FEMALE, 5000, 5000);
    add_being(SEX_MALE, 4900, 5000); // behind
    being *ahead = add_being(SEX_MALE, 5400, 5000);
    being *sister = add_being(SEX_FEMALE, 5300, 5000);
    add_being(SEX_MALE, 9000, 5000); // out of range
    being_nearest nearest = empty_nearest();
    social_once(local, &nearest);
    EXPECT_EQ(nearest.opposite_sex, ahead);
    EXPECT_EQ(nearest.same_sex, sister);
    EXPECT_EQ(nearest.same_sex_distance, 300u * 300u);
}

TEST_F(Interact, ThirtyDaysOldNeitherGroomsNorFightsButChats)
{
    // Day 40: born on day 10 is 30 days old, born on day 9 older.
    int32_t grooms_at_30 = 0;
    int32_t grooms_at_31 = 0;
    for (uint32_t birth : {10u, 9u}) {
        for (uint16_t seed = 1; seed <= 30; seed++) {
            world()->being_count = 0;
            being *local = add_being(SEX_MALE, 5000, 5000, genes::fifteen);
            being *other = add_being(SEX_MALE, 5100, 5000);
            local->constant.date_of_birth = birth;
            local->delta.random_seed = {seed, static_cast<uint16_t>(seed * 977)};
            local->changes.drives[DRIVE_SOCIAL] = 200;
            other->changes.drives[DRIVE_SOCIAL] = 200;
            being_nearest nearest = empty_nearest();
            const uint16_t added = social_once(local, &nearest);
            EXPECT_GE(social_find_being(local, other), 0);
            EXPECT_EQ(local->changes.drives[DRIVE_SOCIAL], 0); // the chat ran
            EXPECT_EQ(other->changes.drives[DRIVE_SOCIAL], 0);
            if (birth == 10) {
                EXPECT_EQ(added & (BEING_STATE_GROOMING | BEING_STATE_SHOWFORCE | BEING_STATE_ATTACK), 0);
                grooms_at_30 += (added & BEING_STATE_GROOMING) ? 1 : 0;
            } else {
                grooms_at_31 += (added & BEING_STATE_GROOMING) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(grooms_at_30, 0);
    EXPECT_GT(grooms_at_31, 0);
}

TEST_F(Interact, GroomingNeedsSlowGroomerAndCloseOther)
{
    struct row {
        uint8_t speed;
        uint32_t distance;
        bool can_groom;
    };
    const row rows[] = {{29, 319999, true}, {30, 319999, false}, {29, 320000, false}};
    for (const row &r : rows) {
        int32_t grooms = 0;
        for (uint16_t seed = 1; seed <= 30; seed++) {
            world()->being_count = 0;
            being *local = add_being(SEX_MALE, 5000, 5000);
            being *other = add_being(SEX_FEMALE, 5100, 5000);
            local->delta.random_seed = {seed, static_cast<uint16_t>(seed * 31)};
            local->delta.velocity[0] = r.speed;
            other->changes.inventory[BODY_HEAD] = INVENTORY_WOUND;
            const int32_t groomed = interact_groom(pop(), local, other, r.distance, 2, 0);
            grooms += groomed;
            if (groomed == 1) {
                EXPECT_TRUE(has_memory(local, EVENT_GROOM));
                EXPECT_EQ(local->delta.honor, 1);
            }
        }
        EXPECT_EQ(grooms > 0, r.can_groom) << "speed " << int(r.speed) << " distance " << r.distance;
    }
}

TEST_F(Interact, FamiliesNeverFight)
{
    struct row {
        uint8_t other_first;
        uint8_t other_second;
        bool related;
    };
    const row rows[] = {{1, 77, true}, {77, 101, true}, {77, 78, false}};
    for (const row &r : rows) {
        int32_t fights = 0;
        for (uint16_t seed = 1; seed <= 20; seed++) {
            world()->being_count = 0;
            being *local = add_being(SEX_MALE, 5000, 5000, genes::fifteen); // family 1, 101
            being *other = add_being(SEX_MALE, 5001, 5000);
            other->constant.family_name = {r.other_first, r.other_second};
            local->delta.random_seed = {seed, static_cast<uint16_t>(seed * 131)};
            fights += interact_fight(pop(), local, other, 100, 0) != 0 ? 1 : 0;
        }
        EXPECT_EQ(fights == 0, r.related) << int(r.other_first) << "-" << int(r.other_second);
    }
}

TEST_F(Interact, AttackUpToSquaredDistanceTenThenShowOfForce)
{
    for (uint16_t seed = 1; seed < 50; seed++) {
        uint16_t results[2] = {};
        for (uint32_t distance : {10u, 11u}) {
            world()->being_count = 0;
            being *local = add_being(SEX_MALE, 5000, 5000, genes::fifteen);
            being *other = add_being(SEX_MALE, 5003, 5001);
            local->delta.random_seed = {seed, static_cast<uint16_t>(seed * 131)};
            const uint16_t result = interact_fight(pop(), local, other, distance, 0);
            results[distance - 10] = result;
            if (result == 0) {
                continue;
            }
            const int32_t loss = distance == 10 ? 500 : 200;
            EXPECT_EQ(local->delta.stored_energy, 5000 - loss);
            EXPECT_EQ(other->delta.stored_energy, 5000 - loss);
            being *winner = local->delta.honor == 10 ? local : other;
            being *loser = winner == local ? other : local;
            ASSERT_EQ(winner->delta.honor, 10);
            EXPECT_EQ(loser->delta.honor, 0);
            EXPECT_EQ(loser->delta.velocity[0], 20);
            vector2 away;
            being_location_delta(loser, winner, &away);
            EXPECT_EQ(loser->delta.direction_facing, vector_to_direction(&away));
            EXPECT_TRUE(has_memory(winner, EVENT_HIT));
            EXPECT_TRUE(has_memory(loser, EVENT_HIT_BY));
        }
        if (results[0] != 0) {
            EXPECT_EQ(results[0], BEING_STATE_ATTACK);
            EXPECT_EQ(results[1], BEING_STATE_SHOWFORCE);
            return;
        }
    }
    FAIL() << "no fight in 50 seeds";
}

TEST_F(Interact, AttractionStepsBelowEightOnly)
{
    struct row {
        int32_t impression;
        uint8_t before;
        uint8_t after;
    };
    const row rows[] = {{-3, 2, 0}, {-3, 5, 2}, {1, 2, 3}, {9, 2, 2}};
    for (const row &r : rows) {
        world()->being_count = 0;
        being *local = add_being(SEX_MALE, 5000, 5000);
        being *other = add_being(SEX_FEMALE, 5100, 5000);
        // Each memory naming the other shifts the impression by 4 (kind) or 1 (first name only).
        const int32_t base = social_attraction_impression(local, other);
        int32_t wanted = r.impression - base;
        for (episodic_entry &memory : local->events.episodic) {
            if (wanted == 0) {
                break;
            }
            const int32_t step = (wanted >= 4 || wanted <= -4) ? 4 : 1;
            const int32_t sign = wanted > 0 ? 1 : -1;
            memory.event = EVENT_CHAT;
            memory.first_name[1] = being_first_name_code(other);
            if (step == 4) {
                memory.family_name[1] = being_family_name_code(other);
            }
            memory.affect = sign > 0 ? 17000 : 15000;
            wanted -= step * sign;
        }
        ASSERT_EQ(social_attraction_impression(local, other), r.impression);
        const int32_t index = social_meet(land(), local, other, 0);
        ASSERT_GE(index, 1);
        local->events.social[index].attraction = r.before;
        interact_attraction(pop(), living(), local, other, index, 3000000);
        EXPECT_EQ(local->events.social[index].attraction, r.after) << "impression " << r.impression;
    }
}

TEST_F(Interact, FemaleConceivesWithMaleCloserThanTwoMillion)
{
    struct row {
        int32_t dx;
        int32_t dy;
        bool female_first;
        uint32_t already; // earlier conception date, 0 when not pregnant
        bool conceives;
    };
    const row rows[] = {
        {1414, 0, true, 0, true}, // 1999396
        {1400, 200, true, 0, false}, // exactly 2000000
        {1414, 0, false, 0, false}, // the male's pass does not make him a mother
        {1414, 0, true, 38, false}, // already pregnant
    };
    for (const row &r : rows) {
        world()->being_count = 0;
        being *female = add_being(SEX_FEMALE, 5000, 5000);
        being *male = add_being(SEX_MALE, 5000 + r.dx, 5000 + r.dy);
        female->changes.date_of_conception = r.already;
        female->changes.drives[DRIVE_SEX] = 150;
        being *local = r.female_first ? female : male;
        being *other = r.female_first ? male : female;
        const uint32_t distance = static_cast<uint32_t>(r.dx * r.dx + r.dy * r.dy);
        const int32_t index = social_meet(land(), local, other, 0);
        ASSERT_GE(index, 1);
        interact_attraction(pop(), living(), local, other, index, distance);
        if (r.conceives) {
            EXPECT_EQ(female->changes.date_of_conception, 40u);
            EXPECT_EQ(female->changes.father_name[0], being_first_name_code(male));
            EXPECT_EQ(female->changes.father_name[1], being_family_name_code(male));
            EXPECT_NE(female->changes.fetal_genetics[0] & 2u, 0u);
            EXPECT_EQ(female->changes.drives[DRIVE_SEX], 0);
            EXPECT_TRUE(has_memory(female, EVENT_MATE));
            EXPECT_TRUE(has_memory(male, EVENT_MATE));
        } else {
            EXPECT_EQ(female->changes.date_of_conception, r.already) << r.dx << "," << r.dy;
            EXPECT_FALSE(has_memory(female, EVENT_MATE));
        }
    }
}

TEST_F(Interact, GroomingHealsTheWoundAndSettlesRank)
{
    for (uint16_t seed = 1; seed <= 60; seed++) {
        world()->being_count = 0;
        being *local = add_being(SEX_MALE, 5000, 5000);
        being *other = add_being(SEX_FEMALE, 5100, 5000);
        local->delta.random_seed = {seed, static_cast<uint16_t>(seed * 53)};
        other->delta.honor = 5;
        other->delta.parasites = 5;
        other->changes.inventory[BODY_HEAD] = INVENTORY_WOUND | INVENTORY_ROCK;
        other->changes.inventory[BODY_BACK] = INVENTORY_WOUND | INVENTORY_GROOMED;
        local->braindata.attention[ATTENTION_BODY] = BODY_HEAD;
        const int32_t mine = social_meet(land(), local, other, 0);
        const int32_t theirs = social_meet(land(), other, local, 0);
        ASSERT_GE(mine, 1);
        ASSERT_GE(theirs, 1);
        const uint8_t mine_before = local->events.social[mine].friend_foe;
        const uint8_t theirs_before = other->events.social[theirs].friend_foe;
        if (interact_groom(pop(), local, other, 10000, 2, 1) == 0) {
            continue;
        }
        // The head carried no grooming mark, so no new place was drawn; the
        // wound is groomed away with what was carried there.
        EXPECT_EQ(other->changes.inventory[BODY_HEAD], INVENTORY_GROOMED);
        EXPECT_EQ(other->changes.inventory[BODY_BACK], INVENTORY_WOUND | INVENTORY_GROOMED);
        EXPECT_EQ(local->braindata.attention[ATTENTION_BODY], BODY_HEAD);
        EXPECT_EQ(local->delta.honor, 1);
        EXPECT_EQ(other->delta.honor, 4);
        EXPECT_EQ(other->delta.parasites, 3);
        EXPECT_EQ(local->delta.stored_energy, 5000 - local->delta.parasites);
        // Meeting and grooming each add one on both sides.
        EXPECT_EQ(local->events.social[mine].friend_foe, mine_before + 2);
        EXPECT_EQ(other->events.social[theirs].friend_foe, theirs_before + 2);
        EXPECT_TRUE(has_memory(other, EVENT_GROOMED));
        return;
    }
    FAIL() << "no grooming in 60 seeds";
}

TEST_F(Interact, ChatNamesTheCellAfterTheFirstNamedNeighbour)
{
    // The being stands in cell 0, so its neighbours fold round the table:
    // (-1,-1) 239, (-1,0) 240, (-1,+1) 241, (0,-1) 255, (0,+1) 1,
    // (+1,-1) 15, (+1,0) 16, (+1,+1) 17.
    struct named {
        uint32_t cell;
        uint8_t name;
    };
    struct row {
        named a;
        named b;
        uint8_t own;
        uint8_t expected;
    };
    const row rows[] = {
        {{1, 7}, {240, 9}, 0, 9},   {{17, 3}, {15, 4}, 0, 4}, {{255, 6}, {1, 7}, 0, 6},
        {{239, 2}, {240, 9}, 0, 2}, {{16, 8}, {17, 3}, 0, 8}, {{1, 7}, {240, 9}, 5, 5}, // a named cell keeps its name
    };
    for (const row &r : rows) {
        world()->being_count = 0;
        being *local = add_being(SEX_MALE, 100, 100);
        being *other = add_being(SEX_MALE, 200, 100);
        local->events.territory[r.a.cell].name = r.a.name;
        local->events.territory[r.b.cell].name = r.b.name;
        local->events.territory[0].name = r.own;
        const int32_t index = social_meet(land(), local, other, 0);
        ASSERT_GE(index, 1);
        interact_chat(pop(), local, other, index);
        EXPECT_EQ(local->events.territory[0].name, r.expected) << "cells " << r.a.cell << ", " << r.b.cell;
    }
}

TEST_F(Interact, ChatNamesALoneCellByTheNextDrawPlusOne)
{
    // Try seeds until one draw gives each interesting low byte: 255 wraps to 0.
    bool wrapped = false;
    bool plain = false;
    for (uint16_t seed = 1; seed < 4000 && !(wrapped && plain); seed++) {
        world()->being_count = 0;
        being *local = add_being(SEX_MALE, 100, 100);
        being *other = add_being(SEX_MALE, 200, 100);
        const int32_t index = social_meet(land(), local, other, 0);
        ASSERT_GE(index, 1);
        local->delta.random_seed = {0x4321, seed};
        static being probe;
        probe = *local;
        const uint8_t low = static_cast<uint8_t>(being_random(&probe) & 255);
        if (low != 255 && plain) {
            continue;
        }
        interact_chat(pop(), local, other, index);
        EXPECT_EQ(local->events.territory[0].name, static_cast<uint8_t>(low + 1)) << "seed " << seed;
        (low == 255 ? wrapped : plain) = true;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(plain);
}

TEST_F(Interact, ChatDrawsPreferencesTowardFriendsAndAwayFromFoes)
{
    struct row {
        uint8_t mine;
        uint8_t theirs;
        uint8_t after_friend;
        uint8_t after_foe;
    };
    const row rows[] = {
        {100, 110, 101, 99},  {110, 100, 109, 111}, {50, 50, 50, 50}, {0, 10, 1, 0}, // a foe cannot push below 0
        {255, 200, 254, 255}, // nor above 255
        {254, 255, 255, 253}, {1, 0, 0, 2},
    };
    for (bool friendly : {true, false}) {
        world()->being_count = 0;
        being *local = add_being(SEX_MALE, 5000, 5000);
        being *other = add_being(SEX_MALE, 5100, 5000);
        for (uint32_t i = 0; i < std::size(rows); i++) {
            local->changes.learned_preference[i] = rows[i].mine;
            other->changes.learned_preference[i] = rows[i].theirs;
        }
        const int32_t index = social_meet(land(), local, other, 0);
        ASSERT_EQ(index, 1);
        if (!friendly) {
            // A warmer acquaintance lifts the mean above the other's entry.
            local->events.social[5].first_name[1] = 999;
            local->events.social[5].friend_foe = 255;
            ASSERT_LT(local->events.social[index].friend_foe, social_mean_friendliness(local));
        }
        interact_chat(pop(), local, other, index);
        for (uint32_t i = 0; i < std::size(rows); i++) {
            EXPECT_EQ(local->changes.learned_preference[i], friendly ? rows[i].after_friend : rows[i].after_foe)
                << "row " << i << (friendly ? " friend" : " foe");
            EXPECT_EQ(other->changes.learned_preference[i], rows[i].theirs);
        }
        EXPECT_EQ(has_memory(local, EVENT_CHAT), friendly);
    }
}

TEST_F(Interact, GossipAboutAStrangerFillsAFreeEntry)
{
    world()->being_count = 0;
    being *local = add_being(SEX_MALE, 5000, 5000);
    being *other = add_being(SEX_FEMALE, 5100, 5000);
    // Every acquaintance of other is the same stranger, so any draw hears of it.
    social_entry heard{};
    heard.first_name = {being_first_name_code(other), 500};
    heard.family_name = {being_family_name_code(other), 600};
    heard.space_time.date = 30;
    heard.space_time.time = 99;
    heard.attraction = 50;
    heard.friend_foe = 140;
    heard.belief = 7;
    heard.familiarity = 9;
    heard.relationship = RELATIONSHIP_MOTHER;
    heard.braincode.fill(0xAB);
    for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
        other->events.social[i] = heard;
    }
    const int32_t index = social_meet(land(), local, other, 0);
    ASSERT_EQ(index, 1);
    EXPECT_EQ(interact_chat(pop(), local, other, index), BEING_STATE_SPEAKING);
    const social_entry &copy = local->events.social[2];
    EXPECT_EQ(copy.first_name[1], 500);
    EXPECT_EQ(copy.family_name[1], 600);
    EXPECT_EQ(copy.space_time.date, 30u);
    EXPECT_EQ(copy.friend_foe, 140);
    EXPECT_EQ(copy.familiarity, 9);
    EXPECT_EQ(copy.attraction, 0);
    EXPECT_EQ(copy.relationship, RELATIONSHIP_MOTHER + RELATIONSHIP_OTHERS);
    // The attended entry takes the braincode of the closest friendliness: the copy.
    EXPECT_EQ(local->events.social[index].braincode, heard.braincode);
    EXPECT_NE(local->delta.macro_state & BEING_STATE_SPEAKING, 0);
    EXPECT_NE(other->delta.macro_state & BEING_STATE_SPEAKING, 0);
    EXPECT_EQ(local->changes.drives[DRIVE_SOCIAL], 0);
    EXPECT_EQ(other->changes.drives[DRIVE_SOCIAL], 0);
}

TEST_F(Interact, GossipAboutAKnownBeingRefreshesItsEntry)
{
    struct row {
        uint8_t other_honor;
        uint32_t heard_date;
        uint8_t friend_foe; // local's entry starts at 100
        uint32_t date; // and on day 20
    };
    const row rows[] = {
        {50, 30, 101, 30}, // higher rank, newer news
        {0, 10, 100, 20}, // equal rank, older news
    };
    for (const row &r : rows) {
        world()->being_count = 0;
        being *local = add_being(SEX_MALE, 5000, 5000);
        being *other = add_being(SEX_FEMALE, 5100, 5000);
        other->delta.honor = r.other_honor;
        social_entry heard{};
        heard.first_name[1] = 500;
        heard.family_name[1] = 600;
        heard.space_time.date = r.heard_date;
        heard.space_time.location = {11, 22};
        heard.belief = 7;
        for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
            other->events.social[i] = heard;
        }
        social_entry &known = local->events.social[3];
        known.first_name[1] = 500;
        known.family_name[1] = 600;
        known.space_time.date = 20;
        known.friend_foe = 100;
        known.familiarity = 5;
        known.belief = 1;
        const int32_t index = social_meet(land(), local, other, 0);
        ASSERT_EQ(index, 1);
        // The mean must not exceed the other's entry for the chat to go on.
        ASSERT_GE(local->events.social[index].friend_foe, social_mean_friendliness(local));
        EXPECT_EQ(interact_chat(pop(), local, other, index), BEING_STATE_SPEAKING);
        EXPECT_EQ(known.friend_foe, r.friend_foe);
        EXPECT_EQ(known.familiarity, 6);
        EXPECT_EQ(known.space_time.date, r.date);
        EXPECT_EQ(known.belief, r.date == 30 ? 7 : 1);
        EXPECT_EQ(known.space_time.location[0], r.date == 30 ? 11 : 0);
        EXPECT_FALSE(social_names_being(&local->events.social[2])); // no copy was made
    }
}

TEST_F(Interact, ChatNamesACellInsideTheTableForAnOutlyingLocation)
{
    // A loaded location beyond 32767 still names a cell of the table:
    // x 100, y 40000 gives 16 * 19 = 304, folded to 48.
    being *local = add_being(SEX_MALE, 100, 5000);
    being *other = add_being(SEX_MALE, 200, 5000);
    const int32_t index = social_meet(land(), local, other, 0);
    ASSERT_GE(index, 1);
    local->delta.location = {100, 40000};
    local->events.territory[32].name = 77; // the cell's neighbour above
    interact_chat(pop(), local, other, index);
    EXPECT_EQ(local->events.territory[48].name, 77);
}

} // namespace

} // namespace interact_test
