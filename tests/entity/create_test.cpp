#include "support/land.h"
#include "entity/create.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "entity/genetics.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace create_test {

namespace {

// Lies between the two heights the tests use for a whole land: 200 is dry and 0 is under water.
constexpr uint8_t TIDE = 128;

// A land of one height everywhere, with a fixed tide between water and dry.
void flat_land(land_record *land, uint8_t height)
{
    land_clear(land, 0, 0);
    land->heights.fill(height);
    land->tide_level = TIDE;
}

void set_tile(land_record *land, uint16_t x, uint16_t y, uint8_t height)
{
    land->heights[(y >> 6) * 512 + (x >> 6)] = height;
}

// A group of beings on the heap with each byte zero, padding included. The byte comparisons and
// the "untouched slot" checks below rely on that.
struct beings {
    std::vector<being> slots;
    explicit beings(size_t count) : slots(count)
    {
        std::memset(static_cast<void *>(slots.data()), 0, count * sizeof(being));
    }
    // The pointer stays good for the life of the group, because the vector is not resized after
    // construction.
    being *at(size_t i) { return &slots[i]; }
    // The n beings before slot n. Passing first(n) together with at(n) keeps the being under
    // construction out of the group it is compared with; first(0) is an empty world.
    std::span<const being> first(size_t n) const { return std::span<const being>(slots.data(), n); }
};

// Undoes the scale of a location: 130 >> 6 is tile 2. The pair can be ordered, so it can go into a
// set.
std::pair<uint32_t, uint32_t> tile_of(const being &b)
{
    return {uint32_t(b.delta.location[0] >> 6), uint32_t(b.delta.location[1] >> 6)};
}

} // namespace

TEST(BeingInit, FirstPopulationBody)
{
    land_record *land = support::new_land();
    error_log log{};
    flat_land(land, 200);
    beings group(1);
    random_seed pair{1234, 5678};
    ASSERT_EQ(being_init(&log, land, group.first(0), group.at(0), nullptr, &pair), 0);
    const being &b = group.slots[0];
    EXPECT_EQ(b.constant.date_of_birth, 0u);
    EXPECT_EQ(b.delta.height, 2000);
    EXPECT_EQ(b.delta.mass, 100);
    EXPECT_EQ(b.delta.stored_energy, BEING_START_ENERGY);
    EXPECT_EQ(b.delta.crowding, 1);
    EXPECT_EQ(b.constant.generation_min, 0);
    EXPECT_EQ(b.constant.generation_max, 0);
    EXPECT_EQ(b.braindata.brain_state, (std::array<uint16_t, 6>{86, 501, 73, 171, 0, 146}));
    for (uint8_t p : b.changes.learned_preference)
        EXPECT_EQ(p, PREFERENCE_NEUTRAL);
    EXPECT_EQ(b.events.social[0].relationship, 1);
    for (const social_entry &e : b.events.social)
        EXPECT_EQ(e.friend_foe, FRIEND_FOE_NEUTRAL);
    for (const episodic_entry &e : b.events.episodic) {
        EXPECT_EQ(e.affect, AFFECT_NEUTRAL);
        EXPECT_EQ(e.event, 0);
    }
    for (const brain_probe &probe : b.braindata.brainprobe) {
        EXPECT_LE(probe.type, 1);
        EXPECT_GE(probe.frequency, 1);
        EXPECT_LE(probe.frequency, 16);
        EXPECT_EQ(probe.state, 0);
    }
    EXPECT_GE(b.delta.social_coord_x, 16384);
    EXPECT_LE(b.delta.social_coord_x, 16384 + 32767);
    EXPECT_EQ(b.delta.social_coord_nx, b.delta.social_coord_x);
    EXPECT_EQ(b.delta.social_coord_ny, b.delta.social_coord_y);
    EXPECT_LT(b.delta.location[0], 32768);
    EXPECT_TRUE(b.constant.genetics[0] & 2);
    // The braincode is filled, the brain is not.
    int nonzero = 0;
    for (uint8_t c : b.events.social[0].braincode)
        nonzero += c != 0;
    EXPECT_GT(nonzero, 100);
    for (uint32_t i = 0; i < BRAIN_SIZE; i += 997)
        EXPECT_EQ(b.braindata.brain[i], 0);
    for (uint32_t k = 1; k < SOCIAL_SIZE; k++)
        for (uint8_t c : b.events.social[k].braincode)
            ASSERT_EQ(c, 0);
}

