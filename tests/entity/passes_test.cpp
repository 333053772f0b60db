// The passes the cycle runs over a range of beings at once must leave every
// record as the same pass one being at a time does. The populations are
// random bytes with crowds, wrapped edges, newborns and shared names placed in.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "support/land.h"
#include "entity/being.h"
#include "entity/drives.h"
#include "entity/immune.h"
#include "entity/population.h"
#include "entity/pregnancy.h"
#include "entity/social.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace passes_test {

namespace {

constexpr uint32_t TODAY = 500;
constexpr uint32_t SWEEPS = 60;

struct sweep {
    std::vector<being> beings;
    uint32_t split; // the range passes run as [0, split) and [split, count)
};

uint16_t near(std::mt19937 &random, uint32_t centre, uint32_t spread)
{
    return static_cast<uint16_t>((centre + random() % (2 * spread + 1) - spread) & 0xFFFF);
}

// A population of random records; sweep k chooses how crowded it is, and
// every fifth lets some locations stray beyond the world, as a loaded file may.
sweep random_population(uint32_t k)
{
    std::mt19937 random(k * 7919 + 1);
    const uint32_t count = 1 + random() % (k % 3 == 0 ? BEING_MAX : 40);
    std::vector<being> beings(count);
    for (being &b : beings) {
        // The brain's cells play no part here and would only slow the sweep.
        auto *bytes = reinterpret_cast<uint8_t *>(&b);
        for (size_t i = 0; i < sizeof(being); i += 4) {
            if (i >= offsetof(being, braindata) && i < offsetof(being, changes))
                continue;
            const uint32_t word = random();
            std::memcpy(bytes + i, &word, std::min<size_t>(4, sizeof(being) - i));
        }
    }
    const uint32_t centres[] = {0, 1000, 16000, 16384, 32767, static_cast<uint32_t>(random() % 32768)};
    const uint32_t spreads[] = {1, 2, 600, 1500, 2100, 16000};
    const bool stray = k % 5 == 4;
    for (uint32_t i = 0; i < count; i++) {
        being &b = beings[i];
        const uint32_t spread = spreads[(k + random() % 2) % std::size(spreads)];
        for (uint16_t &axis : b.delta.location) {
            axis = near(random, centres[random() % std::size(centres)], spread);
            if (!stray)
                axis &= LOCATION_MASK;
        }
        // A twin place, or one at the edge of sight or of crowding from another.
        const std::array<std::array<int32_t, 2>, 7> apart = {
            {{0, 0}, {2000, 0}, {-1200, 1600}, {2001, 0}, {1600, -1201}, {1, 1}, {2, 0}}};
        if (random() % 3 == 0) {
            const location_pair &other = beings[random() % count].delta.location;
            const std::array<int32_t, 2> &d = apart[random() % apart.size()];
            for (size_t axis = 0; axis < 2; axis++)
                b.delta.location[axis] = static_cast<uint16_t>((other[axis] + d[axis]) & LOCATION_MASK);
        }
        b.constant.date_of_birth = random() % 3 == 0 ? TODAY - random() % (NEWBORN_DAYS + 2) : random();
        // Few names, so some are shared and the first of the same is the one found.
        b.constant.first_name = static_cast<uint16_t>(random() % 4);
        b.constant.family_name = {static_cast<uint8_t>(random() % 3), static_cast<uint8_t>(random() % 2)};
    }
    for (being &b : beings) {
        for (int32_t s = SOCIAL_SELF; s <= SOCIAL_MET_LAST; s++) {
            social_entry &entry = b.events.social[static_cast<size_t>(s)];
            if (random() % 3 != 0) {
                const being &known = beings[random() % count];
                entry.first_name[1] = being_first_name_code(&known);
                entry.family_name[1] = being_family_name_code(&known);
            }
        }
    }
    return sweep{std::move(beings), static_cast<uint32_t>(random() % (count + 1))};
}

void expect_same_records(const std::vector<being> &one, const std::vector<being> &range, uint32_t k)
{
    ASSERT_EQ(one.size(), range.size());
    for (size_t i = 0; i < one.size(); i++)
        EXPECT_EQ(std::memcmp(&one[i], &range[i], sizeof(being)), 0) << "sweep " << k << " being " << i;
}

class Passes : public ::testing::Test {
  protected:
    land_record *land = support::new_land();
    error_log log{};
    population pop{{}, nullptr, land, nullptr, &log};
    void SetUp() override
    {
        land_clear(land, 1, TODAY);
        land_set_time(land, 720);
    }
};

TEST_F(Passes, SightListsOverARangeAreThoseOfEachBeing)
{
    for (uint32_t k = 0; k < SWEEPS; k++) {
        sweep s = random_population(k);
        const std::span<const being> living(s.beings);
        const auto count = static_cast<uint32_t>(living.size());
        std::vector<uint16_t> one(size_t{count} * count);
        std::vector<uint16_t> range(size_t{count} * count);
        std::vector<uint16_t> range_sizes(count);
        being_sight_reach_lists(living, 0, s.split, TODAY, range.data(), count, range_sizes.data());
        being_sight_reach_lists(living, s.split, count, TODAY, range.data(), count, range_sizes.data());
        uint32_t listed = 0;
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t size = being_sight_reach_list(living, i, TODAY, one.data() + size_t{i} * count);
            ASSERT_EQ(range_sizes[i], size) << "sweep " << k << " being " << i;
            if (size == SIGHT_REACH_EVERY)
                continue;
            listed += size;
            for (uint32_t n = 0; n < size; n++)
                EXPECT_EQ(range[size_t{i} * count + n], one[size_t{i} * count + n]) << "sweep " << k;
        }
        if (count > 20) {
            EXPECT_GT(listed, 0u) << "sweep " << k << " placed nobody within sight";
        }
    }
}

