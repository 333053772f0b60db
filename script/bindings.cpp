#include "script/bindings.h"

#include <cstdint>

#include "entity/being.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/operator.h"
#include "land/time.h"
#include "land/weather.h"
#include "toolkit/math.h"

namespace {

constexpr int32_t HUNGRY_VALUE = 1280;
constexpr int32_t MAP_LOCATION_MAX = 32767;
constexpr int32_t BRAIN_SIDE = 32;
constexpr int32_t SPEED_MAX = BEING_SPEED_MAX;
constexpr uint16_t GOAL_TIMEOUT = 1440;
constexpr uint16_t OVERRIDE_GOAL = 1;

// The store begins at SCRIPT_SLOT_FIRST, not at name 0, and nothing is checked here, so callers
// must pass the name of a slot.
int32_t &slot(script_run_state *state, int32_t index)
{
    return state->variables[static_cast<size_t>(index - SCRIPT_SLOT_FIRST)];
}

int32_t number_beings(const script_run_state *state)
{
    return static_cast<int32_t>(state->beings.size());
}

// Slot of local among the live beings, or -1.
int32_t slot_of(const script_run_state *state, const being *local)
{
    // Compares addresses, not contents, so local must be an element of state->beings; a copy gives
    // -1, which selected_being later refuses as select_being.
    for (size_t i = 0; i < state->beings.size(); i++) {
        if (&state->beings[i] == local) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The selected being, or null after error 8.
being *selected_being(script_run_state *state)
{
    // A script can assign any number to this slot, so the range is checked at each use and not at
    // the assignment.
    const int32_t index = slot(state, SCRIPT_SELECT_BEING);
    if (index < 0 || index >= number_beings(state)) {
        script_error(state, SCRIPT_ERROR_SELECTED_RANGE);
        return nullptr;
    }
    return &state->beings[static_cast<size_t>(index)];
}

bool test_location_valid(script_run_state *state)
{
    const int32_t x = slot(state, SCRIPT_TEST_X);
    const int32_t y = slot(state, SCRIPT_TEST_Y);
    return x >= 0 && x <= MAP_LOCATION_MAX && y >= 0 && y <= MAP_LOCATION_MAX;
}

// Brain cell of brain_x, brain_y, brain_z, or -1 after error 9.
int32_t brain_cell(script_run_state *state)
{
    const int32_t x = slot(state, SCRIPT_BRAIN_X);
    const int32_t y = slot(state, SCRIPT_BRAIN_Y);
    const int32_t z = slot(state, SCRIPT_BRAIN_Z);
    if (x < 0 || x >= BRAIN_SIDE || y < 0 || y >= BRAIN_SIDE || z < 0 || z >= BRAIN_SIDE) {
        return script_error(state, SCRIPT_ERROR_COORDINATES_RANGE);
    }
    // x varies fastest, then y, then z: 1, 2, 3 gives 1 + 32 * 2 + 1024 * 3 = 3137.
    return x + BRAIN_SIDE * y + BRAIN_SIDE * BRAIN_SIDE * z;
}

// Remainder with the sign of the value, kept as a byte.
uint8_t signed_remainder_byte(int32_t value, int32_t divisor)
{
    return static_cast<uint8_t>(value % divisor);
}

int32_t output_value(script_run_state *state, int32_t index, int32_t *value)
{
    being *local = state->local;
    switch (index) {
    case SCRIPT_VECTOR_X:
    case SCRIPT_VECTOR_Y: {
        vector2 direction{};
        vector_direction(&direction, slot(state, SCRIPT_VECTOR_ANGLE), 32);
        *value = index == SCRIPT_VECTOR_X ? direction.x : direction.y;
        return 0;
    }
    case SCRIPT_RANDOM: *value = random_next(local->delta.random_seed); return 0;
    case SCRIPT_WATER_LEVEL: *value = land_tide_level(state->land); return 0;
    case SCRIPT_HUNGRY: *value = HUNGRY_VALUE; return 0;
    case SCRIPT_ENERGY: *value = local->delta.stored_energy; return 0;
    case SCRIPT_LOCATION_Z:
        *value = land_height(state->land, local->delta.location[0] >> 6, local->delta.location[1] >> 6);
        return 0;
    case SCRIPT_TIME: *value = land_time(state->land); return 0;
    case SCRIPT_DATE: *value = static_cast<int32_t>(land_date(state->land)); return 0;
    case SCRIPT_CURRENT_BEING: *value = slot_of(state, local); return 0;
    case SCRIPT_NUMBER_BEINGS: *value = number_beings(state); return 0;
    case SCRIPT_IS_ERROR: *value = -1; return 0;
    default: break;
    }

    if (index == SCRIPT_BIOLOGY_OUTPUT || index == SCRIPT_TEST_Z || index == SCRIPT_IS_VISIBLE ||
        index == SCRIPT_WEATHER) {
        if (!test_location_valid(state)) {
            return script_error(state, SCRIPT_ERROR_COORDINATES_RANGE);
        }
        const int32_t x = slot(state, SCRIPT_TEST_X);
        const int32_t y = slot(state, SCRIPT_TEST_Y);
        switch (index) {
        case SCRIPT_BIOLOGY_OUTPUT: {
            const int32_t op = slot(state, SCRIPT_BIOLOGY_OPERATOR);
            if (op < 0 || op >= BIOLOGY_COUNT) {
                return script_error(state, SCRIPT_ERROR_VALUE_RANGE);
            }
            *value = land_operator_at(state->land, x, y, land_operator_recipe(op));
            return 0;
        }
        case SCRIPT_TEST_Z: *value = land_height(state->land, x >> 6, y >> 6); return 0;
        case SCRIPT_IS_VISIBLE: {
            const vector2 target{x, y};
            *value = being_line_of_sight(state->land, local, &target) ? 1 : 0;
            return 0;
        }
        default: *value = weather_class(state->land, x, y); return 0;
        }
    }

    // location_x, location_y, state, id_number, date_of_birth of the selected being.
    being *selected = selected_being(state);
    if (selected == nullptr) {
        return -1;
    }
    const vector2 where{selected->delta.location[0], selected->delta.location[1]};
    if (!being_line_of_sight(state->land, local, &where)) {
        *value = -1;
        return 0;
    }
    switch (index) {
    case SCRIPT_LOCATION_X: *value = selected->delta.location[0]; break;
    case SCRIPT_LOCATION_Y: *value = selected->delta.location[1]; break;
    case SCRIPT_STATE: *value = selected->delta.macro_state; break;
    case SCRIPT_ID_NUMBER: *value = static_cast<int32_t>(selected->constant.genetics[0]); break;
    default: *value = static_cast<int32_t>(selected->constant.date_of_birth); break;
    }
    return 0;
}

// Applies an assignment to the selected being while the run goes on. Values are cut to the field's
// width: 300 assigned to honor is stored as 300 - 256 = 44, while the slot keeps 300. Names
// without a case, such as facing, speed and energy_delta, change no being until script_after_run.
void immediate_effect(being *selected, int32_t index, int32_t value)
{
    const auto byte = static_cast<uint8_t>(value);
    const auto word = static_cast<uint16_t>(value);
    switch (index) {
    case SCRIPT_HONOR: selected->delta.honor = byte; break;
    case SCRIPT_PARASITES: selected->delta.parasites = byte; break;
    case SCRIPT_HEIGHT: selected->delta.height = word; break;
    case SCRIPT_GOAL_TYPE: selected->delta.goal[0] = signed_remainder_byte(value, 3); break;
    case SCRIPT_GOAL_X: selected->delta.goal[1] = word; break;
    case SCRIPT_GOAL_Y: selected->delta.goal[2] = word; break;
    case SCRIPT_POSTURE: selected->delta.posture = byte; break;
    case SCRIPT_ATTENTION_ACTOR_INDEX:
        selected->braindata.attention[ATTENTION_ACTOR] = signed_remainder_byte(value, SOCIAL_SIZE);
        break;
    case SCRIPT_ATTENTION_EPISODE_INDEX:
        selected->braindata.attention[ATTENTION_EPISODE] = signed_remainder_byte(value, EPISODIC_SIZE);
        break;
    case SCRIPT_ATTENTION_BODY_INDEX:
        selected->braindata.attention[ATTENTION_BODY] = signed_remainder_byte(value, INVENTORY_SIZE);
        break;
    default:
        // Both groups are consecutive names mapped to array elements by subtracting the first, so
        // the order of the names must match the order of the arrays.
        if (index >= SCRIPT_DRIVE_HUNGER && index <= SCRIPT_DRIVE_SEX) {
            selected->changes.drives[static_cast<size_t>(index - SCRIPT_DRIVE_HUNGER)] = byte;
        } else if (index >= SCRIPT_PREFERENCE_MATE_HEIGHT_MALE && index <= SCRIPT_PREFERENCE_CHAT) {
            selected->changes.learned_preference[static_cast<size_t>(index - SCRIPT_PREFERENCE_MATE_HEIGHT_MALE)] =
                byte;
        }
        break;
    }
}

} // namespace

int32_t script_get_value(script_run_state *state, uint8_t type, uint8_t index, int32_t *value)
{
    if (state == nullptr || value == nullptr) {
        return -1;
    }
    if (type == SCRIPT_TOKEN_NUMBER) {
        if (state->script == nullptr) {
            return -1;
        }
        *value = state->script->numbers[index];
        return 0;
    }
    if (type != SCRIPT_TOKEN_NAME || index < SCRIPT_KEYWORD_COUNT) {
        return -1;
    }
    // An operator name is worth its distance from the first one, which gives 0, so reordering
    // these names changes the numbers scripts get.
    if (index >= SCRIPT_BIOLOGY_AREA && index <= SCRIPT_BIOLOGY_EAGLE) {
        *value = index - SCRIPT_BIOLOGY_AREA;
        return 0;
    }
    if (index <= SCRIPT_LAST_OUTPUT) {
        return output_value(state, index, value);
    }
    // Nothing is stored for brain_value: each read takes the cell the three coordinate slots point
    // at now.
    if (index == SCRIPT_BRAIN_VALUE) {
        const int32_t cell = brain_cell(state);
        if (cell < 0) {
            return -1;
        }
        *value = being_brain(state->local)[cell];
        return 0;
    }
    *value = slot(state, index);
    return 0;
}

// All checks come before the effect and the slot write, so a refused assignment changes neither. A
// bad select_being is noticed late: with 10 beings, select_being = 10 is accepted, and the next
// assignment, whatever its name, fails with error 8.
int32_t script_set_variable(script_run_state *state, int32_t index, int32_t value)
{
    if (state == nullptr) {
        return -1;
    }
    being *selected = selected_being(state);
    if (selected == nullptr) {
        return -1;
    }
    if (index == SCRIPT_BRAIN_VALUE) {
        if (value < 0 || value > 255) {
            return script_error(state, SCRIPT_ERROR_VALUE_RANGE);
        }
        const int32_t cell = brain_cell(state);
        if (cell < 0) {
            return -1;
        }
        // The cell belongs to the running being, whichever being is selected.
        being_brain(state->local)[cell] = static_cast<uint8_t>(value);
        return 0;
    }
    if (index < SCRIPT_FIRST_INPUT || index >= SCRIPT_NAME_COUNT) {
        return -1;
    }
    immediate_effect(selected, index, value);
    slot(state, index) = value;
    return 0;
}

// Expects the variables to be zeroed already: slots not loaded here, such as posture and the
// attention indexes, keep that 0 whatever the being holds.
void script_before_run(script_run_state *state, being *local)
{
    slot(state, SCRIPT_FACING) = local->delta.direction_facing;
    slot(state, SCRIPT_SPEED) = local->delta.velocity[0];
    // A change, not a total: script_after_run adds it to the stored energy.
    slot(state, SCRIPT_ENERGY_DELTA) = 0;
    slot(state, SCRIPT_HONOR) = local->delta.honor;
    slot(state, SCRIPT_PARASITES) = local->delta.parasites;
    slot(state, SCRIPT_HEIGHT) = local->delta.height;
    slot(state, SCRIPT_FAMILY_NAME_ONE) = local->constant.family_name[0];
    slot(state, SCRIPT_FAMILY_NAME_TWO) = local->constant.family_name[1];
    slot(state, SCRIPT_GOAL_TYPE) = local->delta.goal[0];
    slot(state, SCRIPT_GOAL_X) = local->delta.goal[1];
    slot(state, SCRIPT_GOAL_Y) = local->delta.goal[2];
    for (int32_t i = 0; i < static_cast<int32_t>(DRIVES); i++) {
        slot(state, SCRIPT_DRIVE_HUNGER + i) = local->changes.drives[static_cast<size_t>(i)];
    }
    slot(state, SCRIPT_SELECT_BEING) = slot_of(state, local);
}

void script_after_run(script_run_state *state, being *local)
{
    const int32_t facing = slot(state, SCRIPT_FACING);
    // Unsigned so the most negative facing needs no negation.
    local->delta.direction_facing = facing >= 0
                                        ? static_cast<uint8_t>(facing % 256)
                                        : static_cast<uint8_t>(255u - ((0u - static_cast<uint32_t>(facing)) % 256u));

    const int32_t speed = slot(state, SCRIPT_SPEED);
    local->delta.velocity[0] = static_cast<uint8_t>(speed < 0 ? 0 : (speed > SPEED_MAX ? SPEED_MAX : speed));

    // A gift past the field's top keeps the being full: wrapping round would leave it all but dead.
    const int64_t energy = static_cast<int64_t>(local->delta.stored_energy) + slot(state, SCRIPT_ENERGY_DELTA);
    local->delta.stored_energy =
        energy < 0 ? 0 : (energy > UINT16_MAX ? static_cast<uint16_t>(UINT16_MAX) : static_cast<uint16_t>(energy));

    local->delta.height = static_cast<uint16_t>(slot(state, SCRIPT_HEIGHT));

    const int32_t goal_type = slot(state, SCRIPT_GOAL_TYPE);
    if (goal_type != 0) {
        local->braindata.script_overrides |= OVERRIDE_GOAL;
        local->delta.goal[1] = static_cast<uint16_t>(slot(state, SCRIPT_GOAL_X));
        local->delta.goal[2] = static_cast<uint16_t>(slot(state, SCRIPT_GOAL_Y));
        local->delta.goal[0] = static_cast<uint16_t>(goal_type);
        local->delta.goal[3] = GOAL_TIMEOUT;
    }

    for (int32_t i = 0; i < static_cast<int32_t>(DRIVES); i++) {
        const int32_t drive = slot(state, SCRIPT_DRIVE_HUNGER + i);
        if (drive >= 0) {
            local->changes.drives[static_cast<size_t>(i)] = static_cast<uint8_t>(drive);
        }
    }

    local->constant.family_name[0] = static_cast<uint8_t>(slot(state, SCRIPT_FAMILY_NAME_ONE));
    local->constant.family_name[1] = static_cast<uint8_t>(slot(state, SCRIPT_FAMILY_NAME_TWO));
    local->delta.honor = static_cast<uint8_t>(slot(state, SCRIPT_HONOR));
    local->delta.parasites = static_cast<uint8_t>(slot(state, SCRIPT_PARASITES));
}

// Must come before a run: the interpreter sorts names into keywords, outputs and assignable names
// by keyword_count and last_output, and without set_variable assignments and function declarations
// fail.
void script_bindings_attach(compiled_script *script)
{
    if (script == nullptr) {
        return;
    }
    script->last_output = SCRIPT_LAST_OUTPUT;
    script->keyword_count = SCRIPT_KEYWORD_COUNT;
    script->set_variable = script_set_variable;
    script->get_value = script_get_value;
    script->before_run = script_before_run;
    script->after_run = script_after_run;
}
