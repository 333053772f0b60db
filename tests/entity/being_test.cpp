#include "support/land.h"
#include "entity/being.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace being_test {

namespace {

// The record is 70 KB: keep it off the test's stack.
std::unique_ptr<being> blank_being()
{
    auto local = std::make_unique<being>();
    std::memset(local.get(), 0, sizeof(being));
    return local;
}

// A size below 256 tests how the text is cut; a larger one would let the callee write past the
// buffer.
std::string state_text(uint16_t state, size_t size = 256)
{
    char text[256];
    being_state_text(state, text, size);
    return text;
}

} // namespace

TEST(BeingRecord, GroupsAndEntriesHaveTheirFileSizes)
{
    // The loader fills fields by these byte counts.
    EXPECT_EQ(sizeof(being_braindata::brainprobe), 96u);
    EXPECT_EQ(sizeof(being_events::territory), 512u * 2);
    EXPECT_EQ(sizeof(immune_record), 52u);
    EXPECT_EQ(sizeof(being_constant::genetics), 16u);
    EXPECT_EQ(sizeof(being_braindata::brain), 65536u);
    // The groups must follow one another in this order, from delta to immune_system; the sizes
    // above would not notice two groups trading places.
    EXPECT_LT(offsetof(being, delta), offsetof(being, constant));
    EXPECT_LT(offsetof(being, constant), offsetof(being, events));
    EXPECT_LT(offsetof(being, events), offsetof(being, braindata));
    EXPECT_LT(offsetof(being, braindata), offsetof(being, changes));
    EXPECT_LT(offsetof(being, changes), offsetof(being, immune_system));
}

TEST(BeingEnergy, DeltaFloorsAtZeroAndKeepsLowSixteenBits)
{
    struct row {
        uint16_t energy;
        int32_t delta;
        uint16_t expected;
    };
    // The sum stops at zero below but wraps above: 3 - 5 gives 0, while 65530 + 10 = 65540 keeps
    // 65540 - 65536 = 4.
    const row rows[] = {{3, -5, 0}, {65530, 10, 4}, {100, 20, 120}, {0, -1, 0}, {3840, -3840, 0}};
    for (const row &r : rows) {
        auto local = blank_being();
        local->delta.stored_energy = r.energy;
        EXPECT_EQ(being_energy_delta(local.get(), r.delta), r.expected) << r.energy << " " << r.delta;
        EXPECT_EQ(being_energy(local.get()), r.expected);
    }
    auto local = blank_being();
    local->delta.stored_energy = 1280;
    // The comparison is strict: a being with exactly 1280 does not have less than 1280.
    EXPECT_EQ(being_energy_less(local.get(), 1281), 1);
    EXPECT_EQ(being_energy_less(local.get(), 1280), 0);
    being_kill(local.get());
    EXPECT_EQ(being_energy(local.get()), 0);
}

TEST(BeingState, TextNamesBitsFromHungryUp)
{
    EXPECT_EQ(state_text(0), "Sleeping");
    EXPECT_EQ(state_text(BEING_STATE_AWAKE), "");
    // The lowest bit adds no word: of 1 + 2 + 16, only 2 (Hungry) and 16 (Moving) are named. For
    // the same reason the twelve bits of 0x0FFF below give eleven names.
    EXPECT_EQ(state_text(1 + 2 + 16), "Hungry, Moving");
    EXPECT_EQ(state_text(BEING_STATE_SHOWFORCE | BEING_STATE_NO_FOOD), "Showing Force, No Food");
    EXPECT_EQ(state_text(0x0FFF), "Hungry, Swimming, Eating, Moving, Speaking, Shouting, Grooming, "
                                  "Suckling, Showing Force, Attacking, No Food");
    // A short buffer still ends in a terminator.
    std::string cut = state_text(0x0FFF, 10);
    // Only the length is checked, at most nine characters and the terminator, not the place where
    // the text is cut.
    EXPECT_LT(cut.size(), 10u);
}

TEST(BeingState, SpeakingNeedsAwakeBit)
{
    auto local = blank_being();
    // The speaking bit alone is not enough. Adding the awake bit keeps the first one, as the last
    // check of the test shows.
    being_set_state(local.get(), BEING_STATE_SPEAKING);
    EXPECT_EQ(being_speaking(local.get()), 0);
    being_add_state(local.get(), BEING_STATE_AWAKE);
    EXPECT_EQ(being_speaking(local.get()), 1);
    EXPECT_EQ(being_state(local.get()), BEING_STATE_SPEAKING | BEING_STATE_AWAKE);
}

