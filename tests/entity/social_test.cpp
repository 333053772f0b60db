#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "support/land.h"
#include "entity/being.h"
#include "entity/social.h"
#include "land/time.h"
#include "test_population.h"
#include "toolkit/error.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace social_test {

namespace {

// A being as birth leaves its tables: neutral friendliness and memories, entry 0 "Self".
// With words 2 and 3 zero every gene address is 0, so every gene reads base 1 of
// word 0 twice: gene = 5 * ((word0 >> 2) & 3).
void make_being(being *b, uint16_t first_name, uint8_t family0, uint8_t family1, uint32_t word0 = 0x7)
{
    // Clearing the whole record first makes each field not set below read 0, whatever the memory
    // held before. Tests count on this for dates, names, antibodies and heights.
    std::memset(static_cast<void *>(b), 0, sizeof(being));
    b->constant.first_name = first_name;
    b->constant.family_name = {family0, family1};
    // 0x7 gives genes of 5 * 1 = 5 and 0xF gives 5 * 3 = 15. The two lowest bits are 3 in both, so
    // both make a female.
    b->constant.genetics = {word0, 0, 0, 0};
    for (auto &entry : b->events.social)
        entry.friend_foe = FRIEND_FOE_NEUTRAL;
    b->events.social[0].relationship = RELATIONSHIP_SELF;
    // A zero affect would count as a bad memory, because affect is judged against 16384.
    for (auto &memory : b->events.episodic)
        memory.affect = AFFECT_NEUTRAL;
    b->changes.learned_preference.fill(PREFERENCE_NEUTRAL);
    b->delta.stored_energy = BEING_START_ENERGY;
    b->delta.honor = 100;
    // A fixed seed keeps runs alike and lets a test see that an immune contact took place, since
    // the contact moves it.
    b->immune_system.random_seed = {0x1234, 0x5678};
}

// Fills entry index of owner as an acquaintance named (first, family).
void know(being *owner, int32_t index, uint16_t first, uint16_t family, uint16_t familiarity, uint32_t date)
{
    // In each pair of names, index 0 is the owner and index 1 the one it knows. Friendliness and
    // relationship are left as they were, so a test that needs kin or a friend sets them after
    // this call.
    social_entry &e = owner->events.social[index];
    e.first_name = {being_first_name_code(owner), first};
    e.family_name = {being_family_name_code(owner), family};
    e.familiarity = familiarity;
    e.space_time.date = date;
    e.entity_type = ENTITY_BEING;
}

struct Pair : ::testing::Test {
    land_record *land = support::new_land();
    error_log log{};
    population pop{{}, nullptr, land, nullptr, &log};
    std::unique_ptr<being[]> beings{new being[8]};
    being *owner = &beings[0];
    being *other = &beings[1];

    void SetUp() override
    {
        for (int i = 0; i < 8; i++)
            make_being(&beings[i], static_cast<uint16_t>(10 + i), static_cast<uint8_t>(20 + i),
                       static_cast<uint8_t>(40 + i));
        owner->delta.location = {1000, 2000};
        other->delta.location = {1100, 2000};
        other->delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_MOVING;
        land_set_date(land, 100);
        land_set_time(land, 600);
    }
};

} // namespace

TEST_F(Pair, MeetingTwiceOnOneDayKeepsOneEntry)
{
    const int32_t expected_first = 127 + social_first_impression(owner, other);
    EXPECT_EQ(social_meet(land, owner, other, 0), 1);
    land_set_time(land, 700);
    EXPECT_EQ(social_meet(land, owner, other, 0), 1);

    const social_entry &e = owner->events.social[1];
    EXPECT_EQ(e.familiarity, 2);
    EXPECT_EQ(e.friend_foe, expected_first + 2);
    EXPECT_EQ(e.first_name[0], being_first_name_code(owner));
    EXPECT_EQ(e.family_name[0], being_family_name_code(owner));
    EXPECT_EQ(e.first_name[1], being_first_name_code(other));
    EXPECT_EQ(e.family_name[1], being_family_name_code(other));
    EXPECT_EQ(e.space_time.date, 100u);
    EXPECT_EQ(e.space_time.time, 700u);
    EXPECT_EQ(e.space_time.location, owner->delta.location);
    EXPECT_EQ(e.belief, other->delta.macro_state);
    EXPECT_EQ(owner->braindata.attention[ATTENTION_ACTOR], 1);
    for (int32_t i = 2; i < static_cast<int32_t>(SOCIAL_SIZE); i++)
        EXPECT_FALSE(social_names_being(&owner->events.social[i])) << i;
    // The other being learned nothing about the owner.
    EXPECT_FALSE(social_names_being(&other->events.social[1]));
}

