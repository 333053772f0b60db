#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/land.h"
#include "entity/universal.h"
#include "land/operator.h"
#include "land/weather.h"
#include "run_fixture.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace bindings_test {

namespace {

using ScriptBindings = ScriptWorld;

// Values outside 0 to 39 are cut to the nearer end and are no error: 100 gives 39 and 0 - 5 gives
// 0.
TEST_F(ScriptBindings, SpeedIsCutToTheRange)
{
    const std::vector<std::pair<const char *, int>> cases = {{"20", 20}, {"100", 39}, {"0 - 5", 0}, {"39", 39}};
    for (const auto &[value, speed] : cases) {
        ASSERT_EQ(run(std::string("function(being){ speed = ") + value + "; }"), 0) << value;
        EXPECT_EQ(ape(0).delta.velocity[0], speed) << value;
    }
}

TEST_F(ScriptBindings, GoalTypeActsAtOnceAndAtTheEnd)
{
    // The selected being gets the reduced type at once; the running being the
    // full value when its run ends.
    ASSERT_EQ(run("function(being){ select_being = 1; goal_type = 7; goal_x = 70000; goal_y = 9; "
                  "v = 0; while (v < 1) { v = 1; } }"),
              0)
        << first_report();
    // The type 7 arrives here as 1, while x keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(ape(1).delta.goal[0], 1);
    EXPECT_EQ(ape(1).delta.goal[1], 70000 & 0xFFFF);
    EXPECT_EQ(ape(1).delta.goal[2], 9);
    // The running being gets the type unreduced, along with 1440 in the last slot, which the
    // script never set.
    EXPECT_EQ(ape(0).delta.goal, (std::array<uint16_t, 4>{7, 70000 & 0xFFFF, 9, 1440}));
    EXPECT_EQ(ape(0).braindata.script_overrides, 1);

    // A negative value keeps its sign in the remainder, stored as a byte.
    ASSERT_EQ(run("function(being){ goal_type = 0 - 4; v = goal_type; }"), 0);
    EXPECT_EQ(value_of("v"), -4);
    // The script still reads -4, but the unsigned 16-bit slot holds 65532.
    EXPECT_EQ(ape(0).delta.goal[0], static_cast<uint16_t>(-4 & 0xFFFF));
}

// Values too large for a field are not refused but lose their high bits: honor 300 is stored as 44
// and height 70001 as 4465. The attention indices are reduced to a remainder instead.
TEST_F(ScriptBindings, ImmediateEffectsOnTheSelectedBeing)
{
    ASSERT_EQ(run("function(being){ select_being = 2; honor = 300; parasites = 7; height = 70001; posture = 9;"
                  " drive_social = 200; preference_mate_height_male = 1; preference_chat = 250;"
                  " attention_actor_index = 13; attention_episode_index = 0 - 13; attention_body_index = 9; }"),
              0)
        << first_report();
    const being &b = ape(2);
    EXPECT_EQ(b.delta.honor, 300 & 255);
    EXPECT_EQ(b.delta.parasites, 7);
    EXPECT_EQ(b.delta.height, 70001 & 0xFFFF);
    EXPECT_EQ(b.delta.posture, 9);
    EXPECT_EQ(b.changes.drives[1], 200);
    EXPECT_EQ(b.changes.learned_preference[0], 1);
    EXPECT_EQ(b.changes.learned_preference[12], 250);
    EXPECT_EQ(b.braindata.attention[1], 1);
    // The remainder keeps its sign, so 0 - 13 ends as -1 and is stored as 255, while 13 ends as 1.
    EXPECT_EQ(b.braindata.attention[2], static_cast<uint8_t>(-1));
    EXPECT_EQ(b.braindata.attention[3], 1);
    // The slots are the run's, so the running being takes them over at the end.
    EXPECT_EQ(ape(0).delta.honor, 300 & 255);
    EXPECT_EQ(ape(0).changes.drives[1], 200);
    // Posture is not among the values handed over at the end, so the running being keeps its own.
    EXPECT_EQ(ape(0).delta.posture, 0);
}

TEST_F(ScriptBindings, AfterRunWritesBack)
{
    // The negative drive is set while another being is selected, so only the
    // after-run hook could reach the running being's drive, and it leaves it.
    ASSERT_EQ(run("function(being){ facing = 0 - 1; energy_delta = 0 - 40; height = 5; honor = 250;"
                  " parasites = 260; select_being = 1; drive_hunger = 0 - 1; select_being = 0;"
                  " drive_fatigue = 300; family_name_one = 257; family_name_two = 3; }"),
              0);
    EXPECT_EQ(ape(1).changes.drives[0], 255);
    const being &b = ape(0);
    EXPECT_EQ(b.delta.direction_facing, 254);
    EXPECT_EQ(b.delta.stored_energy, BEING_START_ENERGY - 40);
    EXPECT_EQ(b.delta.height, 5);
    EXPECT_EQ(b.delta.honor, 250);
    EXPECT_EQ(b.delta.parasites, 4);
    EXPECT_EQ(b.changes.drives, (std::array<uint8_t, 4>{10, 20, 300 & 255, 40}));
    EXPECT_EQ(b.constant.family_name, (std::array<uint8_t, 2>{1, 3}));

    struct facing_case {
        const char *value;
        int facing;
    };
    for (const facing_case &c :
         {facing_case{"300", 44}, facing_case{"0 - 256", 255}, facing_case{"0 - 257", 254}, facing_case{"255", 255}}) {
        ASSERT_EQ(run(std::string("function(being){ facing = ") + c.value + "; }"), 0);
        EXPECT_EQ(ape(0).delta.direction_facing, c.facing) << c.value;
    }

    // Energy never goes below 0, nor past the top of its field: a gift there keeps it full.
    ASSERT_EQ(run("function(being){ energy_delta = 0 - 5000; }"), 0);
    EXPECT_EQ(ape(0).delta.stored_energy, 0);
    ape(0).delta.stored_energy = 65530;
    ASSERT_EQ(run("function(being){ energy_delta = 5; }"), 0);
    EXPECT_EQ(ape(0).delta.stored_energy, 65535);
    ASSERT_EQ(run("function(being){ energy_delta = 10; }"), 0);
    EXPECT_EQ(ape(0).delta.stored_energy, 65535);
    ape(0).delta.stored_energy = 100;
    ASSERT_EQ(run("function(being){ energy_delta = 2147483647; }"), 0);
    EXPECT_EQ(ape(0).delta.stored_energy, 65535);
}

TEST_F(ScriptBindings, SelectedBeingReadsNeedSight)
{
    // Being 1 stands in front of being 0, being 2 behind it.
    const vector2 front{10500, 10000};
    const vector2 behind{9000, 10000};
    ASSERT_TRUE(being_line_of_sight(land, &ape(0), &front));
    ASSERT_FALSE(being_line_of_sight(land, &ape(0), &behind));

    EXPECT_EQ(read("select_being = 1; v = location_x;"), 10500);
    EXPECT_EQ(read("select_being = 1; v = location_y;"), 10000);
    EXPECT_EQ(read("select_being = 1; v = id_number;"), 0x103);
    EXPECT_EQ(read("select_being = 1; v = date_of_birth;"), 6);
    ape(1).delta.macro_state = BEING_STATE_AWAKE | BEING_STATE_MOVING;
    EXPECT_EQ(read("select_being = 1; v = state;"), 17);
    EXPECT_EQ(read("select_being = 2; v = location_x;"), -1);
    EXPECT_EQ(read("select_being = 2; v = date_of_birth;"), -1);
    EXPECT_EQ(read("v = location_x;"), 10000); // itself

    for (const char *body : {"select_being = number_beings; v = location_x;", "select_being = 0 - 1; v = state;"}) {
        reports_reset();
        EXPECT_EQ(run(std::string("function(being){ ") + body + " }"), -1) << body;
        EXPECT_EQ(first_report(), "Selected entity out of range") << body;
    }
    // While the selection is out of range nothing at all can be set, function
    // definitions included.
    reports_reset();
    EXPECT_EQ(run("function(being){ select_being = 0 - 1; speed = 3; }"), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"Selected entity out of range", "Assign value failed"}));
    reports_reset();
    EXPECT_EQ(run("function(being){ select_being = 3; }  function(late){ }"), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"Selected entity out of range", "Function setting failed"}));
}

