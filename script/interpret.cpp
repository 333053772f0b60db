#include "script/interpret.h"

#include <cstring>

#include "script/expression.h"
#include "toolkit/error.h"

namespace {

// Lowest byte first, whatever the host's byte order or the alignment: bytes 16, 1, 0, 0 give 16 +
// 256 = 272.
uint32_t get_word(const uint8_t *at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

void set_word(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

// Length L of the code part, or 0 when the record's code cannot hold one:
// every position the run takes is checked against it.
int32_t code_length(const compiled_script *script)
{
    const file_buffer *code = script->code;
    // location is taken as the end of the filled bytes. The minimum tested here also keeps
    // location - 4 below from wrapping round.
    if (code == nullptr || code->data == nullptr || code->location < SCRIPT_CODE_START + 4 ||
        code->location > code->size) {
        return 0;
    }
    const uint32_t length = get_word(code->data);
    if (length < SCRIPT_CODE_START || length > code->location - 4) {
        return 0;
    }
    return static_cast<int32_t>(length);
}

// The guards every entry point makes before it runs: the length L of the
// code part, or -1 after the report of what is missing.
int32_t run_length(const compiled_script *script, const script_run_state *state)
{
    if (script == nullptr) {
        return error_report(nullptr, "No code provided", "script/interpret", __LINE__);
    }
    if (state == nullptr) {
        return error_report(script->log, "No values provided", "script/interpret", __LINE__);
    }
    const int32_t length = code_length(script);
    if (length == 0) {
        return error_report(script->log, "Nothing to evaluate", "script/interpret", __LINE__);
    }
    return length;
}

int32_t load_numbers(compiled_script *script, int32_t length)
{
    const file_buffer *code = script->code;
    const uint32_t count = get_word(code->data + length);
    const uint32_t room = (code->location - static_cast<uint32_t>(length) - 4) / 4;
    if (count < 1 || count > SCRIPT_NUMBER_COUNT || count - 1 > room) {
        return error_report(script->log, "No numbers provided", "script/interpret", __LINE__);
    }
    script->numbers.fill(0);
    for (uint32_t i = 1; i < count; i++) {
        script->numbers[i] = static_cast<int32_t>(get_word(code->data + length + 4 * i));
    }
    return 0;
}

// Each running call holds a block, so this limit also bounds how deep functions can call one
// another or themselves.
int32_t push_block(script_run_state *state, const script_block &block)
{
    if (state->depth >= SCRIPT_BLOCK_DEPTH) {
        return script_error(state, SCRIPT_ERROR_MAX_BRACES);
    }
    state->blocks[static_cast<size_t>(state->depth++)] = block;
    return 0;
}

// depth must be above 0. The entry is wiped, so whatever is needed from the block has to be read
// before this call.
void pop_block(script_run_state *state)
{
    state->blocks[static_cast<size_t>(--state->depth)] = script_block{};
}

script_block &top_block(script_run_state *state)
{
    return state->blocks[static_cast<size_t>(state->depth - 1)];
}

void trace_close(const script_run_state *state)
{
    if (state->traced) {
        script_trace_text(state, "}");
        script_trace_line(state, -1);
    }
}

// From just past the '{' at start, the length from position to just past
// the matching '}', or -1 after "No } to end of file".
int32_t skip_block(script_run_state *state, const uint8_t *code, int32_t length, int32_t position, int32_t start)
{
    int32_t open = 1;
    for (int32_t q = start; q < length; q++) {
        const uint8_t byte = code[q];
        if (byte == '{') {
            open++;
        } else if (byte == '}') {
            if (--open == 0) {
                // Counted from the statement's start, so it serves as bytes used: position 20 and
                // a '}' at 40 give 21, which leads to 41.
                return q + 1 - position;
            }
        } else if (byte == SCRIPT_TOKEN_NAME || byte == SCRIPT_TOKEN_NUMBER || byte == SCRIPT_TOKEN_OPERATOR) {
            // These tokens carry an operand byte that may equal a brace, as number 125 equals '}',
            // so it is stepped over unread.
            q++;
        }
    }
    return script_error(state, SCRIPT_ERROR_NO_CLOSE);
}

// "function( NAME ){" or "run( NAME ){", one level in.
void trace_enter(const script_run_state *state, const compiled_script *script, const char *opening, int32_t name)
{
    if (state->traced) {
        script_trace_text(state, opening);
        script_trace_name(state, script, name);
        script_trace_text(state, " ){");
        script_trace_line(state, 1);
    }
}

// What follows a keyword: the value of its bracket, the bracket's length r
// (from the '(' to just past the ')'), and the byte after the ')'.
struct keyword_head {
    int32_t value;
    int32_t r;
    int32_t after; // the position after ')'
    int32_t follow; // the byte there, or -1 at the end of the code
};

// Evaluates the bracket after the keyword at p: 0, or -1 after a report.
int32_t keyword_bracket(compiled_script *script, script_run_state *state, const uint8_t *code, int32_t length,
                        int32_t p, keyword_head *head)
{
    if (p + 2 >= length || code[p + 2] != '(') {
        return script_error(state, SCRIPT_ERROR_IF_WHILE_BRACKET);
    }
    const int32_t r = expression_evaluate(script, state, code + p + 3, length - (p + 3), ')', &head->value);
    if (r < 0) {
        return -1;
    }
    head->r = r;
    head->after = p + 3 + r;
    head->follow = head->after < length ? code[head->after] : -1;
    return 0;
}

// if and while: a false condition skips the block; a true one opens it, and
// a loop keeps its condition to test again at the closing brace.
int32_t if_while_statement(compiled_script *script, script_run_state *state, const uint8_t *code, int32_t length,
                           int32_t p, int32_t keyword, const keyword_head &head)
{
    if (state->traced) {
        script_trace_name(state, script, keyword);
        script_trace_text(state, head.value != 0 ? " ( ) {" : " ( ) { }");
        script_trace_line(state, head.value != 0 ? 1 : 0);
    }
    if (head.follow != '{') {
        return script_error(state, SCRIPT_ERROR_WITHOUT_BRACE);
    }
    if (head.value == 0) {
        return skip_block(state, code, length, p, head.after + 1);
    }
    script_block block{};
    if (keyword == SCRIPT_WHILE) {
        // The condition is kept with the loop; bytes past the end of the
        // code stay zero so a later test never reads outside it.
        uint8_t condition[9] = {};
        const int32_t available = length - (p + 3);
        std::memcpy(condition, code + p + 3, static_cast<size_t>(available < 9 ? available : 9));
        block.kind = condition[0];
        std::memcpy(block.bytes.data(), condition + 1, 8);
        block.position = p + head.r + 4;
    }
    if (push_block(state, block) != 0) {
        return -1;
    }
    return head.r + 4;
}

// function(name){: the name takes the body's position; the main function is
// entered, any other skipped (and none may follow the main one).
int32_t function_statement(compiled_script *script, script_run_state *state, const uint8_t *code, int32_t length,
                           int32_t p, int32_t name, const keyword_head &head)
{
    if (head.value != 0) {
        return script_error(state, SCRIPT_ERROR_FUNCTION_PRIOR);
    }
    if (head.follow != '{') {
        return script_error(state, SCRIPT_ERROR_WITHOUT_BRACE);
    }
    if (script->set_variable == nullptr || script->set_variable(state, name, p + 7) != 0) {
        return script_error(state, SCRIPT_ERROR_FUNCTION_SETTING);
    }
    if (name == script->main_name) {
        if (push_block(state, script_block{}) != 0) {
            return script_error(state, SCRIPT_ERROR_MAIN_START);
        }
        state->main_started = true;
        trace_enter(state, script, "function( ", name);
        return 7;
    }
    if (state->main_started) {
        return script_error(state, SCRIPT_ERROR_CODE_AFTER_MAIN);
    }
    return skip_block(state, code, length, p, head.after + 1);
}

// run(name);: a call block remembers where to come back to, and the run goes
// on at the body the name holds.
int32_t run_statement(compiled_script *script, script_run_state *state, int32_t length, int32_t p, int32_t name,
                      const keyword_head &head)
{
    // The variable may hold anything a script assigned, so the body position
    // must lie inside the code, not merely in 1-65535.
    const int32_t v = head.value;
    if (v < 1 || v > 65535 || v < SCRIPT_CODE_START || v >= length) {
        return script_error(state, SCRIPT_ERROR_FUNCTION_RANGE);
    }
    if (head.follow != ';') {
        return script_error(state, SCRIPT_ERROR_WITHOUT_SEMICOLON);
    }
    script_block block{};
    block.kind = SCRIPT_BLOCK_CALL;
    set_word(block.bytes.data(), static_cast<uint32_t>(v));
    set_word(block.bytes.data() + 4, static_cast<uint32_t>(p + 7));
    if (push_block(state, block) != 0) {
        return -1;
    }
    trace_enter(state, script, "run( ", name);
    return 0;
}

int32_t keyword_statement(compiled_script *script, script_run_state *state, const uint8_t *code, int32_t length,
                          int32_t p, int32_t keyword)
{
    keyword_head head{};
    if (keyword_bracket(script, state, code, length, p, &head) != 0) {
        return -1;
    }
    if (keyword == SCRIPT_WHILE || keyword == SCRIPT_IF) {
        return if_while_statement(script, state, code, length, p, keyword, head);
    }
    // function and run name one variable in their bracket.
    if (code[p + 3] != SCRIPT_TOKEN_NAME) {
        return script_error(state, SCRIPT_ERROR_FUNCTION_NOT_VARIABLE);
    }
    if (head.r != 3) {
        return script_error(state, SCRIPT_ERROR_NON_FUNCTION);
    }
    const int32_t name = code[p + 4];
    if (keyword == SCRIPT_FUNCTION) {
        return function_statement(script, state, code, length, p, name, head);
    }
    return run_statement(script, state, length, p, name, head);
}

// The statement at p of the code part (length L, p inside it): as script_statement.
inline int32_t statement_at(compiled_script *script, script_run_state *state, const uint8_t *code, int32_t length,
                            int32_t p)
{
    if (code[p] == '}') {
        if (state->depth <= 0) {
            return script_error(state, SCRIPT_ERROR_TOO_MANY_CLOSE);
        }
        // The '}' of a loop or a called function leaves its block in place, because handle_top
        // needs the contents to choose where to go.
        if (top_block(state).kind != SCRIPT_BLOCK_PLAIN) {
            return 0;
        }
        pop_block(state);
        trace_close(state);
        return 1;
    }
    if (code[p] != SCRIPT_TOKEN_NAME) {
        return script_error(state, SCRIPT_ERROR_LINE_START);
    }
    if (p + 1 >= length) {
        return script_error(state, SCRIPT_ERROR_WRONG_END);
    }
    const int32_t b = code[p + 1];
    // Names fall into three ranges: keywords, then outputs, which can be read but not assigned,
    // then the names a script may set.
    if (b >= script->keyword_count && b <= script->last_output) {
        return script_error(state, SCRIPT_ERROR_OUTPUT_SET);
    }
    if (b < script->keyword_count) {
        return keyword_statement(script, state, code, length, p, b);
    }

    if (!state->main_started) {
        return script_error(state, SCRIPT_ERROR_CODE_OUTSIDE);
    }
    if (p + 3 >= length || code[p + 2] != SCRIPT_TOKEN_OPERATOR || code[p + 3] != SCRIPT_OP_ASSIGN) {
        return script_error(state, SCRIPT_ERROR_INPUT_WITHOUT_EQUALS);
    }
    int32_t v = 0;
    const int32_t r = expression_evaluate(script, state, code + p + 4, length - (p + 4), ';', &v);
    if (r < 0) {
        return -1;
    }
    if (script->set_variable == nullptr || script->set_variable(state, b, v) != 0) {
        return script_error(state, SCRIPT_ERROR_ASSIGN_FAILED);
    }
    if (state->traced) {
        script_trace_name(state, script, b);
        script_trace_text(state, " = ");
        script_trace_number(state, v);
        script_trace_text(state, " ;");
        script_trace_line(state, 0);
    }
    // Four bytes up to and including the '=', then the expression with its ';': two values and an
    // operator take 4 + 7 = 11.
    return r + 4;
}

// The top of the block stack after a statement gave 0: the new position, or -1.
int32_t handle_top(compiled_script *script, script_run_state *state, int32_t position)
{
    if (state->depth <= 0) {
        return script_error(state, SCRIPT_ERROR_TOO_MANY_CLOSE);
    }
    script_block &block = top_block(state);
    switch (block.kind) {
    case SCRIPT_BLOCK_RUNNING: {
        const int32_t back = static_cast<int32_t>(get_word(block.bytes.data() + 4));
        pop_block(state);
        trace_close(state);
        return back;
    }
    // Reached right after the run statement. The kind changes so that the next arrival, at the
    // body's '}', returns instead of entering again.
    case SCRIPT_BLOCK_CALL:
        block.kind = SCRIPT_BLOCK_RUNNING;
        return static_cast<int32_t>(get_word(block.bytes.data()));
    case SCRIPT_BLOCK_PLAIN:
        // A plain block is closed by its '}' statement and never reaches here.
        return script_error(state, SCRIPT_ERROR_SYNTAX_INTERPRET);
    // A loop at its '}': the saved condition is evaluated with the present values. True goes back
    // to the body, false drops the block and steps over the '}'.
    default: {
        uint8_t condition[9];
        condition[0] = block.kind;
        std::memcpy(condition + 1, block.bytes.data(), 8);
        int32_t v = 0;
        if (expression_evaluate(script, state, condition, 9, ')', &v) < 0) {
            return -1;
        }
        if (v != 0) {
            return block.position;
        }
        pop_block(state);
        trace_close(state);
        return position + 1;
    }
    }
}

} // namespace

int32_t script_apply_operator(int32_t op, int32_t a, int32_t b, int32_t *result)
{
    return expression_operate(op, a, b, result);
}

int32_t script_evaluate(compiled_script *script, script_run_state *state, const uint8_t *bytes, int32_t available,
                        uint8_t end, int32_t *value)
{
    // A null pointer counts as zero bytes, so evaluation reports a missing first value before
    // reading anything.
    return expression_evaluate(script, state, bytes, bytes == nullptr ? 0 : available, end, value);
}

// Executes one statement and hands a 0 back as it is: handle_top is not applied, so calls, returns
// and loop repeats do not move on here.
int32_t script_statement(compiled_script *script, script_run_state *state, int32_t position)
{
    const int32_t length = run_length(script, state);
    if (length < 0) {
        return -1;
    }
    if (position < SCRIPT_CODE_START || position >= length) {
        return script_error(state, SCRIPT_ERROR_FUNCTION_RANGE);
    }
    state->traced = script_trace_active(state);
    return statement_at(script, state, script->code->data, length, position);
}

int32_t script_run(compiled_script *script, script_run_state *state)
{
    const int32_t length = run_length(script, state);
    if (length < 0) {
        return -1;
    }
    state->script = script;
    // Only the traced being's run writes, and a run never changes which it is.
    state->traced = script_trace_active(state);
    int32_t position = SCRIPT_CODE_START;
    if (state->resume != 0) {
        position = state->resume;
        state->resume = 0;
        if (position < SCRIPT_CODE_START || position >= length) {
            return error_report(script->log, "Nothing to evaluate", "script/interpret", __LINE__);
        }
    }
    const uint8_t *code = script->code->data;
    int32_t steps = 0;
    while (position < length && steps < SCRIPT_STEP_LIMIT) {
        // The loop condition keeps the position below L; only the lower bound is left.
        if (position < SCRIPT_CODE_START) {
            return script_error(state, SCRIPT_ERROR_FUNCTION_RANGE);
        }
        const int32_t used = statement_at(script, state, code, length, position);
        if (used < 0) {
            return -1;
        }
        if (used > 0) {
            position += used;
        } else {
            position = handle_top(script, state, position);
            if (position < 0) {
                return -1;
            }
        }
        steps++;
    }
    if (position < length) {
        // Stopped at the step limit: the trace holds the first run only, so it
        // ends here too, or every later cycle would append this being again.
        state->resume = position;
        script_trace_finish(state);
        return 0;
    }
    if (!state->main_started) {
        return script_error(state, SCRIPT_ERROR_NO_MAIN);
    }
    script_trace_finish(state);
    return 0;
}

int32_t script_run_being(compiled_script *script, script_run_state *state, being *local)
{
    const int32_t length = run_length(script, state);
    if (length < 0) {
        return -1;
    }
    if (load_numbers(script, length) != 0) {
        return -1;
    }
    state->local = local;
    state->script = script;
    state->main_started = false;
    state->blocks.fill(script_block{});
    state->depth = 0;
    // Has to come before before_run, which loads the being's values into these same variables.
    state->variables.fill(0);
    if (script->before_run != nullptr) {
        script->before_run(state, local);
    }
    if (script_run(script, state) != 0) {
        return -1;
    }
    // A run stopped at the step limit is not written back; what its assignments changed in beings
    // directly stays.
    if (state->resume == 0 && script->after_run != nullptr) {
        script->after_run(state, local);
    }
    return 0;
}
