#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "support/files.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace interpret_test {

namespace {

using ScriptInterpret = ScriptWorld;

struct failing_case {
    const char *text;
    int32_t code;
};

// Each script fails on its first run with the one error listed (a binding
// error may add its own message first, so the interpreter's is looked for).
TEST_F(ScriptInterpret, StatementErrors)
{
    const std::vector<failing_case> cases = {
        {"function(helper){ speed = 1; }", SCRIPT_ERROR_NO_MAIN},
        {"", SCRIPT_ERROR_NO_MAIN},
        {"speed = 1; function(being){ }", SCRIPT_ERROR_CODE_OUTSIDE},
        {"function(being){ } function(later){ }", SCRIPT_ERROR_CODE_AFTER_MAIN},
        {"function(a){ } function(a){ } function(being){ }", SCRIPT_ERROR_FUNCTION_PRIOR},
        {"function(being){ run(nothing); }", SCRIPT_ERROR_FUNCTION_RANGE},
        {"function(being){ } }", SCRIPT_ERROR_TOO_MANY_CLOSE},
        {"}", SCRIPT_ERROR_TOO_MANY_CLOSE},
        {"function(being){ 5 = 1; }", SCRIPT_ERROR_LINE_START},
        {"function(being){ energy = 1; }", SCRIPT_ERROR_OUTPUT_SET},
        {"function(being){ if 1 { } }", SCRIPT_ERROR_IF_WHILE_BRACKET},
        {"function(being){ while (1) speed = 1; }", SCRIPT_ERROR_WITHOUT_BRACE},
        {"function(5){ } function(being){ }", SCRIPT_ERROR_FUNCTION_NOT_VARIABLE},
        {"function(a + 1){ } function(being){ }", SCRIPT_ERROR_NON_FUNCTION},
        {"function(being);", SCRIPT_ERROR_WITHOUT_BRACE},
        {"function(a){ } function(being){ run(a) }", SCRIPT_ERROR_WITHOUT_SEMICOLON},
        {"function(being){ speed 1; }", SCRIPT_ERROR_INPUT_WITHOUT_EQUALS},
        {"function(being){ speed == 1; }", SCRIPT_ERROR_INPUT_WITHOUT_EQUALS},
        {"function(being){ speed = 1 }", SCRIPT_ERROR_MISSING_EQUALS},
        {"function(being){ speed = 1 = 2; }", SCRIPT_ERROR_NO_COMMAND},
        {"function(being){ speed = 1 + 2 }", SCRIPT_ERROR_WRONG_END},
        {"function(being){ speed = while; }", SCRIPT_ERROR_FIRST_VALUE},
        {"function(being){ speed = 1 + if; }", SCRIPT_ERROR_SECOND_VALUE},
        {"function(being){ if (0) { speed = 1; ", SCRIPT_ERROR_NO_CLOSE},
        {"function(being){ select_being = 9; speed = 1; }", SCRIPT_ERROR_ASSIGN_FAILED},
    };
    for (const failing_case &c : cases) {
        reports_reset();
        EXPECT_EQ(run(c.text), -1) << c.text;
        const std::vector<std::string> messages = reports();
        ASSERT_FALSE(messages.empty()) << c.text;
        EXPECT_EQ(messages.back(), script_error_message(c.code)) << c.text;
    }
}

// A mistake gets the same message as the last statement of the code and
// before another one: each value is read before the bytes after it are asked for.
TEST_F(ScriptInterpret, MistakeGivesOneMessageWhereverItStands)
{
    const std::vector<failing_case> cases = {
        {"v = ;", SCRIPT_ERROR_FIRST_VALUE},       {"v = 1 + ;", SCRIPT_ERROR_SECOND_VALUE},
        {"v = 1 + 2", SCRIPT_ERROR_WRONG_END},     {"v = 1", SCRIPT_ERROR_MISSING_EQUALS},
        {"if ( ) { }", SCRIPT_ERROR_FIRST_VALUE},  {"while (1 < ) { }", SCRIPT_ERROR_SECOND_VALUE},
        {"if (1 < 2 { }", SCRIPT_ERROR_WRONG_END}, {"run( );", SCRIPT_ERROR_FIRST_VALUE},
    };
    for (const failing_case &c : cases) {
        for (const char *after : {"", " speed = 1;"}) {
            const std::string text = std::string("function(being){ ") + c.text + after + " }";
            reports_reset();
            EXPECT_EQ(run(text), -1) << text;
            const std::vector<std::string> messages = reports();
            ASSERT_FALSE(messages.empty()) << text;
            EXPECT_EQ(messages.back(), script_error_message(c.code)) << text;
        }
    }
}

TEST_F(ScriptInterpret, BlockStackHoldsSixteen)
{
    // Main is the first block, so fifteen nested ifs fit and a sixteenth does not.
    auto nested = [](int depth) {
        std::string text = "function(being){ ";
        for (int i = 0; i < depth; i++) {
            text += "if (1) { ";
        }
        text += "speed = 12; ";
        for (int i = 0; i < depth; i++) {
            text += "} ";
        }
        return text + "}";
    };
    EXPECT_EQ(run(nested(15)), 0) << first_report();
    EXPECT_EQ(ape(0).delta.velocity[0], 12);
    reports_reset();
    EXPECT_EQ(run(nested(16)), -1);
    EXPECT_EQ(reports().back(), "Maximum braces reached");

    // Calls take blocks too: endless recursion stops at the limit.
    reports_reset();
    EXPECT_EQ(run("function(a){ run(a); } function(being){ run(a); }"), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"Maximum braces reached"}));

    // Main cannot start with sixteen blocks already open.
    std::string crowded;
    for (int i = 0; i < 16; i++) {
        crowded += "if (1) { ";
    }
    crowded += "function(being){ } ";
    for (int i = 0; i < 16; i++) {
        crowded += "} ";
    }
    reports_reset();
    EXPECT_EQ(run(crowded), -1);
    EXPECT_EQ(reports(), (std::vector<std::string>{"Maximum braces reached", "Error starting main"}));
}

