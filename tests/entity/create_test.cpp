#include "entity/create.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "entity/genetics.h"
#include "entity/immune.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"

namespace {

constexpr uint8_t TIDE = 128;

// A land of one height everywhere, with a fixed tide between water and dry.
void flat_land(uint8_t height) {
    land_clear(0, 0);
    land_record *land = land_get();
    land->heights.fill(height);
    land->tide_level = TIDE;
}

void set_tile(uint16_t x, uint16_t y, uint8_t height) { land_get()->heights[(y >> 6) * 512 + (x >> 6)] = height; }

struct beings {
    std::vector<being> slots;
    explicit beings(size_t count) : slots(count) {
        std::memset(static_cast<void *>(slots.data()), 0, count * sizeof(being));
    }
    being *at(size_t i) { return &slots[i]; }
    std::span<const being> first(size_t n) const { return std::span<const being>(slots.data(), n); }
};

std::pair<uint32_t, uint32_t> tile_of(const being &b) {
    return {uint32_t(b.delta.location[0] >> 6), uint32_t(b.delta.location[1] >> 6)};
}

} // namespace

TEST(BeingInit, FirstPopulationBody) {
    flat_land(200);
    beings group(1);
    random_seed pair{1234, 5678};
    ASSERT_EQ(being_init(group.first(0), group.at(0), nullptr, &pair), 0);
    const being &b = group.slots[0];
    EXPECT_EQ(b.constant.date_of_birth, 0u);
    EXPECT_EQ(b.delta.height, 2000);
    EXPECT_EQ(b.delta.mass, 100);
    EXPECT_EQ(b.delta.stored_energy, BEING_START_ENERGY);
    EXPECT_EQ(b.delta.crowding, 1);
    EXPECT_EQ(b.constant.generation_min, 0);
    EXPECT_EQ(b.constant.generation_max, 0);
    EXPECT_EQ(b.braindata.brain_state, (std::array<uint16_t, 6>{86, 501, 73, 171, 0, 146}));
    for (uint8_t p : b.changes.learned_preference) EXPECT_EQ(p, PREFERENCE_NEUTRAL);
    EXPECT_EQ(b.events.social[0].relationship, 1);
    for (const social_entry &e : b.events.social) EXPECT_EQ(e.friend_foe, FRIEND_FOE_NEUTRAL);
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
    for (uint8_t c : b.events.social[0].braincode) nonzero += c != 0;
    EXPECT_GT(nonzero, 100);
    for (uint32_t i = 0; i < BRAIN_SIZE; i += 997) EXPECT_EQ(b.braindata.brain[i], 0);
    for (uint32_t k = 1; k < SOCIAL_SIZE; k++)
        for (uint8_t c : b.events.social[k].braincode) ASSERT_EQ(c, 0);
}

TEST(BeingInit, PlacementTakesTheFirstDryTryAndTheTwentiethRegardless) {
    // Flood the tile of each accepted try in turn: the next init must move on
    // to the next try, until the twentieth is taken although it is in water.
    const random_seed start{999, 31337};
    beings group(1);
    flat_land(200);
    std::set<std::pair<uint32_t, uint32_t>> flooded;
    std::pair<uint32_t, uint32_t> last{};
    for (int tries = 0; tries < 25; tries++) {
        random_seed pair = start;
        ASSERT_EQ(being_init(group.first(0), group.at(0), nullptr, &pair), 0);
        last = tile_of(group.slots[0]);
        if (flooded.count(last)) break;
        flooded.insert(last);
        set_tile(uint16_t(last.first << 6), uint16_t(last.second << 6), 0);
    }
    // Twenty distinct tries; the last init took the twentieth in water.
    EXPECT_EQ(flooded.size(), 20u);
    EXPECT_LT(land_height(int32_t(last.first), int32_t(last.second)), TIDE);

    flat_land(0);
    random_seed pair = start;
    ASSERT_EQ(being_init(group.first(0), group.at(0), nullptr, &pair), 0);
    EXPECT_EQ(tile_of(group.slots[0]), last);
    EXPECT_LT(land_height(int32_t(last.first), int32_t(last.second)), land_tide_level());
}