TEST_F(Pair, MeetRecordsTwelveFeaturesInTypeOrder)
{
    other->delta.height = 4321;
    owner->events.territory[(1000 >> 11) + 16 * (2000 >> 11)].name = 77;
    social_meet(land, owner, other, 0);
    social_meet(land, owner, other, 0);
    const social_classification &set = owner->events.social[1].classification;
    ASSERT_EQ(set.feature_count, FEATURE_TYPES);
    for (uint16_t t = 0; t < FEATURE_TYPES; t++) {
        EXPECT_EQ(set.features[t].type, t);
        EXPECT_EQ(set.features[t].frequency, 2);
    }
    EXPECT_EQ(set.features[FEATURE_HEIGHT].value, 4321);
    EXPECT_EQ(set.features[FEATURE_FAT].value, social_body_fat(other));
    EXPECT_EQ(set.features[FEATURE_TERRITORY].value, 77);
    EXPECT_EQ(set.features[FEATURE_PIGMENTATION].value, 5); // every gene of word0 = 7 reads 5
}

TEST_F(Pair, SixthNewcomerReplacesLeastFamiliarStaleNonRelative)
{
    know(owner, 1, 301, 401, 1, 0); // the mother: never replaced
    owner->events.social[1].relationship = RELATIONSHIP_MOTHER;
    know(owner, 2, 302, 402, 3, 90); // 10 days ago: replaceable
    owner->events.social[2].relationship = RELATIONSHIP_MOTHER + RELATIONSHIP_OTHERS;
    know(owner, 3, 303, 403, 2, 91); // 9 days ago: stays
    know(owner, 4, 304, 404, 5, 80);
    know(owner, 5, 305, 405, 4, 0); // never dated: replaceable
    EXPECT_EQ(social_find_free(land, owner), 2);

    EXPECT_EQ(social_meet(land, owner, other, 0), 2);
    const social_entry &e = owner->events.social[2];
    EXPECT_EQ(e.first_name[1], being_first_name_code(other));
    EXPECT_EQ(e.familiarity, 1);
    EXPECT_EQ(e.relationship, RELATIONSHIP_ASSOCIATE); // a stranger is nobody's mother
    EXPECT_EQ(owner->events.social[3].first_name[1], 303);
    EXPECT_EQ(owner->events.social[5].first_name[1], 305);

    // The next newcomer takes the never-dated entry 5 (familiarity 4 beats 5).
    EXPECT_EQ(social_meet(land, owner, &beings[2], 0), 5);
}

TEST_F(Pair, NewcomerNotRememberedWhenNothingIsReplaceable)
{
    know(owner, 1, 301, 401, 1, 95);
    know(owner, 2, 302, 402, 65535, 10); // stale but at the familiarity ceiling
    know(owner, 3, 303, 403, 1, 50);
    owner->events.social[3].relationship = RELATIONSHIP_PATERNAL_GRANDFATHER;
    know(owner, 4, 304, 404, 1, 100);
    know(owner, 5, 305, 405, 1, 91);
    EXPECT_EQ(social_find_free(land, owner), -1);

    const auto graph_before = owner->events.social;
    const auto seed_before = owner->immune_system.random_seed;
    const uint8_t attention_before = owner->braindata.attention[ATTENTION_ACTOR];
    EXPECT_EQ(social_meet(land, owner, other, 0), -1);
    EXPECT_EQ(std::memcmp(&graph_before, &owner->events.social, sizeof graph_before), 0);
    EXPECT_EQ(owner->braindata.attention[ATTENTION_ACTOR], attention_before);
    // The immune contact still ran, owner to other: the owner's immune seed moved.
    EXPECT_NE(owner->immune_system.random_seed, seed_before);
}

TEST_F(Pair, FutureDatedEntryIsNotStale)
{
    for (int32_t i = 1; i <= 5; i++)
        know(owner, i, static_cast<uint16_t>(300 + i), static_cast<uint16_t>(400 + i), 1, 100);
    owner->events.social[4].space_time.date = 150; // a loaded file, clock reset
    EXPECT_EQ(social_find_free(land, owner), -1);
    land_set_date(land, 110);
    EXPECT_EQ(social_find_free(land, owner), 1);
}

TEST_F(Pair, MeetIfNearAndSetRelationship)
{
    const auto seed_before = owner->immune_system.random_seed;
    EXPECT_EQ(social_meet_if_near(land, owner, other, SOCIAL_MEET_RANGE + 1), -1);
    EXPECT_EQ(owner->immune_system.random_seed, seed_before); // nothing happened at all
    EXPECT_EQ(social_meet_if_near(land, owner, other, SOCIAL_MEET_RANGE), 1);

    EXPECT_EQ(social_set_relationship(land, owner, &beings[2], RELATIONSHIP_DAUGHTER), 2);
    const social_entry &e = owner->events.social[2];
    EXPECT_EQ(e.relationship, RELATIONSHIP_DAUGHTER);
    EXPECT_EQ(e.space_time.location, (location_pair{0, 0}));
    EXPECT_EQ(social_find_relationship(owner, RELATIONSHIP_DAUGHTER), 2);
    EXPECT_EQ(social_find_relationship(owner, RELATIONSHIP_SON), -1);
    EXPECT_EQ(social_find_being(owner, &beings[2]), 2);
    EXPECT_EQ(social_find_being(owner, &beings[3]), -1);
}