TEST_F(ScriptInterpret, FunctionsRunAndReturn)
{
    EXPECT_EQ(run("function(add){ total = total + step; }"
                  "function(twice){ run(add); run(add); }"
                  "function(being){ step = 3; run(twice); run(add); speed = total; }"),
              0)
        << first_report();
    EXPECT_EQ(ape(0).delta.velocity[0], 9);
    // A function's variable holds the position just after its '{'.
    EXPECT_EQ(value_of("add"), 4 + 7);
}

TEST_F(ScriptInterpret, ConditionsAndLoops)
{
    // A false if skips its whole block, nested blocks included, and the run
    // goes on after its '}'.
    EXPECT_EQ(read("v = 1; if (0) { if (1) { v = 2; } while (1) { } v = 3; } v = v + 10;"), 11);
    EXPECT_EQ(read("v = 1; if (v == 1) { v = 5; }"), 5);
    EXPECT_EQ(read("v = 0; i = 0; while (i < 5) { i = i + 1; v = v + i; }"), 15);
    EXPECT_EQ(read("v = 7; while (0) { v = 8; }"), 7);
    // The loop test reads the variable afresh every time round.
    EXPECT_EQ(read("v = 0; while (v < 100) { v = v + 30; }"), 120);
}

TEST_F(ScriptInterpret, OperatorResults)
{
    struct op_case {
        int32_t op, a, b, result;
    };
    const std::vector<op_case> cases = {
        {SCRIPT_OP_DIVIDE, 7, 0, 0},
        {SCRIPT_OP_MODULUS, 7, 0, 0},
        {SCRIPT_OP_SHIFT_LEFT, 1, 3, 8},
        {SCRIPT_OP_SHIFT_RIGHT, 16, 2, 4},
        {SCRIPT_OP_SHIFT_LEFT, 8, -1, 4},
        {SCRIPT_OP_SHIFT_RIGHT, 8, -1, 16},
        {SCRIPT_OP_SHIFT_RIGHT, -8, 1, -4},
        {SCRIPT_OP_SHIFT_LEFT, 1, 32, 1}, // the count is taken modulo 32
        {SCRIPT_OP_SHIFT_LEFT, 1, 33, 2},
        {SCRIPT_OP_SHIFT_LEFT, 1, 31, INT_MIN},
        {SCRIPT_OP_SHIFT_RIGHT, 5, INT_MIN, 5},
        {SCRIPT_OP_SHIFT_LEFT, -1, INT_MIN, -1},
        {SCRIPT_OP_DIVIDE, -7, 2, -3},
        {SCRIPT_OP_MODULUS, -7, 2, -1},
        {SCRIPT_OP_MODULUS, 7, -2, 1},
        {SCRIPT_OP_DIVIDE, INT_MIN, -1, INT_MIN},
        {SCRIPT_OP_MODULUS, INT_MIN, -1, 0},
        {SCRIPT_OP_PLUS, INT_MAX, 1, INT_MIN},
        {SCRIPT_OP_MINUS, INT_MIN, 1, INT_MAX},
        {SCRIPT_OP_MULTIPLY, 65536, 65536, 0},
        {SCRIPT_OP_MULTIPLY, -3, 5, -15},
        {SCRIPT_OP_AND, 12, 10, 8},
        {SCRIPT_OP_XOR, 12, 10, 6},
        {SCRIPT_OP_OR, 12, 10, 14},
        {SCRIPT_OP_GREATER, 3, 2, 1},
        {SCRIPT_OP_GREATER, 2, 3, 0},
        {SCRIPT_OP_GREATER, 2, 2, 0},
        {SCRIPT_OP_LESS, 2, 3, 1},
        {SCRIPT_OP_LESS, 3, 3, 0},
        {SCRIPT_OP_LESS, INT_MIN, 1, 0}, // the wrapped difference is positive
        {SCRIPT_OP_EQUAL, 4, 4, 1},
        {SCRIPT_OP_EQUAL, 4, 5, 0},
        {SCRIPT_OP_NOT_EQUAL, 4, 5, 1},
        {SCRIPT_OP_LOGICAL_AND, 4, 0, 0},
        {SCRIPT_OP_LOGICAL_AND, -4, 9, 1},
        {SCRIPT_OP_LOGICAL_OR, 0, 0, 0},
        {SCRIPT_OP_LOGICAL_OR, 0, -2, 1},
        {SCRIPT_OP_LESS_EQUAL, 3, 3, 1},
        {SCRIPT_OP_LESS_EQUAL, 4, 3, 0},
        {SCRIPT_OP_GREATER_EQUAL, 3, 3, 1},
        {SCRIPT_OP_GREATER_EQUAL, 3, 4, 0},
    };
    for (const op_case &c : cases) {
        int32_t result = 12345;
        ASSERT_EQ(script_apply_operator(c.op, c.a, c.b, &result), 0) << c.op;
        EXPECT_EQ(result, c.result) << c.a << " " << script_operators[static_cast<size_t>(c.op)] << " " << c.b;
    }
    int32_t untouched = 5;
    EXPECT_EQ(script_apply_operator(SCRIPT_OP_ASSIGN, 1, 2, &untouched), -1);
    EXPECT_EQ(script_apply_operator(200, 1, 2, &untouched), -1);
    EXPECT_EQ(untouched, 5);

    // The same results through the token code of a script.
    EXPECT_EQ(read("v = 7 / 0;"), 0);
    EXPECT_EQ(read("v = 7 % 0;"), 0);
    EXPECT_EQ(read("v = 1 << 3;"), 8);
    EXPECT_EQ(read("v = 16 >> 2;"), 4);
    EXPECT_EQ(read("m = 0 - 1; v = 8 << m;"), 4);
    EXPECT_EQ(read("v = 2147483647 + 1;"), INT_MIN);
}

