// A container of beings for the entity tests, with the operations a being's
// life asks of one (entity/population.h): births go after the live beings
// while room lasts, lookups by name codes search the live ones.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "entity/being.h"
#include "entity/population.h"
#include "toolkit/error.h"

struct test_population {
    std::array<being, BEING_MAX> beings;
    uint32_t being_count;
    uint32_t room; // births stop once this many beings live; 0 means BEING_MAX - 1
    void (*birth_report)(being *child, being *mother);
    population_ops ops;
    const land_record *land; // the island the beings live on
    const population_events *events; // null: no event lines
    error_log errors;

    std::span<being> living() { return std::span<being>(beings.data(), being_count); }
    population view()
    {
        ops = {this, birth_slot, birth_add, find_by_codes};
        return population{living(), &ops, land, events, &errors};
    }

    static being *birth_slot(void *owner)
    {
        auto *self = static_cast<test_population *>(owner);
        const uint32_t room = self->room != 0 ? self->room : BEING_MAX - 1;
        return self->being_count < room ? &self->beings[self->being_count] : nullptr;
    }
    static void birth_add(void *owner, being *child, being *mother)
    {
        auto *self = static_cast<test_population *>(owner);
        if (self->birth_report != nullptr)
            self->birth_report(child, mother);
        self->being_count++;
    }
    static being *find_by_codes(void *owner, uint16_t first_code, uint16_t family_code)
    {
        auto *self = static_cast<test_population *>(owner);
        for (being &candidate : self->living()) {
            if (being_name_matches(&candidate, first_code, family_code))
                return &candidate;
        }
        return nullptr;
    }
};