TEST(Genetics, TextReadsFourWordsOfOneStrand)
{
    char text[64];
    genetics_text(genome{0, 0, 0, 0}, 0, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string(32, 'A'));

    // Strand 0 of word 0 is A T C G A A A A; strand 1 all G.
    genome g{0xFFFF00E4u, 0, 0x0000FFFFu, 0};
    // Each word gives eight letters, two bits a letter from the lowest up, with 0 to 3 as A, T, C
    // and G. Strand 0 is the low half of the word and strand 1 the high half: 0x00E4 holds the
    // pairs 0, 1, 2, 3 and then zeros, which reads ATCGAAAA.
    genetics_text(g, 0, text, sizeof text);
    EXPECT_EQ(std::string(text), "ATCGAAAA"
                                 "AAAAAAAA"
                                 "GGGGGGGG"
                                 "AAAAAAAA");
    genetics_text(g, 1, text, sizeof text);
    EXPECT_EQ(std::string(text), "GGGGGGGG"
                                 "AAAAAAAA"
                                 "AAAAAAAA"
                                 "AAAAAAAA");
    // A size of 5 leaves room for four letters and the terminator.
    genetics_text(g, 0, text, 5);
    EXPECT_EQ(std::string(text), "ATCG");
}

TEST(Genetics, BaseReadsStrandZeroOfTheFirstThreeWords)
{
    // word 0 bases 1..3 = 1, 2, 3; word 1 base 0 = 2, base 7 = 3; word 2 base 0 = 1.
    genome g{(1u << 2) | (2u << 4) | (3u << 6), 2u | (3u << 14), 1u, 0};
    // Base n lies in word n / 8 at bit 2 * (n % 8). Base 15 is thus in word 1 at bit 14, where 3u
    // << 14 put it, and base 16 is the first of word 2.
    EXPECT_EQ(genetics_base(g, 1), 1);
    EXPECT_EQ(genetics_base(g, 2), 2);
    EXPECT_EQ(genetics_base(g, 3), 3);
    EXPECT_EQ(genetics_base(g, 8), 2);
    EXPECT_EQ(genetics_base(g, 15), 3);
    EXPECT_EQ(genetics_base(g, 16), 1);
    // Gene (a = 2, b = 0): base 3 * 4 + base 1.
    EXPECT_EQ(genetics_gene(g, 2, 0), 3 * 4 + 1);
}

TEST(Genetics, MatchCountsEqualBitsUnlessTheSexIsUnwanted)
{
    genome female{0x12345673u, 0xDEADBEEFu, 0, 0xFFFFFFFFu};
    genome male = female;
    // The sex is the lowest base of word 0. Clearing both of its bits before setting the new value
    // leaves the rest of the genome equal.
    male[0] = (male[0] & ~3u) | SEX_MALE;
    // The last argument is the wanted sex of the second genome, 1 for female and 0 for male, and
    // the wrong sex gives 0 however alike the two are. A full match is 4 * 32 = 128 bits.
    EXPECT_EQ(being_genetic_match(female, female, 1), 128);
    EXPECT_EQ(being_genetic_match(female, female, 0), 0);
    EXPECT_EQ(being_genetic_match(male, male, 0), 128);
    EXPECT_EQ(being_genetic_match(male, male, 1), 0);
    // Female is 3 and male is 2 in the lowest base, so the two genomes differ in one bit: 128 - 1
    // = 127.
    EXPECT_EQ(being_genetic_match(female, male, 0), 127);
    genome opposite{~female[0], ~female[1], ~female[2], ~female[3]};
    opposite[0] = (opposite[0] & ~3u) | SEX_MALE;
    EXPECT_EQ(being_genetic_match(female, opposite, 0), 1); // only bit 1 agrees
}