TEST_F(ScriptInterpret, EndlessLoopStopsWithoutWritingBack)
{
    // honor has an immediate effect; speed only reaches the being through the
    // after-run hook, which an unfinished run never calls.
    EXPECT_EQ(run("function(being){ speed = 30; honor = 99; while (1) { } }"), 0);
    EXPECT_NE(state.resume, 0);
    EXPECT_EQ(ape(0).delta.velocity[0], 7);
    EXPECT_EQ(ape(0).delta.honor, 99);
    EXPECT_TRUE(reports().empty());

    // About 2000 statements finish and write back; about 6000 do not.
    EXPECT_EQ(run("function(being){ i = 0; while (i < 1000) { i = i + 1; } speed = 21; }"), 0);
    EXPECT_EQ(state.resume, 0);
    EXPECT_EQ(ape(0).delta.velocity[0], 21);
    EXPECT_EQ(run("function(being){ i = 0; while (i < 3000) { i = i + 1; } speed = 22; }"), 0);
    EXPECT_NE(state.resume, 0);
    EXPECT_EQ(ape(0).delta.velocity[0], 21);
}

TEST_F(ScriptInterpret, TraceOfTheFirstRun)
{
    ASSERT_EQ(script_trace_start(&script_context().trace, &script_context().log, &ape(0)), 0);
    EXPECT_EQ(script_trace_phase_now(&script_context().trace), SCRIPT_TRACE_ON);
    // Another being's run writes nothing.
    ASSERT_EQ(run("function(being){ speed = 10; }", 1), 0);
    EXPECT_EQ(script_trace_phase_now(&script_context().trace), SCRIPT_TRACE_ON);
    EXPECT_EQ(script_trace_buffer(&script_context().trace), nullptr);
    ASSERT_EQ(run_again(0), 0);
    ASSERT_EQ(script_trace_phase_now(&script_context().trace), SCRIPT_TRACE_FINISHED);
    const file_buffer *trace = script_trace_buffer(&script_context().trace);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(trace->data), trace->location),
              "function( being ){\r\n  speed = 10 ;\r\n  }\r\n");
    // Finished: later runs add nothing, and freeing the script frees the text for good.
    const uint32_t length = trace->location;
    ASSERT_EQ(run_again(0), 0);
    EXPECT_EQ(script_trace_buffer(&script_context().trace)->location, length);
    script_free(script);
    script = nullptr;
    EXPECT_EQ(script_trace_buffer(&script_context().trace), nullptr);
    EXPECT_EQ(script_trace_start(&script_context().trace, &script_context().log, &ape(0)), 0);
    EXPECT_EQ(script_trace_phase_now(&script_context().trace), SCRIPT_TRACE_FINISHED);
}