TEST(BeingInit, PlacementTakesTheFirstDryTryAndTheTwentiethRegardless)
{
    land_record *land = support::new_land();
    error_log log{};
    // Flood the tile of each accepted try in turn: the next init must move on
    // to the next try, until the twentieth is taken although it is in water.
    const random_seed start{999, 31337};
    beings group(1);
    flat_land(land, 200);
    std::set<std::pair<uint32_t, uint32_t>> flooded;
    std::pair<uint32_t, uint32_t> last{};
    for (int tries = 0; tries < 25; tries++) {
        random_seed pair = start;
        ASSERT_EQ(being_init(&log, land, group.first(0), group.at(0), nullptr, &pair), 0);
        last = tile_of(group.slots[0]);
        if (flooded.count(last))
            break;
        flooded.insert(last);
        set_tile(land, uint16_t(last.first << 6), uint16_t(last.second << 6), 0);
    }
    // Twenty distinct tries; the last init took the twentieth in water.
    EXPECT_EQ(flooded.size(), 20u);
    EXPECT_LT(land_height(land, int32_t(last.first), int32_t(last.second)), TIDE);

    flat_land(land, 0);
    random_seed pair = start;
    ASSERT_EQ(being_init(&log, land, group.first(0), group.at(0), nullptr, &pair), 0);
    EXPECT_EQ(tile_of(group.slots[0]), last);
    EXPECT_LT(land_height(land, int32_t(last.first), int32_t(last.second)), land_tide_level(land));
}

TEST(BeingInit, NewbornTakesMothersPlaceAndFamilyParts)
{
    land_record *land = support::new_land();
    error_log log{};
    flat_land(land, 200);
    land_set_date(land, 77);
    land_set_time(land, 600);
    beings group(2);
    random_seed pair{55, 66};
    ASSERT_EQ(being_init(&log, land, group.first(0), group.at(0), nullptr, &pair), 0);
    being *mother = group.at(0);
    // Parts chosen so that no re-roll rule applies: mother 10 + 256 * 20, father 30 + 256 * 40.
    being_set_family_name(mother, 10, 20);
    mother->changes.father_name[1] = 30 + 256 * 40;
    mother->changes.fetal_genetics = genome{0x11111113u, 0x22222222u, 0x33333333u, 0x44444444u};
    mother->changes.child_generation_min = 4;
    mother->changes.child_generation_max = 9;
    mother->delta.honor = 201;
    mother->delta.location = {1000, 2000};
    mother->delta.direction_facing = 77;
    random_seed mother_seed = mother->delta.random_seed;

    being *child = group.at(1);
    ASSERT_EQ(being_init(&log, land, group.first(1), child, mother, nullptr), 0);
    EXPECT_EQ(child->constant.family_name[0], 10);
    EXPECT_EQ(child->constant.family_name[1], 30);
    EXPECT_EQ(child->constant.genetics, mother->changes.fetal_genetics);
    EXPECT_EQ(child->delta.location, mother->delta.location);
    EXPECT_EQ(child->delta.direction_facing, 77);
    EXPECT_EQ(child->delta.honor, 201);
    EXPECT_EQ(child->constant.generation_min, 5);
    EXPECT_EQ(child->constant.generation_max, 10);
    EXPECT_EQ(child->constant.date_of_birth, 77u);
    EXPECT_EQ(child->delta.social_coord_x, mother->delta.social_coord_x);
    EXPECT_EQ(child->delta.social_coord_ny, mother->delta.social_coord_y);
    EXPECT_GE(child->delta.height, 2000);
    EXPECT_LE(child->delta.height, 65534);
    EXPECT_GE(child->delta.mass, 100);
    EXPECT_LE(child->delta.mass, 6999);
    // The mother's own generator gave one draw.
    random_next(mother_seed);
    EXPECT_EQ(mother->delta.random_seed, mother_seed);
}

TEST(BeingInit, NewbornBodiesStayInTheirRanges)
{
    land_record *land = support::new_land();
    error_log log{};
    flat_land(land, 200);
    beings group(2);
    random_seed pair{7, 8};
    ASSERT_EQ(being_init(&log, land, group.first(0), group.at(0), nullptr, &pair), 0);
    being *mother = group.at(0);
    mother->changes.fetal_genetics = genome{0x2u, 0, 0, 0};
    for (uint16_t minute = 0; minute < 200; minute++) {
        land_set_time(land, minute);
        ASSERT_EQ(being_init(&log, land, group.first(1), group.at(1), mother, nullptr), 0);
        EXPECT_GE(group.slots[1].delta.height, 2000);
        EXPECT_LE(group.slots[1].delta.mass, 6999);
        EXPECT_GE(group.slots[1].delta.mass, 100);
    }
}

