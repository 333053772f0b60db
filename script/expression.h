// Inside the interpreter: the operators and the evaluation of one
// expression, inline because every statement of a run passes through them.
#pragma once

#include <cstdint>

#include "script/interpret.h"

// Shift of a by count: left for a positive count, arithmetic right for a
// negative one, the amount taken modulo 32 so no count is undefined.
inline int32_t expression_shift(int32_t a, int32_t count)
{
    if (count > 0) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) << (static_cast<uint32_t>(count) & 31u));
    }
    if (count < 0) {
        return a >> ((0u - static_cast<uint32_t>(count)) & 31u);
    }
    return a;
}

// Operator op 0-17 on a and b, wrapping: 0 and *result, or -1 for 18 and above.
inline int32_t expression_operate(int32_t op, int32_t a, int32_t b, int32_t *result)
{
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    const int32_t a_minus_b = static_cast<int32_t>(ua - ub);
    const int32_t b_minus_a = static_cast<int32_t>(ub - ua);
    int32_t value = 0;
    switch (op) {
    case SCRIPT_OP_MINUS: value = a_minus_b; break;
    case SCRIPT_OP_PLUS: value = static_cast<int32_t>(ua + ub); break;
    case SCRIPT_OP_MULTIPLY: value = static_cast<int32_t>(ua * ub); break;
    case SCRIPT_OP_AND: value = a & b; break;
    case SCRIPT_OP_XOR: value = a ^ b; break;
    case SCRIPT_OP_OR: value = a | b; break;
    case SCRIPT_OP_GREATER: value = b_minus_a < 0; break;
    case SCRIPT_OP_LESS: value = a_minus_b < 0; break;
    case SCRIPT_OP_EQUAL: value = a_minus_b == 0; break;
    case SCRIPT_OP_NOT_EQUAL: value = a_minus_b != 0; break;
    case SCRIPT_OP_LOGICAL_AND: value = a != 0 && b != 0; break;
    case SCRIPT_OP_LOGICAL_OR: value = a != 0 || b != 0; break;
    case SCRIPT_OP_DIVIDE:
        if (b == 0) {
            value = 0;
        } else if (b == -1) {
            value = static_cast<int32_t>(0u - ua); // the most negative number stays itself
        } else {
            value = a / b;
        }
        break;
    case SCRIPT_OP_MODULUS: value = (b == 0 || b == -1) ? 0 : a % b; break;
    case SCRIPT_OP_SHIFT_RIGHT: value = expression_shift(a, static_cast<int32_t>(0u - ub)); break;
    case SCRIPT_OP_SHIFT_LEFT: value = expression_shift(a, b); break;
    case SCRIPT_OP_LESS_EQUAL: value = a_minus_b <= 0; break;
    case SCRIPT_OP_GREATER_EQUAL: value = b_minus_a <= 0; break;
    default: return -1;
    }
    *result = value;
    return 0;
}

// A token's value: numbers and the slots belong to the run and are read here;
// only the world's values (names below the slots) go through the bindings.
inline int32_t expression_value(const compiled_script *script, script_run_state *state, uint8_t type, uint8_t index,
                                int32_t *value)
{
    if (type == SCRIPT_TOKEN_NUMBER) {
        *value = script->numbers[index];
        return 0;
    }
    if (type == SCRIPT_TOKEN_NAME && index >= SCRIPT_SLOT_FIRST) {
        *value = state->variables[static_cast<size_t>(index - SCRIPT_SLOT_FIRST)];
        return 0;
    }
    return script->get_value == nullptr ? -1 : script->get_value(state, type, index, value);
}

// The expression at bytes (available of them) ending in end: 3 or 7 with
// *value, or -1 after the report. Each value is read before the bytes after
// it are demanded, so a missing value gets its own message wherever it stands.
inline int32_t expression_evaluate(const compiled_script *script, script_run_state *state, const uint8_t *bytes,
                                   int32_t available, uint8_t end, int32_t *value)
{
    int32_t first = 0;
    if (available < 2 || expression_value(script, state, bytes[0], bytes[1], &first) != 0) {
        return script_error(state, SCRIPT_ERROR_FIRST_VALUE);
    }
    if (available < 3) {
        return script_error(state, SCRIPT_ERROR_WRONG_END);
    }
    if (bytes[2] == end) {
        *value = first;
        return 3;
    }
    if (bytes[2] != SCRIPT_TOKEN_OPERATOR) {
        return script_error(state, SCRIPT_ERROR_MISSING_EQUALS);
    }
    int32_t second = 0;
    if (available < 6 || expression_value(script, state, bytes[4], bytes[5], &second) != 0) {
        return script_error(state, SCRIPT_ERROR_SECOND_VALUE);
    }
    int32_t result = 0;
    if (expression_operate(bytes[3], first, second, &result) != 0) {
        return script_error(state, SCRIPT_ERROR_NO_COMMAND);
    }
    if (available < 7 || bytes[6] != end) {
        return script_error(state, SCRIPT_ERROR_WRONG_END);
    }
    *value = result;
    return 7;
}
