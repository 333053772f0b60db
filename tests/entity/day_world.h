// A small world for the being-day tests: one heap container of beings, an island whose
// every tile has the same height, the clock at a chosen minute, and beings
// made by hand with all genes 0 or all genes 15.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "support/land.h"
#include "test_population.h"

constexpr uint8_t DRY_HEIGHT = 200; // above any tide
constexpr uint8_t WET_HEIGHT = 100; // below any tide

// Every base 0 gives every gene 0; every base 3 gives every gene 15.
enum class genes { zero, fifteen };

class DayWorld : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { world_ = new test_population(); }
    static void TearDownTestSuite()
    {
        delete world_;
        world_ = nullptr;
    }

    void SetUp() override
    {
        std::memset(static_cast<void *>(world_), 0, sizeof(test_population));
        land_ = support::new_land();
        world_->land = land_;
        flood(DRY_HEIGHT);
        set_clock(40, 720);
    }

    test_population *world() { return world_; }
    // What a pass sees of the world now, births included.
    population pop() { return world_->view(); }
    std::span<being> living() { return world_->living(); }

    land_record *land() { return land_; }
    void flood(uint8_t height) { land_->heights.fill(height); }
    void set_tile(int32_t x, int32_t y, uint8_t height)
    {
        land_->heights[static_cast<size_t>((y & 511) * 512 + (x & 511))] = height;
    }
    void set_clock(uint32_t date, uint16_t time)
    {
        land_set_date(land_, date);
        land_set_time(land_, time);
        land_tide(land_);
    }

    // A new live being in the next slot, awake, with 5000 energy, born on day 0.
    being *add_being(uint32_t sex, int32_t x, int32_t y, genes kind = genes::zero)
    {
        const uint32_t slot = world_->being_count++;
        being *local = &world_->beings[slot];
        std::memset(static_cast<void *>(local), 0, sizeof(being));
        const uint32_t fill = kind == genes::zero ? 0u : 0xFFFFFFFFu;
        local->constant.genetics = {(fill & ~3u) | sex, fill, fill, fill};
        // A different low word 1 keeps genomes apart without touching any gene
        // (genes read words 0, 2 and 3 and base fields of word 1 above bit 13).
        local->constant.genetics[1] ^= slot << 2;
        local->constant.first_name = static_cast<uint16_t>(slot);
        local->constant.family_name = {static_cast<uint8_t>(slot + 1), static_cast<uint8_t>(slot + 101)};
        local->delta.location = {static_cast<uint16_t>(x), static_cast<uint16_t>(y)};
        local->delta.stored_energy = 5000;
        local->delta.random_seed = {static_cast<uint16_t>(slot * 7919 + 1), 0x1234};
        local->delta.awake = 2;
        local->delta.crowding = 1;
        local->changes.learned_preference.fill(PREFERENCE_NEUTRAL);
        for (auto &entry : local->events.social) {
            entry.friend_foe = FRIEND_FOE_NEUTRAL;
        }
        local->events.social[0].relationship = 1;
        local->events.social[0].first_name[0] = being_first_name_code(local);
        local->events.social[0].family_name[0] = being_family_name_code(local);
        for (auto &memory : local->events.episodic) {
            memory.affect = AFFECT_NEUTRAL;
        }
        immune_seed(local);
        return local;
    }

  private:
    static void immune_seed(being *local)
    {
        local->immune_system.random_seed = {static_cast<uint16_t>(local->delta.random_seed[0] ^ 0x5555), 0x2222};
    }
    static inline test_population *world_ = nullptr;
    land_record *land_ = nullptr;
};