TEST_F(Pair, NewEntryTakesBraincodeOfClosestFriendliness)
{
    owner->events.social[0].braincode.fill(1);
    social_meet(land, owner, other, 0); // nobody else is known: entry 0's program
    for (uint8_t byte : owner->events.social[1].braincode)
        ASSERT_EQ(byte, 1);

    know(owner, 2, being_first_name_code(&beings[2]), being_family_name_code(&beings[2]), 1, 100);
    owner->events.social[2].friend_foe = static_cast<uint8_t>(127 + social_first_impression(owner, &beings[2]));
    owner->events.social[2].braincode.fill(9);
    owner->events.social[1].friend_foe = 0; // far from anyone's first impression
    social_meet(land, owner, &beings[2], 0); // refresh of entry 2: no copy
    EXPECT_EQ(owner->events.social[2].braincode[0], 9);
    social_meet(land, owner, &beings[3], 0);
    for (uint8_t byte : owner->events.social[3].braincode)
        ASSERT_EQ(byte, 9);
}

TEST(SocialClosestFriendliness, FirstOfEqualsSkippingTheAttended)
{
    std::unique_ptr<being> owner(new being);
    make_being(owner.get(), 1, 2, 3);
    // The first value is only a filler, as the loop starts at entry 1.
    const uint8_t values[] = {0, 100, 150, 160, 155};
    for (int32_t i = 1; i <= 4; i++) {
        know(owner.get(), i, static_cast<uint16_t>(i), 0, 1, 0);
        owner->events.social[i].friend_foe = values[i];
    }
    EXPECT_EQ(social_closest_friendliness(owner.get(), 155, 4), 2); // 150 and 160 tie: the first
    // The last argument is the entry to leave out. With 0 there, entry 4 takes part again and
    // matches 155 exactly.
    EXPECT_EQ(social_closest_friendliness(owner.get(), 155, 0), 4);
    EXPECT_EQ(social_closest_friendliness(owner.get(), 0, 0), 1);
    std::unique_ptr<being> lonely(new being);
    make_being(lonely.get(), 1, 2, 3);
    // With nobody known the answer falls back to entry 0, which is why a first acquaintance gets
    // the owner's own program.
    EXPECT_EQ(social_closest_friendliness(lonely.get(), 200, 1), 0);
}

TEST(SocialMeanFriendliness, OverEntriesThatNameABeing)
{
    std::unique_ptr<being> owner(new being);
    make_being(owner.get(), 1, 2, 3);
    EXPECT_EQ(social_mean_friendliness(owner.get()), 127); // entry 0 ("Self") names nobody
    know(owner.get(), 1, 5, 0, 1, 0);
    owner->events.social[1].friend_foe = 100;
    // Entry 7 has no name in it; the relationship alone makes it count.
    owner->events.social[7].relationship = RELATIONSHIP_MOTHER; // a stereotype counts once it names
    owner->events.social[7].friend_foe = 201;
    // (100 + 201) / 2 rounds down to 150. Were the neutral entry 0 counted as well, the mean would
    // be 142.
    EXPECT_EQ(social_mean_friendliness(owner.get()), 150);
}

TEST(SocialFirstImpression, KinTermFromGenomeDistance)
{
    std::unique_ptr<being[]> b(new being[2]);
    make_being(&b[0], 1, 2, 3, 0xF); // base 1 of word 0 is 3: kin gene 15
    // Word 1 alone sets how many bits the two genomes differ in. Up to 31 bits the other is kin
    // and the term is minus the kin gene, 15; from 32 on it is 1.
    struct {
        uint32_t word1;
        int32_t kin;
    } const cases[] = {
        {0, -15}, // same genome
        {0xFF, -15}, // 8 bits apart
        {0x7FFFFFFF, -15}, // 31 bits apart
        {0xFFFFFFFF, 1}, // 32 bits apart: a stranger
    };
    for (const auto &c : cases) {
        make_being(&b[1], 4, 5, 6, 0xF);
        b[1].constant.genetics[1] = c.word1; // word 1 is read by no gene here
        social_impression_terms terms;
        social_impression(&b[0], &b[1], &terms);
        EXPECT_EQ(terms.kin, c.kin) << std::hex << c.word1;
        const int32_t rest = terms.frame + terms.pigment + terms.hair + terms.height + terms.memories;
        // Kinship counts with opposite signs: a first impression subtracts the term and an
        // attraction adds it, plus 1. A relative's -15 thus gives 15 for liking and -14 for
        // attraction, while a stranger's 1 gives -1 and 2.
        EXPECT_EQ(social_first_impression(&b[0], &b[1]), -c.kin + rest);
        EXPECT_EQ(social_attraction_impression(&b[0], &b[1]), c.kin + 1 + rest);
    }
    // A relative is liked by the owner's kin gene, a stranger a little less than neutral.
    make_being(&b[1], 4, 5, 6, 0xF);
    const int32_t kin = social_first_impression(&b[0], &b[1]);
    b[1].constant.genetics[1] = 0xFFFFFFFF;
    // Word 1 changes nothing but the kin term, so the other terms cancel out and 15 - (-1) = 16
    // remains.
    EXPECT_EQ(kin - social_first_impression(&b[0], &b[1]), 16);
}