TEST(BeingInit, NeitherMotherNorPairFails)
{
    land_record *land = support::new_land();
    error_log log{};
    beings group(1);
    group.slots[0].delta.stored_energy = 99;
    error_report(&log, nullptr, nullptr, 0);
    EXPECT_EQ(being_init(&log, land, group.first(0), group.at(0), nullptr, nullptr), -1);
    EXPECT_EQ(error_log_count(&log), 1);
    EXPECT_NE(std::strstr(error_log_line(&log, 0), "No correct being interface provided"), nullptr);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(group.at(0));
    for (size_t i = 0; i < sizeof(being); i++)
        ASSERT_EQ(bytes[i], 0) << i;
    error_report(&log, nullptr, nullptr, 0);
}

TEST(BeingSetNames, FamilyTakenEverywhereRerollsAtAttempt1024)
{
    // Every first name of the parents' family is taken by a female: the
    // family must change at the 1024th attempt.
    beings group(257);
    // First names 0 to 255 all go to females of family 10 and 30, the very family that the two
    // parent codes below produce.
    for (uint32_t i = 0; i < 256; i++) {
        being *other = group.at(i);
        other->constant.genetics[0] = SEX_FEMALE;
        other->constant.first_name = uint16_t(i);
        being_set_family_name(other, 10, 30);
    }
    being *local = group.at(256);
    local->constant.genetics[0] = SEX_FEMALE;
    // The male case below uses the same seed, so the sex is the only difference between the two
    // calls.
    local->delta.random_seed = {123, 456};
    // Success is still reported: running out of names changes the family rather than failing.
    EXPECT_EQ(being_set_names(group.first(256), local, 10 + 256 * 20, 30 + 256 * 40), 1);
    EXPECT_NE(being_family_name_code(local), 10 + 256 * 30);

    // A male is free to take the family at once.
    local->constant.genetics[0] = SEX_MALE;
    local->delta.random_seed = {123, 456};
    EXPECT_EQ(being_set_names(group.first(256), local, 10 + 256 * 20, 30 + 256 * 40), 1);
    EXPECT_EQ(being_family_name_code(local), 10 + 256 * 30);
}