TEST_F(ScriptBindings, WorldOutputs)
{
    EXPECT_EQ(read("v = biology_water;"), 2);
    EXPECT_EQ(read("v = biology_area;"), 0);
    EXPECT_EQ(read("v = biology_eagle;"), 16);
    EXPECT_EQ(read("v = hungry;"), 1280);
    EXPECT_EQ(read("v = is_error;"), -1);
    EXPECT_EQ(read("v = energy;"), BEING_START_ENERGY);
    EXPECT_EQ(read("v = number_beings;"), 3);
    EXPECT_EQ(read("v = time;"), 720);
    EXPECT_EQ(read("v = date;"), 30);
    EXPECT_EQ(read("v = water_level;"), land_tide_level(land));
    EXPECT_EQ(read("v = location_z;"), land_height(land, 10000 >> 6, 10000 >> 6));
    EXPECT_EQ(read("v = vector_x;"), 840);
    EXPECT_EQ(read("v = vector_y;"), 0);
    EXPECT_EQ(read("vector_angle = 64; v = vector_y;"), 840);
    EXPECT_EQ(read("v = social_graph_attraction + memory_event;"), 0);
    EXPECT_EQ(run("function(being){ v = current_being; }", 2), 0);
    EXPECT_EQ(value_of("v"), 2);

    land->heights[static_cast<size_t>((3000 >> 6) * LAND_MAP + (2000 >> 6))] = 201;
    EXPECT_EQ(read("test_x = 2000; test_y = 3000; v = test_z;"), 201);
    EXPECT_EQ(read("test_x = 10400; test_y = 10000; v = is_visible;"), 1);
    EXPECT_EQ(read("test_x = 9000; test_y = 10000; v = is_visible;"), 0);
    EXPECT_EQ(read("test_x = 2000; test_y = 3000; v = weather;"), weather_class(land, 2000, 3000));
    EXPECT_EQ(read("test_x = 2000; test_y = 3000; biology_operator = biology_grass; v = biology_output;"),
              land_operator_at(land, 2000, 3000, land_operator_recipe(BIOLOGY_GRASS)));
}