TEST(SocialFirstImpression, FrameAndHeightPreferences)
{
    std::unique_ptr<being[]> b(new being[2]);
    // Genes read 5 for word0 = 0x7 (base 1) and 15 for 0xF (base 3). The owner is female
    // in both (sex bits 3), so her female preference elements count.
    struct {
        uint32_t word0;
        uint8_t preference;
        uint16_t owner_energy, other_energy;
        uint16_t owner_height, other_height;
        int32_t frame, height;
    } const cases[] = {
        // a = (p / 16 + gene) / 2: (15 + 5) / 2 = 10 prefers fatter / shorter partners
        {0x7, 255, 1000, 3000, 500, 400, 1, 1},
        {0x7, 255, 3000, 1000, 400, 500, 0, 0},
        // (15 + 15) / 2 = 15 prefers leaner / taller partners
        {0xF, 255, 3000, 1000, 400, 500, 1, 1},
        {0xF, 255, 1000, 3000, 500, 400, 0, 0},
        // (0 + 5) / 2 = 2: no preference at all
        {0x7, 0, 1000, 3000, 500, 400, 0, 0},
        // (7 + 5) / 2 = 6 and 6: below both ranges
        {0x7, 127, 1000, 3000, 500, 400, 0, 0},
    };
    for (const auto &c : cases) {
        make_being(&b[0], 1, 2, 3, c.word0);
        make_being(&b[1], 4, 5, 6, c.word0);
        b[0].changes.learned_preference[PREFERENCE_MATE_FRAME_FEMALE] = c.preference;
        b[0].changes.learned_preference[PREFERENCE_MATE_HEIGHT_FEMALE] = c.preference;
        // Fatness follows stored energy here, so at equal build 3000 against 1000 makes the other
        // being the fatter one.
        b[0].delta.stored_energy = c.owner_energy;
        b[1].delta.stored_energy = c.other_energy;
        b[0].delta.height = c.owner_height;
        b[1].delta.height = c.other_height;
        social_impression_terms terms;
        social_impression(&b[0], &b[1], &terms);
        EXPECT_EQ(terms.frame, c.frame) << c.word0 << " " << int(c.preference);
        EXPECT_EQ(terms.height, c.height) << c.word0 << " " << int(c.preference);
    }
    // The male elements are ignored by a female owner.
    make_being(&b[0], 1, 2, 3, 0x7);
    make_being(&b[1], 4, 5, 6, 0x7);
    // If this element were read, (15 + 5) / 2 = 10 would prefer the fatter partner, which the
    // other is, and the term would be 1.
    b[0].changes.learned_preference[PREFERENCE_MATE_FRAME_MALE] = 255;
    b[0].delta.stored_energy = 1000;
    b[1].delta.stored_energy = 3000;
    social_impression_terms terms;
    social_impression(&b[0], &b[1], &terms);
    EXPECT_EQ(terms.frame, 0);
}

TEST(SocialFirstImpression, PigmentAndHairCloseness)
{
    std::unique_ptr<being[]> b(new being[2]);
    make_being(&b[0], 1, 2, 3, 0x7); // preference genes 5
    // The term falls with the gap between the other's gene and the owner's taste, (gene +
    // preference / 16) / 2: a gap of 0 scores 3, a gap of 1 scores 2, and a gap of 6 scores 0 and
    // not less.
    struct {
        uint32_t other_word0; // other's pigment and hair genes: 0, 5, 10 or 15
        uint8_t preference;
        int32_t expected;
    } const cases[] = {
        {0x7, 127, 2}, // 5 - (5 + 7) / 2 = -1
        {0x7, 80, 3}, // 5 - (5 + 5) / 2 = 0
        {0x3, 127, 0}, // 0 - 6 = -6
        {0xB, 255, 3}, // 10 - (5 + 15) / 2 = 0
    };
    for (const auto &c : cases) {
        make_being(&b[1], 4, 5, 6, c.other_word0);
        b[0].changes.learned_preference[PREFERENCE_MATE_PIGMENT_FEMALE] = c.preference;
        b[0].changes.learned_preference[PREFERENCE_MATE_HAIR_FEMALE] = c.preference;
        social_impression_terms terms;
        social_impression(&b[0], &b[1], &terms);
        EXPECT_EQ(terms.pigment, c.expected) << std::hex << c.other_word0;
        EXPECT_EQ(terms.hair, c.expected) << std::hex << c.other_word0;
    }
}