TEST(PopulationCreate, UniqueAndRepeatableFromASeed)
{
    land_record *land = support::new_land();
    error_log log{};
    flat_land(land, 200);
    // A varied land: water below the tide across part of it.
    for (uint32_t i = 0; i < 512 * 512; i += 3)
        land->heights[i] = uint8_t(i * 7);
    beings one(BEING_MAX);
    beings two(BEING_MAX);
    beings other(BEING_MAX);
    random_seed a{2024, 11};
    random_seed b{2024, 11};
    random_seed c{2025, 11};
    ASSERT_EQ(population_create(&log, land, std::span<being>(one.slots), a, 128, 256), 128u);
    ASSERT_EQ(population_create(&log, land, std::span<being>(two.slots), b, 128, 256), 128u);
    ASSERT_EQ(population_create(&log, land, std::span<being>(other.slots), c, 128, 256), 128u);
    EXPECT_EQ(std::memcmp(one.slots.data(), two.slots.data(), BEING_MAX * sizeof(being)), 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(std::memcmp(one.slots.data(), other.slots.data(), 128 * sizeof(being)), 0);

    std::set<std::pair<uint16_t, uint16_t>> names;
    std::set<genome> genomes;
    int females = 0;
    for (uint32_t i = 0; i < 128; i++) {
        const being &b1 = one.slots[i];
        names.insert({being_first_name_code(&b1), being_family_name_code(&b1)});
        genomes.insert(b1.constant.genetics);
        females += being_female(&b1);
        EXPECT_EQ(b1.delta.stored_energy, BEING_START_ENERGY);
    }
    EXPECT_EQ(names.size(), 128u);
    EXPECT_EQ(genomes.size(), 128u);
    EXPECT_GT(females, 20);
    EXPECT_LT(females, 108);
    // Slots past the population stay untouched.
    EXPECT_EQ(one.slots[128].delta.stored_energy, 0);
}

TEST(PopulationCreate, StopsBelowTheMaximum)
{
    land_record *land = support::new_land();
    error_log log{};
    flat_land(land, 200);
    beings group(8);
    random_seed pair{1, 1};
    EXPECT_EQ(population_create(&log, land, std::span<being>(group.slots), pair, 10, 5), 4u);
    EXPECT_EQ(group.slots[3].delta.stored_energy, BEING_START_ENERGY);
    EXPECT_EQ(group.slots[4].delta.stored_energy, 0);
}

// Creation pinned as it stands: hashes of what a few seeds make. A change
// in the order or the number of draws changes them; when a change is meant
// to alter creation, the constants change in the same commit, with the reason.
namespace {

// FNV-1a over raw bytes: xor the byte, then multiply. Each step feeds the next, so the order of
// the items counts as well as their values.
struct fnv_hash {
    uint64_t value = 0xCBF29CE484222325ull;
    template <typename T> void add(const T &item)
    {
        // Reads the object as it lies in memory. A type with padding would bring in undefined
        // bytes, and a changed width or byte order would change the pins though the values are
        // equal.
        const auto *bytes = reinterpret_cast<const uint8_t *>(&item);
        for (size_t i = 0; i < sizeof(T); i++)
            value = (value ^ bytes[i]) * 0x100000001B3ull;
    }
};

// What the pins cover of a being: its name, genome and place.
void add_being(fnv_hash &hash, const being &b)
{
    hash.add(being_first_name_code(&b));
    hash.add(being_family_name_code(&b));
    hash.add(b.constant.genetics);
    hash.add(b.delta.location);
}

// A generated island with sea and shore, so that placement tries differ.
void generated_land(land_record *land)
{
    random_seed land_pair{4242, 777};
    land_seed(land, land_pair);
    land_clear(land, 1, 30);
    land_generate(land);
    land_tide(land);
}

} // namespace

TEST(PopulationCreate, FirstPopulationsArePinned)
{
    land_record *land = support::new_land();
    error_log log{};
    generated_land(land);
    struct pinned {
        random_seed pair;
        uint64_t hash;
    };
    const pinned cases[] = {
        {{0x1357, 0x2468}, 8504767404257602569ull},
        {{1, 1}, 7128812809816723597ull},
        {{0xFFFF, 0x8000}, 3549662427613673369ull},
    };
    for (const pinned &c : cases) {
        beings group(BEING_MAX);
        random_seed pair = c.pair;
        ASSERT_EQ(population_create(&log, land, std::span<being>(group.slots), pair, 128, 256), 128u);
        fnv_hash hash;
        for (size_t i = 0; i < 128; i++)
            add_being(hash, group.slots[i]);
        hash.add(pair);
        EXPECT_EQ(hash.value, c.hash) << "seed " << c.pair[0] << ", " << c.pair[1];
    }
}

TEST(BeingInit, NewbornsArePinned)
{
    land_record *land = support::new_land();
    error_log log{};
    generated_land(land);
    beings group(48);
    random_seed pair{0x1357, 0x2468};
    ASSERT_EQ(population_create(&log, land, std::span<being>(group.slots), pair, 40, 256), 40u);
    // Fathers' family codes that take each re-roll rule of the family name in turn.
    const uint16_t fathers[] = {uint16_t(30 + 256 * 40), uint16_t(40 + 256 * 10), uint16_t(20 + 256 * 50),
                                uint16_t(20 + 256 * 10)};
    fnv_hash hash;
    for (size_t k = 0; k < 4; k++) {
        land_set_time(land, uint16_t(100 + 300 * k));
        land_set_date(land, uint32_t(31 + k));
        being *mother = group.at(k);
        being_set_family_name(mother, 10, 20);
        mother->changes.father_name[1] = fathers[k];
        mother->changes.fetal_genetics = genome{0x1234567u + uint32_t(k), 0x89ABCDEFu, 0x0F0F0F0Fu, 0x13579BDFu};
        const size_t slot = 40 + k;
        ASSERT_EQ(being_init(&log, land, group.first(slot), group.at(slot), mother, nullptr), 0);
        add_being(hash, group.slots[slot]);
        hash.add(mother->delta.random_seed);
    }
    EXPECT_EQ(hash.value, 14654117137274222491ull);
}

TEST(GeneticsCreate, ChildGenomesArePinned)
{
    // Enough pairs that back steps, strand changes and copy mutations all occur.
    const genome mother{0xDEADBEEFu, 0x01234567u, 0x89ABCDEFu, 0xF0E1D2C3u};
    const genome father{0x0BADF00Eu, 0x76543210u, 0xFEDCBA98u, 0x3C2D1E0Fu};
    fnv_hash hash;
    for (uint16_t seed = 1; seed <= 3000; seed++) {
        random_seed pair{seed, uint16_t(seed * 7 + 1)};
        genome child{};
        // The empty span leaves no other being to compare with, so the result comes from the two
        // genomes and the pair.
        genetics_create(std::span<const being>(), child, mother, father, pair);
        hash.add(child);
        // Hashing the advanced pair pins the number of draws as well as the child.
        hash.add(pair);
    }
    EXPECT_EQ(hash.value, 3091927680515265069ull);
}

} // namespace create_test