// The trace holds the first run of its being whichever way that run ends; a
// run stopped by the step limit used to leave it open, and every later run
// appended itself again without bound.
TEST_F(ScriptInterpret, TraceEndsWithTheFirstRunHoweverItEnds)
{
    struct trace_case {
        const char *text;
        int32_t result;
        bool stopped; // at the step limit
    };
    const std::vector<trace_case> cases = {
        {"function(being){ speed = 10; }", 0, false},
        {"function(being){ i = 0; while (i < 100) { i = i + 1; } }", 0, false},
        {"function(being){ while (1) { v = v + 1; } }", 0, true},
        {"function(being){ i = 0; while (i < 3000) { i = i + 1; } }", 0, true},
        {"function(being){ v = 1; energy = 1; }", -1, false},
    };
    for (const trace_case &c : cases) {
        // Freeing a script ends the trace for good; start each case afresh.
        script_free(script);
        script = nullptr;
        script_trace_reset(&script_context().trace);
        ASSERT_EQ(script_trace_start(&script_context().trace, &script_context().log, &ape(0)), 0);
        EXPECT_EQ(run(c.text), c.result) << c.text;
        EXPECT_EQ(state.resume != 0, c.stopped) << c.text;
        ASSERT_EQ(script_trace_phase_now(&script_context().trace), SCRIPT_TRACE_FINISHED) << c.text;
        const file_buffer *trace = script_trace_buffer(&script_context().trace);
        ASSERT_NE(trace, nullptr) << c.text;
        const std::string text(reinterpret_cast<const char *>(trace->data), trace->location);
        EXPECT_EQ(text.rfind("function( being ){\r\n", 0), 0u) << c.text;
        // One line at most for each statement the run took.
        EXPECT_LE(support::occurrences(text, "\r\n"), static_cast<size_t>(SCRIPT_STEP_LIMIT) + 1) << c.text;
        const uint32_t length = trace->location;
        for (int again = 0; again < 3; again++) {
            EXPECT_EQ(run_again(0), c.result) << c.text;
        }
        EXPECT_EQ(script_trace_buffer(&script_context().trace)->location, length) << c.text;
    }
}