TEST(BeingInit, NewbornTakesMothersPlaceAndFamilyParts) {
    flat_land(200);
    land_set_date(77);
    land_set_time(600);
    beings group(2);
    random_seed pair{55, 66};
    ASSERT_EQ(being_init(group.first(0), group.at(0), nullptr, &pair), 0);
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
    ASSERT_EQ(being_init(group.first(1), child, mother, nullptr), 0);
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

TEST(BeingInit, NewbornBodiesStayInTheirRanges) {
    flat_land(200);
    beings group(2);
    random_seed pair{7, 8};
    ASSERT_EQ(being_init(group.first(0), group.at(0), nullptr, &pair), 0);
    being *mother = group.at(0);
    mother->changes.fetal_genetics = genome{0x2u, 0, 0, 0};
    for (uint16_t minute = 0; minute < 200; minute++) {
        land_set_time(minute);
        ASSERT_EQ(being_init(group.first(1), group.at(1), mother, nullptr), 0);
        EXPECT_GE(group.slots[1].delta.height, 2000);
        EXPECT_LE(group.slots[1].delta.mass, 6999);
        EXPECT_GE(group.slots[1].delta.mass, 100);
    }
}

TEST(BeingInit, NeitherMotherNorPairFails) {
    beings group(1);
    group.slots[0].delta.stored_energy = 99;
    error_report(nullptr, nullptr, 0);
    EXPECT_EQ(being_init(group.first(0), group.at(0), nullptr, nullptr), -1);
    EXPECT_EQ(error_log_count(), 1);
    EXPECT_NE(std::strstr(error_log_line(0), "No correct being interface provided"), nullptr);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(group.at(0));
    for (size_t i = 0; i < sizeof(being); i++) ASSERT_EQ(bytes[i], 0) << i;
    error_report(nullptr, nullptr, 0);
}

TEST(BeingSetNames, FamilyTakenEverywhereRerollsAtAttempt1024) {
    // Every first name of the parents' family is taken by a female: the
    // family must change at the 1024th attempt.
    beings group(257);
    for (uint32_t i = 0; i < 256; i++) {
        being *other = group.at(i);
        other->constant.genetics[0] = SEX_FEMALE;
        other->constant.first_name = uint16_t(i);
        being_set_family_name(other, 10, 30);
    }
    being *local = group.at(256);
    local->constant.genetics[0] = SEX_FEMALE;
    local->delta.random_seed = {123, 456};
    EXPECT_EQ(being_set_names(group.first(256), local, 10 + 256 * 20, 30 + 256 * 40), 1);
    EXPECT_NE(being_family_name_code(local), 10 + 256 * 30);

    // A male is free to take the family at once.
    local->constant.genetics[0] = SEX_MALE;
    local->delta.random_seed = {123, 456};
    EXPECT_EQ(being_set_names(group.first(256), local, 10 + 256 * 20, 30 + 256 * 40), 1);
    EXPECT_EQ(being_family_name_code(local), 10 + 256 * 30);
}

TEST(PopulationCreate, UniqueAndRepeatableFromASeed) {
    flat_land(200);
    // A varied land: water below the tide across part of it.
    for (uint32_t i = 0; i < 512 * 512; i += 3) land_get()->heights[i] = uint8_t(i * 7);
    beings one(BEING_MAX);
    beings two(BEING_MAX);
    beings other(BEING_MAX);
    random_seed a{2024, 11};
    random_seed b{2024, 11};
    random_seed c{2025, 11};
    ASSERT_EQ(population_create(std::span<being>(one.slots), a, 128, 256), 128u);
    ASSERT_EQ(population_create(std::span<being>(two.slots), b, 128, 256), 128u);
    ASSERT_EQ(population_create(std::span<being>(other.slots), c, 128, 256), 128u);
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

TEST(PopulationCreate, StopsBelowTheMaximum) {
    flat_land(200);
    beings group(8);
    random_seed pair{1, 1};
    EXPECT_EQ(population_create(std::span<being>(group.slots), pair, 10, 5), 4u);
    EXPECT_EQ(group.slots[3].delta.stored_energy, BEING_START_ENERGY);
    EXPECT_EQ(group.slots[4].delta.stored_energy, 0);
}

// Creation written out again step by step, draw by draw, as plainly as the
// rules read, so that any change in the order of draws shows as a byte
// difference against the real records.
namespace {

struct literal_creation {
    random_seed *pair;

    uint16_t draw() { return random_next(*pair); }
    void skip3() { random_next3(*pair); }

    static uint32_t piece(uint32_t source, int32_t p, uint16_t threshold, random_seed &r) {
        uint32_t s0 = (source >> p) & 3;
        uint32_t s1 = (source >> (p + 16)) & 3;
        uint32_t n0 = s0;
        uint32_t n1 = s1;
        random_next3(r);
        uint16_t d = random_next(r);
        if (d < threshold) {
            uint32_t kind = random_next(r) & 7;
            if (kind == 0) {
                n1 = s0;
                n0 = random_next(r) & 3;
            } else if (kind == 1) {
                n1 = random_next(r) & 3;
                n0 = s1;
            } else if (kind == 2) {
                n1 = s1;
                n0 = s1;
            } else if (kind == 3) {
                n1 = s0;
                n0 = s0;
            } else {
                random_next3(r);
                n1 = random_next(r) & 3;
                n0 = random_next(r) & 3;
            }
        } else if (random_next(r) & 1) {
            n0 = s1;
            n1 = s0;
        }
        return ((n1 << 16) | n0) << p;
    }

    static int32_t back(random_seed &r) {
        uint16_t d = random_next(r);
        return d < 200 ? int32_t((random_next(r) >> 12) & 14) : 16;
    }

    static uint32_t crossover(uint32_t mother, uint32_t father, random_seed &r) {
        int32_t p = int32_t((random_next(r) >> 12) & 14) - 8;
        int32_t back_step = back(r);
        uint32_t result = 0;
        for (int32_t step = 0; step <= 14; step += 2) {
            if (step == back_step) p = p - 2;
            if (p < 0) p += 16;
            if (p > 15) p -= 16;
            result |= piece(step <= 6 ? father : mother, p, step <= 6 ? 25000 : 500, r);
            p = p + 2;
        }
        return result;
    }

    static uint32_t derive(uint32_t word, random_seed &r) {
        int32_t back_step = back(r);
        int32_t p = 0;
        uint32_t result = 0;
        for (int32_t step = 0; step <= 14; step += 2) {
            if (step == back_step) {
                p = p - 2;
                if (p < 0) p += 16;
            }
            int32_t locus = p > 15 ? p - 16 : p;
            result |= piece(word, locus, 500, r);
            p = locus + 2;
        }
        return result;
    }

    static void random_genome(genome &g, random_seed &r, bool male) {
        random_next3(r);
        g = {};
        for (uint32_t w = 0; w < 4; w++)
            for (uint32_t bit = 0; bit < 32; bit++)
                if (random_next(r) % 2 == 1) g[w] |= 1u << bit;
        g[0] = (g[0] & ~1u) | (male ? 2u : 3u);
    }

    static void create(std::span<const being> living, genome &child, const genome &mother, const genome &father,
                       random_seed &r) {
        random_next3(r);
        uint32_t sex = (random_next(r) & 1) | 2;
        const genome &same = sex == 3 ? mother : father;
        while (true) {
            random_next3(r);
            for (uint32_t k = 1; k <= 3; k++) child[k] = crossover(mother[k], father[k], r);
            child[0] = derive(same[0], r);
            random_next3(r);
            if (random_next(r) < 200) {
                uint16_t r2 = random_next(r);
                uint16_t r3 = random_next(r);
                bool down = (r2 & (1u << 13)) != 0;
                uint32_t a = (r3 >> 7) & 3;
                uint32_t b = (r3 >> 5) & 3;
                int32_t t0 = r3 & 31;
                int32_t s0 = r2 >> 8;
                random_next3(r);
                for (int32_t n = 0;; n++) {
                    if (!(n < (random_next(r) & 15))) break;
                    int32_t t = (down ? t0 - n : t0 + n) & 31;
                    int32_t s = (s0 + n) & 31;
                    child[a] &= ~(1u << t);
                    if (child[b] & (1u << s)) child[a] |= 1u << t;
                }
            }
            child[0] = (child[0] & ~1u) | sex;
            bool taken = false;
            for (const being &other : living) taken = taken || other.constant.genetics == child;
            if (!taken) return;
        }
    }

    static uint16_t code(const random_seed &r) { return uint16_t((r[1] & 255) * 256 + (r[0] & 255)); }

    static void names(std::span<const being> living, being *b, uint16_t mother, uint16_t father) {
        random_seed &r = b->delta.random_seed;
        random_next3(r);
        random_next3(r);
        if (mother == 0 && father == 0) {
            mother = code(r);
            random_next3(r);
            father = code(r);
        }
        uint16_t candidate = uint16_t((mother & 255) + 256 * (father & 255));
        for (int32_t attempts = 0; attempts < 2048;) {
            random_next3(r);
            uint16_t first = r[0] & 255;
            if ((mother & 255) == (father >> 8)) {
                random_next3(r);
                candidate = code(r);
            }
            if (attempts == 1024) {
                random_next3(r);
                candidate = code(r);
            }
            if ((mother >> 8) == (father & 255)) {
                random_next3(r);
                candidate = code(r);
            }
            b->constant.first_name = first;
            b->constant.family_name = {uint8_t(candidate & 255), uint8_t(candidate >> 8)};
            uint16_t first_code = uint16_t((b->constant.genetics[0] & 3) * 256 + first);
            bool same = false;
            for (const being &o : living)
                same = same || (uint16_t((o.constant.genetics[0] & 3) * 256 + o.constant.first_name) == first_code &&
                                o.constant.family_name == b->constant.family_name);
            if (!same) return;
            attempts++;
        }
    }

    static void init(std::span<const being> living, being *b, being *mother, random_seed *given) {
        std::memset(b, 0, sizeof(being));
        for (auto &p : b->changes.learned_preference) p = 127;
        immune_init(&b->immune_system, b->delta.random_seed);
        if (mother) {
            b->constant.generation_max = uint16_t(mother->changes.child_generation_max + 1);
            b->constant.generation_min = uint16_t(mother->changes.child_generation_min + 1);
        }
        random_seed &r = b->delta.random_seed;
        literal_creation own{&r};
        if (given) {
            r = *given;
            own.skip3();
        } else {
            random_next(mother->delta.random_seed);
            r = mother->delta.random_seed;
            own.skip3();
            r[1] = mother->delta.random_seed[0];
            own.skip3();
            r[1] = land_time();
        }
        own.skip3();
        own.skip3();
        for (auto &e : b->events.episodic) e.affect = 16384;
        b->events.social[0].relationship = 1;
        for (auto &e : b->events.social) {
            e.friend_foe = 127;
            e.entity_type = 0;
        }
        uint8_t *code_bytes = b->events.social[0].braincode.data();
        for (int32_t fill = 0; fill < 2; fill++) {
            int32_t at = 0;
            for (int32_t step = 0; step < 43; step++) {
                own.skip3();
                for (int32_t k = 0; k < 3; k++, at++) {
                    uint16_t d = own.draw();
                    if (at < 128) code_bytes[at] = uint8_t(d & 255);
                }
            }
        }
        for (auto &reg : b->braindata.braincode_register) {
            own.skip3();
            reg = uint8_t(own.draw() & 255);
        }
        for (auto &probe : b->braindata.brainprobe) {
            uint8_t *bytes = reinterpret_cast<uint8_t *>(&probe);
            own.skip3();
            bytes[0] = uint8_t(~own.draw() & 1);
            bytes[3] = uint8_t((own.draw() & 15) + 1);
            own.skip3();
            bytes[2] = uint8_t(own.draw());
            bytes[1] = uint8_t(own.draw());
            own.skip3();
            bytes[4] = uint8_t(own.draw());
        }
        b->delta.direction_facing = uint8_t(own.draw() & 255);
        if (given) {
            own.skip3();
            for (int32_t attempt = 1; attempt <= 20; attempt++) {
                uint16_t x = own.draw() & 0x7FFF;
                uint16_t y = own.draw() & 0x7FFF;
                b->delta.location = {x, y};
                if (attempt == 20 || land_height(x / 64, y / 64) >= land_tide_level()) break;
            }
            random_seed parents{};
            genome g1{};
            genome g2{};
            own.skip3();
            parents[0] = own.draw();
            own.skip3();
            own.skip3();
            parents[1] = own.draw();
            random_genome(g1, parents, false);
            own.skip3();
            parents[0] = own.draw();
            own.skip3();
            own.skip3();
            own.skip3();
            parents[1] = own.draw();
            random_genome(g2, parents, true);
            own.skip3();
            create(living, b->constant.genetics, g1, g2, parents);
            names(living, b, 0, 0);
            b->delta.social_coord_x = b->delta.social_coord_nx = uint16_t((own.draw() & 0x7FFF) + 16384);
            b->delta.social_coord_y = b->delta.social_coord_ny = uint16_t((own.draw() & 0x7FFF) + 16384);
            b->constant.date_of_birth = 0;
            b->delta.stored_energy = 3840;
            b->delta.height = 2000;
            b->delta.mass = 100;
        } else {
            b->delta.location = mother->delta.location;
            b->delta.direction_facing = mother->delta.direction_facing;
            own.draw();
            b->delta.social_coord_x = b->delta.social_coord_nx = mother->delta.social_coord_x;
            b->delta.social_coord_y = b->delta.social_coord_ny = mother->delta.social_coord_y;
            b->constant.genetics = mother->changes.fetal_genetics;
            b->delta.honor = mother->delta.honor;
            names(living, b, uint16_t(mother->constant.family_name[0] + 256 * mother->constant.family_name[1]),
                  mother->changes.father_name[1]);
            b->constant.date_of_birth = land_date();
            b->delta.stored_energy = 3840;
            own.skip3();
            b->delta.mass = uint16_t(r[1] % 6900 + 100);
            b->delta.height = uint16_t(r[0] % 63535 + 2000);
        }
        b->delta.crowding = 1;
        b->braindata.brain_state = {86, 501, 73, 171, 0, 146};
    }
};

} // namespace

TEST(BeingInit, EveryDrawFollowsTheWrittenOrder) {
    // A generated island with sea and shore, so that placement tries differ.
    random_seed land_pair{4242, 777};
    land_seed(land_pair);
    land_clear(1, 30);
    land_generate();
    land_tide();
    const size_t count = 48;
    beings real(count);
    beings literal(count);
    random_seed a{0x1357, 0x2468};
    random_seed b = a;
    random_next3(b);
    ASSERT_EQ(population_create(std::span<being>(real.slots), a, 40, 256), 40u);
    for (size_t i = 0; i < 40; i++) {
        random_next3(b);
        literal_creation::init(literal.first(i), literal.at(i), nullptr, &b);
        ASSERT_EQ(std::memcmp(real.at(i), literal.at(i), sizeof(being)), 0) << "first population being " << i;
    }
    EXPECT_EQ(a, b);

    // Births, with family codes that take each re-roll rule in turn.
    const uint16_t fathers[] = {uint16_t(30 + 256 * 40), uint16_t(40 + 256 * 10), uint16_t(20 + 256 * 50),
                                uint16_t(20 + 256 * 10)};
    for (size_t k = 0; k < 4; k++) {
        land_set_time(uint16_t(100 + 300 * k));
        land_set_date(uint32_t(31 + k));
        for (beings *group : {&real, &literal}) {
            being *mother = group->at(k);
            being_set_family_name(mother, 10, 20);
            mother->changes.father_name[1] = fathers[k];
            mother->changes.fetal_genetics = genome{0x1234567u + uint32_t(k), 0x89ABCDEFu, 0x0F0F0F0Fu, 0x13579BDFu};
            mother->changes.child_generation_min = uint16_t(k);
            mother->changes.child_generation_max = uint16_t(3 * k);
        }
        size_t slot = 40 + k;
        ASSERT_EQ(being_init(real.first(slot), real.at(slot), real.at(k), nullptr), 0);
        literal_creation::init(literal.first(slot), literal.at(slot), literal.at(k), nullptr);
        ASSERT_EQ(std::memcmp(real.at(k), literal.at(k), sizeof(being)), 0) << "mother " << k;
        ASSERT_EQ(std::memcmp(real.at(slot), literal.at(slot), sizeof(being)), 0) << "newborn " << slot;
    }
}

TEST(GeneticsCreate, RareBranchesFollowTheWrittenOrder) {
    // Enough pairs that back steps, strand changes and copy mutations all occur.
    const genome mother{0xDEADBEEFu, 0x01234567u, 0x89ABCDEFu, 0xF0E1D2C3u};
    const genome father{0x0BADF00Eu, 0x76543210u, 0xFEDCBA98u, 0x3C2D1E0Fu};
    for (uint16_t seed = 1; seed <= 3000; seed++) {
        random_seed real_pair{seed, uint16_t(seed * 7 + 1)};
        random_seed literal_pair = real_pair;
        genome real{};
        genome literal{};
        genetics_create(std::span<const being>(), real, mother, father, real_pair);
        literal_creation::create(std::span<const being>(), literal, mother, father, literal_pair);
        ASSERT_EQ(real, literal) << "seed " << seed;
        ASSERT_EQ(real_pair, literal_pair) << "seed " << seed;
    }
}