TEST(SocialFirstImpression, MemoriesOfTheOther)
{
    std::unique_ptr<being[]> b(new being[2]);
    make_being(&b[0], 1, 2, 3);
    make_being(&b[1], 4, 5, 6);
    const uint16_t first = being_first_name_code(&b[1]);
    const uint16_t family = being_family_name_code(&b[1]);
    // Only the side of 16384 on which the affect lies matters, not how far: 16386 and 30000 both
    // count up, 16383 and 100 both count down. A matching name gives 1 and both names together
    // give 2 more, so a full match is worth 4.
    struct {
        uint16_t affect;
        bool first, family; // which names of index 1 are the other's
        int32_t expected;
    } const cases[] = {
        {16386, true, true, 4}, // +1 for each name, +2 for both
        {30000, true, false, 1}, {16385, false, true, 1}, // affect - 16384
        {16384, true, true, 0},  {16383, true, true, -4}, {100, false, true, -1}, {30000, false, false, 0},
    };
    for (const auto &c : cases) {
        make_being(&b[0], 1, 2, 3);
        // Each row starts from neutral memories, which add nothing, so entry 3 alone makes the
        // total.
        episodic_entry &m = b[0].events.episodic[3];
        m.affect = c.affect;
        m.first_name = {being_first_name_code(&b[0]), static_cast<uint16_t>(c.first ? first : 999)};
        m.family_name = {being_family_name_code(&b[0]), static_cast<uint16_t>(c.family ? family : 999)};
        social_impression_terms terms;
        social_impression(&b[0], &b[1], &terms);
        EXPECT_EQ(terms.memories, c.expected) << c.affect;
    }
    // Memories naming the other as subject and as partner count twice; the total stops at 16.
    make_being(&b[0], 1, 2, 3);
    // One such memory is worth 4 as subject and 4 as partner, 8 in all, so two of them already
    // reach the limit.
    for (auto &m : b[0].events.episodic) {
        m.affect = 20000;
        m.first_name = {first, first};
        m.family_name = {family, family};
    }
    social_impression_terms terms;
    social_impression(&b[0], &b[1], &terms);
    EXPECT_EQ(terms.memories, 16);
    // Only the affect changes and the names stay, so the same matches now count down to the
    // opposite limit.
    for (auto &m : b[0].events.episodic)
        m.affect = 0;
    social_impression(&b[0], &b[1], &terms);
    EXPECT_EQ(terms.memories, -16);
}

TEST(SocialFeatures, RecordKeepsTypeOrderAndReplacesTheLeastFrequent)
{
    // The types arrive as 5, 2, 9 and are kept as 2, 5, 9. The second record of type 2 does not
    // add a feature: it puts 21 in place of 20 and raises the frequency.
    social_classification set{};
    social_feature_record(&set, 5, 50);
    social_feature_record(&set, 2, 20);
    social_feature_record(&set, 9, 90);
    social_feature_record(&set, 2, 21);
    ASSERT_EQ(set.feature_count, 3);
    EXPECT_EQ(set.features[0].type, 2);
    EXPECT_EQ(set.features[0].value, 21);
    EXPECT_EQ(set.features[0].frequency, 2);
    EXPECT_EQ(set.features[1].type, 5);
    EXPECT_EQ(set.features[2].type, 9);

    social_classification full{};
    full.feature_count = CLASSIFICATION_FEATURES;
    // A full set with the even types 0, 2, 4 and so on, which leaves the odd type 13 as new, with
    // its place between 12 and 14.
    for (uint16_t i = 0; i < CLASSIFICATION_FEATURES; i++)
        full.features[i] = {static_cast<uint16_t>(100 + i), 10, static_cast<uint16_t>(2 * i)};
    full.features[3].frequency = 4; // type 6, the least frequent
    full.features[9].frequency = 4; // type 18, as rare but later
    // With no room left, the new feature takes the place of the rarest one. Types 6 and 18 are
    // equally rare and the first of them goes, and the set must still be in type order afterwards.
    social_feature_record(&full, 13, 7);
    EXPECT_EQ(full.feature_count, CLASSIFICATION_FEATURES);
    uint16_t previous = 0;
    bool found = false;
    for (uint32_t i = 0; i < CLASSIFICATION_FEATURES; i++) {
        EXPECT_NE(full.features[i].type, 6);
        EXPECT_GE(full.features[i].type, previous);
        previous = full.features[i].type;
        if (full.features[i].type == 13) {
            found = true;
            EXPECT_EQ(full.features[i].value, 7);
            // The newcomer starts again at 1 and does not inherit the 4 of the feature it
            // replaced.
            EXPECT_EQ(full.features[i].frequency, 1);
        }
    }
    EXPECT_TRUE(found);
}