TEST_F(Passes, DrivesOverARangeAreThoseOfEachBeing)
{
    uint32_t crowded = 0;
    for (uint32_t k = 0; k < SWEEPS; k++) {
        sweep s = random_population(k);
        std::vector<being> range = s.beings;
        const std::span<const being> living(s.beings);
        for (being &b : s.beings) {
            crowded += drives_crowding_count(&b, living) > 1 ? 1 : 0;
            drives_update(pop, &b, living);
        }
        const population over_range{range, nullptr, land, nullptr, &log};
        drives_beings(over_range, 0, s.split);
        drives_beings(over_range, s.split, static_cast<uint32_t>(range.size()));
        expect_same_records(s.beings, range, k);
    }
    EXPECT_GT(crowded, 0u);
}

TEST_F(Passes, SocialCoordinatesOverARangeAreThoseOfEachBeing)
{
    for (uint32_t k = 0; k < SWEEPS; k++) {
        sweep s = random_population(k);
        std::vector<being> range = s.beings;
        const population everyone{std::span<being>(s.beings), nullptr, land, nullptr, &log};
        for (being &b : s.beings)
            social_coordinates(everyone, &b, nullptr);
        social_coordinates_beings(range, 0, s.split);
        social_coordinates_beings(range, s.split, static_cast<uint32_t>(range.size()));
        expect_same_records(s.beings, range, k);
    }
}

TEST_F(Passes, ImmunityOverARangeIsThatOfEachBeing)
{
    for (uint32_t k = 0; k < SWEEPS; k += 3) {
        sweep s = random_population(k);
        std::vector<being> range = s.beings;
        for (being &b : s.beings)
            immune_pass(pop, &b, nullptr);
        immune_beings(range, 0, s.split);
        immune_beings(range, s.split, static_cast<uint32_t>(range.size()));
        expect_same_records(s.beings, range, k);
    }
}

} // namespace

} // namespace passes_test