TEST_F(ScriptBindings, RangeChecksOfReads)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"biology_operator = 17; v = biology_output;", "Value out of range"},
        {"biology_operator = 0 - 1; v = biology_output;", "Value out of range"},
        {"test_x = 32768; v = biology_output;", "Coordinates out of range"},
        {"test_y = 0 - 1; v = test_z;", "Coordinates out of range"},
        {"test_x = 32768; v = is_visible;", "Coordinates out of range"},
        {"test_y = 40000; v = weather;", "Coordinates out of range"},
        {"brain_z = 32; v = brain_value;", "Coordinates out of range"},
    };
    for (const auto &[body, message] : cases) {
        reports_reset();
        EXPECT_EQ(run(std::string("function(being){ ") + body + " }"), -1) << body;
        EXPECT_EQ(first_report(), message) << body;
    }
    EXPECT_EQ(read("test_x = 32767; test_y = 32767; v = test_z;"), land_height(land, 511, 511));
}

TEST_F(ScriptBindings, RandomDrawsOnTheRunningBeing)
{
    // A copy taken before the run. Drawing twice from it foretells both numbers and the seed the
    // being must end with, so a third draw anywhere in the run would show.
    random_seed expected = ape(1).delta.random_seed;
    const int32_t first = random_next(expected);
    const int32_t second = random_next(expected);
    ASSERT_EQ(run("function(being){ a = random; b = random; }", 1), 0);
    EXPECT_EQ(value_of("a"), first);
    EXPECT_EQ(value_of("b"), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(ape(1).delta.random_seed, expected);
}

TEST_F(ScriptBindings, BrainValue)
{
    ASSERT_EQ(run("function(being){ brain_x = 3; brain_y = 2; brain_z = 1; brain_value = 200; v = brain_value; }", 1),
              0)
        << first_report();
    // The brain is stored with x running fastest, 32 to a row and 1024 to a layer, so (3, 2, 1) is
    // byte 1091.
    EXPECT_EQ(ape(1).braindata.brain[3 + 32 * 2 + 1024 * 1], 200);
    EXPECT_EQ(value_of("v"), 200);
    EXPECT_EQ(read("brain_x = 31; brain_y = 31; brain_z = 31; brain_value = 255; v = brain_value;"), 255);
    // The last cell: 31 + 32 * 31 + 1024 * 31 = 32767.
    EXPECT_EQ(ape(0).braindata.brain[BRAIN_LAYER - 1], 255);

    // Writing is checked on the value as well as the place. The rows with a bad coordinate use
    // values that fit a byte, so the message can come from the coordinate alone.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"brain_value = 256;", "Value out of range"},
        {"brain_value = 0 - 1;", "Value out of range"},
        {"brain_x = 32; brain_value = 255;", "Coordinates out of range"},
        {"brain_y = 0 - 1; brain_value = 1;", "Coordinates out of range"},
    };
    for (const auto &[body, message] : cases) {
        reports_reset();
        EXPECT_EQ(run(std::string("function(being){ ") + body + " }"), -1) << body;
        EXPECT_EQ(first_report(), message) << body;
    }
}

TEST_F(ScriptBindings, SetVariableBelowInputsFailsSilently)
{
    // An empty script run first, so that the direct calls below work on a state a run has set up.
    ASSERT_EQ(run("function(being){ }"), 0);
    reports_reset();
    // These identifiers cannot be assigned to. Called directly, the function just returns -1 and
    // adds no report, so a caller has to check the result.
    EXPECT_EQ(script_set_variable(&state, SCRIPT_WEATHER, 1), -1);
    EXPECT_EQ(script_set_variable(&state, SCRIPT_WHILE, 1), -1);
    EXPECT_TRUE(reports().empty());
    int32_t value = 0;
    EXPECT_EQ(script_get_value(&state, SCRIPT_TOKEN_NAME, SCRIPT_RUN, &value), -1);
    // A bracket is no value, and asking for one fails just as quietly.
    EXPECT_EQ(script_get_value(&state, '(', 0, &value), -1);
    EXPECT_TRUE(reports().empty());
}

} // namespace

} // namespace bindings_test