TEST(SocialFeatures, NormaliseBeyondTheLimit)
{
    social_classification set{};
    set.feature_count = 2;
    // The fields are value, frequency and type. Type 0 sits exactly at the limit, which does not
    // yet count as beyond it.
    set.features[0] = {1, 2048, 0};
    set.features[1] = {1, 1024, 3};
    social_feature_record(&set, 3, 9); // 1025: no normalising yet
    EXPECT_EQ(set.features[1].frequency, 1025);
    social_feature_record(&set, 0, 9); // 2049 > 2048
    // The sum is 2049 + 1025 = 3074 and the set is scaled to a sum of about 1024, so the
    // frequencies become 682 and 341. Rounding down loses one.
    EXPECT_EQ(set.features[0].frequency, 2049 * 1024 / 3074);
    EXPECT_EQ(set.features[1].frequency, 1025 * 1024 / 3074);

    social_classification empty{};
    empty.feature_count = 2; // frequencies all 0: divided by 1
    social_feature_normalise(&empty);
    EXPECT_EQ(empty.features[0].frequency, 0);
}

TEST_F(Pair, StereotypeSetsTheFirstFriendliness)
{
    // Entry 6 stands for beings of about the other's height; entry 7 for much taller ones.
    other->delta.height = 101;
    social_entry &near = owner->events.social[6];
    near.relationship = RELATIONSHIP_MOTHER;
    near.friend_foe = 40;
    near.classification.feature_count = 1;
    near.classification.features[0] = {100, 5, FEATURE_HEIGHT};
    social_entry &far = owner->events.social[7];
    far.first_name[1] = 1;
    far.friend_foe = 200;
    far.classification.feature_count = 1;
    far.classification.features[0] = {150, 5, FEATURE_HEIGHT};
    // Entry 8 asks for a feature type no meeting records: never a candidate.
    social_entry &odd = owner->events.social[8];
    odd.first_name[1] = 1;
    odd.friend_foe = 0;
    odd.classification.feature_count = 1;
    odd.classification.features[0] = {0, 5, 12};

    EXPECT_EQ(social_meet(land, owner, other, 0), 1);
    EXPECT_EQ(owner->events.social[1].friend_foe, 41);
    EXPECT_EQ(near.classification.features[0].frequency, 6); // within 2: seen again
    EXPECT_EQ(far.classification.features[0].frequency, 5);
    EXPECT_EQ(near.classification.observations, 1);
    EXPECT_EQ(far.classification.observations, 1);
    EXPECT_EQ(odd.classification.observations, 0);
    EXPECT_EQ(social_best_stereotype(owner, 1), 6);
}

TEST_F(Pair, StereotypeObservationsScaleBack)
{
    owner->events.social[6].first_name[1] = 1;
    owner->events.social[6].classification.observations = 2048;
    owner->events.social[7].first_name[1] = 1;
    owner->events.social[7].classification.observations = 1023;
    social_record_appearance(owner, 1, other);
    EXPECT_EQ(social_best_stereotype(owner, 1), 6); // no features: both match at distance 0
    // Each observation count first rises by 1, to 2049 and 1024. The first is then above 2048, so
    // both are scaled by their sum of 3073, to 682 and 341.
    EXPECT_EQ(owner->events.social[6].classification.observations, 2049 * 1024 / 3073);
    EXPECT_EQ(owner->events.social[7].classification.observations, 1024 * 1024 / 3073);
}

