// A small world for running scripts: a flat island at noon and a few beings
// placed by hand, with the real bindings attached.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "script/bindings.h"
#include "script/interpret.h"
#include "script/parse.h"
#include "script_fixture.h"
#include "support/land.h"

// The beings a run sees; static because a record is well over 64 KB.
struct script_world {
    std::array<being, 4> beings;
    uint32_t count;
};

inline script_world &test_world()
{
    static script_world world;
    return world;
}

class ScriptWorld : public ::testing::Test {
  protected:
    compiled_script *script = nullptr;
    script_run_state state{};
    land_record *land = nullptr;

    void SetUp() override
    {
        reports_reset();
        land = support::new_land();
        land_clear(land, 1, 30);
        land_set_time(land, 720);
        land_tide(land);
        script_world &world = test_world();
        std::memset(static_cast<void *>(&world), 0, sizeof(world));
        world.count = 3;
        // Being 1 stands in front of being 0 (facing +x); being 2 behind it.
        place(0, 10000, 10000);
        place(1, 10500, 10000);
        place(2, 9000, 10000);
    }

    void TearDown() override
    {
        script_free(script);
        script = nullptr;
    }

    static being &ape(int index) { return test_world().beings[static_cast<size_t>(index)]; }

    static void place(int index, uint16_t x, uint16_t y)
    {
        being &b = ape(index);
        b.delta.location = {x, y};
        b.delta.direction_facing = 0;
        b.delta.stored_energy = BEING_START_ENERGY;
        b.delta.awake = 2;
        b.delta.velocity[0] = 7;
        b.delta.honor = 40;
        b.delta.parasites = 3;
        b.delta.height = 1200;
        b.delta.random_seed = {static_cast<uint16_t>(0x1234 + index), 0x5678};
        b.constant.family_name = {static_cast<uint8_t>(10 + index), static_cast<uint8_t>(20 + index)};
        b.constant.genetics = {0x00000003u + 0x100u * static_cast<uint32_t>(index), 0x1111u, 0x2222u, 0x3333u};
        b.constant.date_of_birth = 5 + static_cast<uint32_t>(index);
        b.changes.drives = {10, 20, 30, 40};
    }

    // Compiles text (failing the test when it does not parse) and runs it for
    // being who with a fresh state; the script stays for the test to look at.
    int32_t run(const std::string &text, int who = 0)
    {
        script_free(script);
        script = compile(text);
        EXPECT_NE(script, nullptr) << text;
        if (script == nullptr) {
            return -2;
        }
        script_bindings_attach(script);
        return run_again(who);
    }

    int32_t run_again(int who = 0)
    {
        state = script_run_state{};
        state.beings = std::span<being>(test_world().beings.data(), test_world().count);
        state.land = land;
        return script_run_being(script, &state, &ape(who));
    }

    // The slot of a variable after the run, by name.
    int32_t value_of(const char *name) const
    {
        const script_name_table &names = script_context().names;
        for (int i = SCRIPT_FIRST_INPUT + 1; i < SCRIPT_NAME_COUNT; i++) {
            if (std::strcmp(names[static_cast<size_t>(i)].data(), name) == 0) {
                return state.variables[static_cast<size_t>(i - SCRIPT_SLOT_FIRST)];
            }
        }
        ADD_FAILURE() << "no variable " << name;
        return 0;
    }

    // Runs main with body for being 0 and gives the value left in v.
    int32_t read(const std::string &body)
    {
        EXPECT_EQ(run("function(being){ " + body + " }"), 0) << body << " / " << first_report();
        return value_of("v");
    }
};