TEST(BeingBrain, StateTripleAndStillBrain)
{
    auto local = blank_being();
    local->braindata.brain_state = {86, 501, 73, 0, 1024, 0};
    // Starting from 9 proves that the zeros expected below were really written.
    uint16_t out[3] = {9, 9, 9};
    // Argument 0 reads the last three values of brain_state and argument 1 the first three. The
    // result is 0 for the still triple 0, 1024, 0 and 1 for the other.
    EXPECT_EQ(being_brain_state(local.get(), 0, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1024);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(being_brain_state(local.get(), 1, out), 1);
    EXPECT_EQ(out[0], 86);
    EXPECT_EQ(out[1], 501);
    EXPECT_EQ(out[2], 73);
}

TEST(BeingBrain, AttendedBraincodeFollowsTheActorAndStaysInTheTable)
{
    auto local = blank_being();
    local->events.social[4].braincode[0] = 44;
    being_set_attention(local.get(), ATTENTION_ACTOR, 4);
    EXPECT_EQ(being_attended_braincode(local.get())[0], 44);
    // 200 lies past the end of the social table, so the being's own braincode is returned. The
    // check compares addresses, not contents.
    being_set_attention(local.get(), ATTENTION_ACTOR, 200);
    EXPECT_EQ(being_attended_braincode(local.get()), being_braincode(local.get()));
}

TEST(BeingNames, CodesAndTexts)
{
    auto local = blank_being();
    // The two lowest bits give the sex: 0xA3 ends in 3, female, and 0xA2 further down ends in 2,
    // male.
    local->constant.genetics[0] = 0xA3; // female
    local->constant.first_name = 255;
    being_set_family_name(local.get(), 0, 255);
    // The code holds the sex above an index of eight bits: 3 * 256 + 255 = 0x3FF.
    EXPECT_EQ(being_first_name_code(local.get()), 0x3FF);
    // The first family name is the low byte and the second the high byte, so 0 and 255 give
    // 0xFF00, which reads Abbott-Young.
    EXPECT_EQ(being_family_name_code(local.get()), 0xFF00);
    char text[64];
    being_name_text(local.get(), text, sizeof text);
    EXPECT_STREQ(text, "Zoe Abbott-Young");
    EXPECT_EQ(being_name_matches(local.get(), 0x3FF, 0xFF00), 1);
    // 0x2FF has the same index but the male sex, so it is another name.
    EXPECT_EQ(being_name_matches(local.get(), 0x2FF, 0xFF00), 0);

    // The sexes have separate lists of first names: index 255 is Zoe in one and Wylie in the
    // other.
    local->constant.genetics[0] = 0xA2; // male, same index
    being_name_text(local.get(), text, sizeof text);
    EXPECT_STREQ(text, "Wylie Abbott-Young");

    name_text_from_codes(0x300, 0x0201, text, sizeof text);
    EXPECT_STREQ(text, "Ada Adams-Allen");
    name_text_from_codes(0x000, 0x0000, text, sizeof text);
    EXPECT_STREQ(text, "Aaron Abbott-Abbott");

    being_name_text(nullptr, text, sizeof text);
    EXPECT_STREQ(text, "Unknown");
    // A null being counts as having both codes 0, so it matches 0 and 0 but not 0x200, although
    // its text is "Unknown" and not the name that those codes would give.
    EXPECT_EQ(being_name_matches(nullptr, 0, 0), 1);
    EXPECT_EQ(being_name_matches(nullptr, 0x200, 0), 0);
    EXPECT_EQ(being_family_first(nullptr), 0);
    EXPECT_EQ(being_family_second(nullptr), 0);
}

TEST(BeingBody, CountersClampAtTheirBounds)
{
    auto local = blank_being();
    // Honor clamps at both ends. Kept as a plain byte, 300 would have wrapped to 300 - 256 = 44.
    being_honor_add(local.get(), 300);
    EXPECT_EQ(being_honor(local.get()), 255);
    being_honor_add(local.get(), -400);
    EXPECT_EQ(being_honor(local.get()), 0);

    being_set_parasites(local.get(), 5);
    // Taking 7 from 5 stops at 0.
    being_remove_parasites(local.get(), 7);
    EXPECT_EQ(being_parasites(local.get()), 0);

    local->changes.drives[DRIVE_SEX] = 255;
    being_drive_up(local.get(), DRIVE_SEX);
    EXPECT_EQ(being_drive(local.get(), DRIVE_SEX), 255);
    // Hunger is still 0 from the wipe, so the step down has nowhere to go.
    being_drive_down(local.get(), DRIVE_HUNGER);
    EXPECT_EQ(being_drive(local.get(), DRIVE_HUNGER), 0);
    being_drive_clear(local.get(), DRIVE_SEX);
    EXPECT_EQ(being_drive(local.get(), DRIVE_SEX), 0);

    being_set_posture(local.get(), 10);
    // Under is strict: a posture of 10 is under 11 but not under 10.
    EXPECT_EQ(being_posture_under(local.get(), 11), 1);
    EXPECT_EQ(being_posture_under(local.get(), 10), 0);
}

TEST(BeingBody, CarryingKeepsMarksAndSetsBodyAttention)
{
    auto local = blank_being();
    // One inventory slot holds the carried thing together with the child and groomed marks, so
    // taking and dropping may change only the carried part.
    local->changes.inventory[BODY_FRONT] = INVENTORY_CHILD | INVENTORY_GROOMED;
    being_take(local.get(), BODY_FRONT, INVENTORY_ROCK);
    EXPECT_EQ(being_carried(local.get(), BODY_FRONT), INVENTORY_ROCK);
    EXPECT_EQ(being_attention(local.get(), ATTENTION_BODY), BODY_FRONT);
    being_take(local.get(), BODY_RIGHT_HAND, INVENTORY_BRANCH);
    EXPECT_EQ(being_attention(local.get(), ATTENTION_BODY), BODY_RIGHT_HAND);
    being_drop(local.get(), BODY_FRONT);
    EXPECT_EQ(local->changes.inventory[BODY_FRONT], INVENTORY_CHILD | INVENTORY_GROOMED);
    // Dropping moves the attention as well: it returns to the front although the right hand was
    // used last.
    EXPECT_EQ(being_attention(local.get(), ATTENTION_BODY), BODY_FRONT);
    EXPECT_EQ(being_carried(local.get(), BODY_RIGHT_HAND), INVENTORY_BRANCH);
}

TEST(BeingMovement, HeadingLocationAndVelocityHistory)
{
    auto local = blank_being();
    local->delta.direction_facing = 250;
    // The heading is one byte for a full turn and wraps both ways: 250 + 10 = 260 becomes 4, and 4
    // - 5 = -1 becomes 255.
    being_turn(local.get(), 10);
    EXPECT_EQ(being_facing(local.get()), 4);
    being_turn(local.get(), -5);
    EXPECT_EQ(being_facing(local.get()), 255);

    vector2 along_y{0, 100};
    being_face_vector(local.get(), &along_y);
    // A quarter of 256 is 64, so the positive y axis is heading 64.
    EXPECT_EQ(being_facing(local.get()), 64);
    vector2 v{};
    being_facing_vector(local.get(), &v, 1);
    // x is the cosine, read from the sine table a quarter turn further on: 64 + 64 = 128.
    EXPECT_EQ(v.x, sine_table[128] / 32);
    EXPECT_EQ(v.y, sine_table[64] / 32);

    location_pair far{0xFFFF, 100};
    being_set_location(local.get(), &far);
    // The largest x is 32767, so 0xFFFF does not survive as given.
    EXPECT_EQ(being_location_x(local.get()), 32767);
    auto other = blank_being();
    location_pair near{32000, 200};
    being_set_location(other.get(), &near);
    vector2 d{};
    being_location_delta(local.get(), other.get(), &d);
    // The difference is the first being minus the second: 32767 - 32000 = 767 and 100 - 200 =
    // -100.
    EXPECT_EQ(d.x, 767);
    EXPECT_EQ(d.y, -100);
    being_location_eighths(other.get(), &d);
    // Both coordinates are divided by 8: 32000 gives 4000 and 200 gives 25.
    EXPECT_EQ(d.x, 4000);
    EXPECT_EQ(d.y, 25);

    for (uint8_t s = 1; s <= 12; s++) {
        // The shift comes before the new speed is set; in the other order the shift would move the
        // new speed out of the newest place.
        being_shift_velocity(local.get());
        being_set_speed(local.get(), s);
    }
    // Speeds 12 down to 3 remain.
    EXPECT_EQ(being_speed(local.get()), 12);
    // Ten speeds are kept, so after twelve steps 1 and 2 are gone and the oldest, at index 9, is
    // 3.
    EXPECT_EQ(local->delta.velocity[9], 3);
    // The sum of 3 to 12 is (12 + 3) * 10 / 2 = 75.
    EXPECT_EQ(being_speed_total(local.get()), (12 + 3) * 10 / 2);
}

} // namespace being_test