TEST(SocialTexts, Relationships)
{
    // Values 14 to 25 repeat the words of 2 to 13, being the same relationships held by others.
    // From 26 on the text reports the value as an error.
    struct {
        uint8_t value;
        const char *text;
    } const cases[] = {
        {0, "Associate"},
        {1, "Self"},
        {2, "Mother"},
        {9, "Brother"},
        {10, "Maternal Grandmother"},
        {13, "Paternal Grandson"},
        {14, "Mother"},
        {25, "Paternal Grandson"},
        {26, "ERROR: relationship out of range 26"},
        {255, "ERROR: relationship out of range 255"},
    };
    for (const auto &c : cases) {
        char text[64];
        social_relationship_text(c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // Five bytes hold four letters and the closing zero, so a long text is cut and still ends
    // properly.
    char small[5];
    social_relationship_text(10, small, sizeof small);
    EXPECT_STREQ(small, "Mate");
}

TEST(SocialTexts, BodyPlacesAndItems)
{
    const char *places[] = {"Head", "Teeth", "Back", "Front", "Left hand", "Right hand", "Left foot", "Right foot"};
    for (int32_t i = 0; i < 8; i++)
        EXPECT_STREQ(social_body_text(i), places[i]);
    // Places repeat after eight: 13 - 8 = 5, the right hand.
    EXPECT_STREQ(social_body_text(13), "Right hand");

    // The low bit 4 does not hide the branch in 8 | 4, but two items at once, an unlisted bit or
    // nothing at all have no single name and get the general words.
    struct {
        uint16_t item;
        const char *text;
    } const items[] = {
        {8, "branch"},
        {16, "rock"},
        {32, "shell"},
        {64, "twig"},
        {256, "cracked nut"},
        {512, "piece of grass"},
        {1024, "scraper"},
        {2048, "spear"},
        {4096, "fish"},
        {8192, "bird eggs"},
        {16384, "lizard eggs"},
        {8 | 4, "branch"},
        {128, "thing being carried"},
        {8 | 16, "thing being carried"},
        {0, "thing being carried"},
    };
    for (const auto &c : items)
        EXPECT_STREQ(social_item_text(c.item), c.text) << c.item;
}

TEST(SocialTexts, DescribeBeingEntriesAndReportTheRest)
{
    error_log log{};
    std::unique_ptr<being> owner(new being);
    make_being(owner.get(), 1, 2, 3);
    know(owner.get(), 2, 0x305, 0x0403, 1, 0);
    char expected[64];
    char text[64];
    name_text_from_codes(0x305, 0x0403, expected, sizeof expected);
    EXPECT_EQ(social_describe(&log, owner.get(), 2, 1, text, sizeof text), 0);
    EXPECT_STREQ(text, expected);
    name_text_from_codes(being_first_name_code(owner.get()), being_family_name_code(owner.get()), expected,
                         sizeof expected);
    EXPECT_EQ(social_describe(&log, owner.get(), 2, 0, text, sizeof text), 0);
    EXPECT_STREQ(text, expected);

    struct {
        uint8_t type;
        const char *message;
    } const cases[] = {
        {ENTITY_BEING_GROUP, "Unimplemented being group entity type"},
        {ENTITY_OBJECT, "Unimplemented object entity type"},
        {ENTITY_TERRITORY, "Unimplemented territory entity type"},
        {9, "Unimplemented entity type"},
    };
    for (const auto &c : cases) {
        error_report(&log, nullptr, nullptr, 0);
        owner->events.social[2].entity_type = c.type;
        std::strcpy(text, "old");
        EXPECT_EQ(social_describe(&log, owner.get(), 2, 1, text, sizeof text), -1);
        EXPECT_STREQ(text, "");
        ASSERT_EQ(error_log_count(&log), 1);
        EXPECT_NE(std::string(error_log_line(&log, 0)).find(c.message), std::string::npos) << error_log_line(&log, 0);
    }
    error_report(&log, nullptr, nullptr, 0);
}

namespace {

struct Group : ::testing::Test {
    land_record *land = support::new_land();
    error_log log{};
    population pop{{}, nullptr, land, nullptr, &log};
    std::unique_ptr<test_population> group{new test_population};

    being *add(uint16_t x, uint16_t y)
    {
        being *b = &group->beings[group->being_count];
        make_being(b, static_cast<uint16_t>(group->being_count + 1), static_cast<uint8_t>(group->being_count + 7), 9);
        b->delta.location = {x, y};
        b->delta.awake = 2;
        group->being_count++;
        return b;
    }
    void SetUp() override
    {
        std::memset(static_cast<void *>(group.get()), 0, sizeof(test_population));
        group->land = land;
    }
};

void shout(being *b, uint8_t content, uint8_t volume)
{
    b->delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_SHOUTING;
    b->changes.shout[SHOUT_CONTENT] = content;
    b->changes.shout[SHOUT_VOLUME] = volume;
}

} // namespace

TEST_F(Group, ShoutHeardAboveVolume127WithinRange)
{
    being *listener = add(0, 0);
    being *voice = add(14142, 0); // 14142^2 = 199996164, just in range
    // The volume must be above 127, and the squared distance decides on the range: 14142 is still
    // heard and 14143 is not, even at full volume.
    struct {
        uint8_t volume;
        uint16_t x;
        bool heard;
    } const cases[] = {
        {127, 14142, false},
        {128, 14142, true},
        {255, 14143, false}, // 200024449: out of range
        {200, 0, true},
    };
    for (const auto &c : cases) {
        // Cleared for each row, or a shout heard in an earlier row would still be found in a row
        // that expects silence.
        listener->changes.shout = {};
        voice->delta.location = {c.x, 0};
        shout(voice, 42, c.volume);
        social_listen(group->view(), listener, nullptr);
        EXPECT_EQ(listener->changes.shout[SHOUT_HEARD], c.heard ? 42 : 0) << int(c.volume) << " " << c.x;
        EXPECT_EQ(listener->changes.shout[SHOUT_FAMILY_FIRST], c.heard ? voice->constant.family_name[0] : 0);
        EXPECT_EQ(listener->changes.shout[SHOUT_FAMILY_LAST], c.heard ? 9 : 0);
    }
    // Not shouting: not heard, however loud.
    listener->changes.shout = {};
    voice->delta.macro_state = BEING_STATE_AWAKE;
    social_listen(group->view(), listener, nullptr);
    EXPECT_EQ(listener->changes.shout[SHOUT_HEARD], 0);
}

TEST_F(Group, LoudestShoutWinsAndCounterRunsDown)
{
    being *listener = add(5000, 5000);
    shout(add(5000, 6000), 11, 150);
    shout(add(6000, 5000), 22, 220);
    shout(add(5000, 4000), 33, 220); // as loud, later: not louder
    // Three calls run this from 2 to 1 to 0 and then leave it at 0; an unsigned counter that went
    // on would jump to its highest value.
    listener->changes.shout[SHOUT_COUNTER] = 2;
    social_listen(group->view(), listener, nullptr);
    EXPECT_EQ(listener->changes.shout[SHOUT_HEARD], 22);
    EXPECT_EQ(listener->changes.shout[SHOUT_COUNTER], 1);
    social_listen(group->view(), listener, nullptr);
    social_listen(group->view(), listener, nullptr);
    EXPECT_EQ(listener->changes.shout[SHOUT_COUNTER], 0);

    // An asleep being neither hears nor counts down.
    listener->delta.awake = 0;
    listener->changes.shout[SHOUT_COUNTER] = 5;
    listener->changes.shout[SHOUT_HEARD] = 0;
    social_listen(group->view(), listener, nullptr);
    EXPECT_EQ(listener->changes.shout[SHOUT_HEARD], 0);
    EXPECT_EQ(listener->changes.shout[SHOUT_COUNTER], 5);
}

TEST_F(Group, HonorDecay)
{
    // The pairs fit honor * 220 / 255 rounded down: 254 gives 219, 100 gives 86, and 1 falls to 0.
    const uint8_t before[] = {254, 100, 255, 0, 1};
    const uint8_t after[] = {219, 86, 220, 0, 0};
    for (size_t i = 0; i < std::size(before); i++) {
        being *b = add(0, 0);
        b->delta.honor = before[i];
        social_honor_decay(group->view(), b, nullptr);
        EXPECT_EQ(b->delta.honor, after[i]) << int(before[i]);
    }
}

TEST_F(Group, SocialCoordinatesFriendsPullFoesPush)
{
    being *local = add(0, 0);
    being *friend_being = add(0, 0);
    being *foe = add(0, 0);
    // The friend lies 1000 away along x only and the foe 1000 away along y only, so each axis
    // shows the effect of one of them.
    local->delta.social_coord_x = 30000;
    local->delta.social_coord_y = 30000;
    friend_being->delta.social_coord_x = 31000;
    friend_being->delta.social_coord_y = 30000;
    foe->delta.social_coord_x = 30000;
    foe->delta.social_coord_y = 31000;

    // Alone in its graph: the coordinates stay.
    social_coordinates(group->view(), local, nullptr);
    EXPECT_EQ(local->delta.social_coord_nx, 30000);
    EXPECT_EQ(local->delta.social_coord_ny, 30000);

    know(local, 1, being_first_name_code(friend_being), being_family_name_code(friend_being), 1, 0);
    local->events.social[1].friend_foe = 200;
    know(local, 2, being_first_name_code(foe), being_family_name_code(foe), 1, 0);
    local->events.social[2].friend_foe = 100;
    know(local, 3, 999, 999, 1, 0); // not in the simulation: ignored
    local->events.social[3].friend_foe = 150;
    // mean 150; each pull is 1000 * 50 * 2048 / (1000000 / 512 + 1) = 52405, over 2 * 20
    social_coordinates(group->view(), local, nullptr);
    // The friend stands 50 above the mean and draws the being 1310 towards it. The foe stands 50
    // below and pushes it just as far the other way along y.
    EXPECT_EQ(local->delta.social_coord_nx, 30000 + 52405 / 40);
    EXPECT_EQ(local->delta.social_coord_ny, 30000 - 52405 / 40);
    // The pass writes only the next coordinates. The current ones stay until the copy, so every
    // being is worked out from the same positions whatever the order.
    EXPECT_EQ(local->delta.social_coord_x, 30000);

    social_coordinates_copy(group->view(), local, nullptr);
    EXPECT_EQ(local->delta.social_coord_x, 30000 + 52405 / 40);
    EXPECT_EQ(local->delta.social_coord_y, 30000 - 52405 / 40);
}

TEST_F(Group, SocialCoordinatesStayWithinSixteenBits)
{
    being *local = add(0, 0);
    being *foe = add(0, 0);
    being *twin = add(0, 0);
    local->delta.social_coord_x = 100;
    local->delta.social_coord_y = 65000;
    foe->delta.social_coord_x = 1100;
    foe->delta.social_coord_y = 64000;
    twin->delta.social_coord_x = 100;
    twin->delta.social_coord_y = 65000;
    know(local, 1, being_first_name_code(foe), being_family_name_code(foe), 1, 0);
    local->events.social[1].friend_foe = 0;
    know(local, 2, being_first_name_code(twin), being_family_name_code(twin), 1, 0);
    // The twin brings the mean to (0 + 254) / 2 = 127; with the foe alone the mean would be its
    // own 0 and nothing would push. Standing on the same spot, the twin itself pulls in no
    // direction.
    local->events.social[2].friend_foe = 254;
    social_coordinates(group->view(), local, nullptr);
    // The push leads away from the foe, below 0 in x and above 65535 in y, so both coordinates
    // must stop at the end of their range and not wrap round.
    EXPECT_EQ(local->delta.social_coord_nx, 0);
    EXPECT_EQ(local->delta.social_coord_ny, 65535);
}

} // namespace social_test