TEST_F(ScriptInterpret, TraceOfBlocksCallsAndAnError)
{
    ASSERT_EQ(script_trace_start(&script_context().trace, &script_context().log, &ape(0)), 0);
    EXPECT_EQ(run("function(f){ x = 1; } function(being){ if (0) { } while (x < 1) { run(f); } energy = 1; }"), -1);
    const file_buffer *trace = script_trace_buffer(&script_context().trace);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(trace->data), trace->location),
              "function( being ){\r\n"
              "  if ( ) { }\r\n"
              "  while ( ) {\r\n"
              "    run( f ){\r\n"
              "      x = 1 ;\r\n"
              "      }\r\n"
              "    }\r\n"
              "   [ ERROR : Output set as input variable ]\r\n"
              "  ");
}

TEST_F(ScriptInterpret, FinishedRunKeepsTheBeingAsItWas)
{
    being before;
    std::memcpy(&before, &ape(0), sizeof(being));
    EXPECT_EQ(run("function(being){ v = speed + honor; }"), 0);
    EXPECT_EQ(std::memcmp(&before, &ape(0), sizeof(being)), 0);

    // A being with a goal has its time-out renewed and the override bit set.
    ape(0).delta.goal = {1, 500, 600, 3};
    EXPECT_EQ(run("function(being){ }"), 0);
    EXPECT_EQ(ape(0).delta.goal, (std::array<uint16_t, 4>{1, 500, 600, 1440}));
    EXPECT_EQ(ape(0).braindata.script_overrides & 1, 1);
}

} // namespace

// Every entry point refuses what it cannot run, with the same reports, and
// touches nothing: a missing script, a missing state, code with no code part.
TEST_F(ScriptInterpret, EntryPointsRefuseWhatTheyCannotRun)
{
    compiled_script *empty = compile("function(being){ speed = 1; }");
    ASSERT_NE(empty, nullptr);
    empty->code->location = 2; // too short to hold the length of a code part
    struct entry {
        const char *name;
        int32_t (*call)(compiled_script *, script_run_state *);
    };
    const entry entries[] = {
        {"script_run", [](compiled_script *s, script_run_state *st) { return script_run(s, st); }},
        {"script_run_being", [](compiled_script *s, script_run_state *st) { return script_run_being(s, st, &ape(0)); }},
        {"script_statement",
         [](compiled_script *s, script_run_state *st) { return script_statement(s, st, SCRIPT_CODE_START); }},
    };
    for (const entry &e : entries) {
        SCOPED_TRACE(e.name);
        script_run_state fresh{};
        fresh.beings = std::span<being>(test_world().beings.data(), test_world().count);
        const struct {
            compiled_script *script;
            script_run_state *state;
            const char *message;
        } cases[] = {
            {nullptr, &fresh, "No code provided"},
            {empty, nullptr, "No values provided"},
            {empty, &fresh, "Nothing to evaluate"},
        };
        for (const auto &c : cases) {
            reports_reset();
            // Without a script there is no world to tell: the refusal goes to standard error.
            testing::internal::CaptureStderr();
            EXPECT_EQ(e.call(c.script, c.state), -1);
            const std::string told = testing::internal::GetCapturedStderr();
            EXPECT_EQ(c.script == nullptr ? told : first_report() + "\n", std::string(c.message) + "\n");
        }
    }
    script_free(empty);
}

} // namespace interpret_test
