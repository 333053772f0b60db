// Bad scripts never crash: truncated, random and hostile texts and token code
// either parse or fail with a script error, and every run ends with 0 or -1.
// Run under the sanitizer build, any read outside a buffer stops the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace hostile_test {

namespace {

#ifdef QUILLMOOR_SANITIZED
// RandomTokenSoups and RandomBytes share this count. RandomBytes runs a text and a token code each
// round, so 600 gives 1800 scripts in all and 3000 gives 9000.
constexpr int SOUPS = 600;
#else
constexpr int SOUPS = 3000;
#endif

class ScriptHostile : public ScriptWorld {
  protected:
    // The messages a failed run may end with; run_survives looks its last report up here.
    std::set<std::string> known_messages;

    void SetUp() override
    {
        ScriptWorld::SetUp();
        // The range must cover every code a run can fail with. A new code above 35 with a message
        // of its own would make run_survives reject a proper script error.
        for (int code = 0; code <= 35; code++) {
            known_messages.insert(script_error_message(code));
        }
    }

    // Parses text; a failure must be a parser error, a success must run to 0
    // or -1, and a -1 must carry a script error.
    void survive(const std::string &text)
    {
        reports_reset();
        // A failed parse leaves script null, and the next call passes that null to script_free.
        script_free(script);
        script = compile(text);
        if (script == nullptr) {
            // A failed ASSERT leaves only this helper, so the calling test goes on with its next
            // text.
            ASSERT_FALSE(reports().empty()) << text;
            const std::string message = first_report();
            bool from_parser = false;
            // Only codes 1 to 7 count as parser errors, a narrower set than known_messages. The
            // first report is the one compared here, while a run is judged by its last.
            for (int code = 1; code <= 7; code++) {
                from_parser |= message == script_error_message(code);
            }
            EXPECT_TRUE(from_parser) << text << " / " << message;
            return;
        }
        script_bindings_attach(script);
        run_survives(text);
    }

    void run_survives(const std::string &label)
    {
        // Clears what parsing and attaching reported, so the checks below see this run alone.
        reports_reset();
        const int32_t result = run_again(0);
        ASSERT_TRUE(result == 0 || result == -1) << label;
        if (result == -1) {
            ASSERT_FALSE(reports().empty()) << label;
            // The last report is the one to check, since a binding error may put its own message
            // before the interpreter's.
            EXPECT_TRUE(known_messages.count(reports().back()) == 1) << label << " / " << reports().back();
        }
    }

    // A compiled script made straight from token bytes, its block exactly the
    // size of the image so a read past the end leaves the allocation.
    void from_code(const std::vector<uint8_t> &tokens, const std::vector<int32_t> &numbers = {})
    {
        script_free(script);
        const uint32_t length = 4 + static_cast<uint32_t>(tokens.size());
        const uint32_t total = length + 4 + 4 * static_cast<uint32_t>(numbers.size());
        script = new compiled_script{};
        script->code = static_cast<file_buffer *>(std::calloc(1, sizeof(file_buffer)));
        script->code->data = static_cast<uint8_t *>(std::malloc(total));
        script->code->size = total;
        script->code->location = total;
        uint8_t *d = script->code->data;
        auto word = [](uint8_t *at, uint32_t v) {
            for (int i = 0; i < 4; i++) {
                at[i] = static_cast<uint8_t>(v >> (8 * i));
            }
        };
        word(d, length);
        if (!tokens.empty()) {
            std::memcpy(d + 4, tokens.data(), tokens.size());
        }
        word(d + length, 1 + static_cast<uint32_t>(numbers.size()));
        for (size_t i = 0; i < numbers.size(); i++) {
            word(d + length + 4 + 4 * i, static_cast<uint32_t>(numbers[i]));
        }
        script->names = &script_context().names;
        script->log = &script_context().log;
        script->trace = &script_context().trace;
        script->main_name = SCRIPT_MAIN_NAME;
        script_bindings_attach(script);
    }
};

TEST_F(ScriptHostile, EveryTruncationOfAScript)
{
    // Comment, string, loop, conditions, calls and brain access all stand in one text, so the cuts
    // fall inside many kinds of token and statement.
    const std::string text = "/* a walker */ function(step){ speed = speed + 1; if (speed > 30) { speed = 0; } }"
                             "function(turn){ t = \"left\" % 7; facing = facing + t; }"
                             "function(being){ i = 0; while (i < 3) { run(step); i = i + 1; } run(turn);"
                             " select_being = 1; honor = 2 * 3; if (i == 3) { brain_x = 1; brain_value = 9; } }";
    for (size_t cut = 0; cut <= text.size(); cut++) {
        survive(text.substr(0, cut));
    }
    survive(text);
    // The whole text has to do more than survive: it must parse, finish within one run, which
    // leaves resume at 0, and report nothing.
    EXPECT_NE(script, nullptr);
    EXPECT_EQ(state.resume, 0);
    EXPECT_TRUE(reports().empty()) << first_report();
}

TEST_F(ScriptHostile, WildFunctionPositions)
{
    // Assigning to a function's variable points run anywhere: inside the code
    // it runs whatever stands there, outside it is out of range.
    for (const char *wild : {"100000", "60000", "4096", "0 - 1"}) {
        reports_reset();
        ASSERT_EQ(run(std::string("function(f){ speed = 3; } function(being){ f = ") + wild + "; run(f); }"), -1);
        EXPECT_EQ(reports().back(), "Function out of range") << wild;
    }
    // This is the length of the "0 - 1" script, which holds one operator and one number more than
    // those built below, so the sweep goes past the end of each of them.
    const uint32_t length = code_word(script, 0);
    for (int32_t position = 0; position <= static_cast<int32_t>(length) + 8; position++) {
        survive("function(f){ speed = 3; } function(being){ f = " + std::to_string(position) + "; run(f); }");
    }
    // The last byte of the code (its closing brace) and the first byte past it.
    ASSERT_EQ(run("function(being){ f = 1; run(f); }"), -1);
    // Only the length is wanted from the run above. The number's value lies outside the code, so
    // the scripts below have the same length and end - 1 is their closing brace.
    const uint32_t end = code_word(script, 0);
    reports_reset();
    // The call opens a block and the brace it lands on closes it at once, as an empty function
    // would.
    EXPECT_EQ(run("function(being){ f = " + std::to_string(end - 1) + "; run(f); }"), 0) << first_report();
    reports_reset();
    EXPECT_EQ(run("function(being){ f = " + std::to_string(end) + "; run(f); }"), -1);
    EXPECT_EQ(reports().back(), "Function out of range");
}

TEST_F(ScriptHostile, CodeThatEndsEarly)
{
    // A code of 0 means the run returns 0. An opened loop body may end with the code, but the same
    // loop without its brace is an error. In the last row the braces of a go 1, 2, 1 and those of
    // main 2, 1, so one is still open at the end.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"function(being){ while (1) {", 0},
        {"function(being){ while (x < 1) {", 0},
        {"function(being){ while (1)", SCRIPT_ERROR_WITHOUT_BRACE},
        {"function(being){ while (", SCRIPT_ERROR_FIRST_VALUE},
        {"function(being){ if (x < ", SCRIPT_ERROR_SECOND_VALUE},
        {"function(being){ speed = 1 +", SCRIPT_ERROR_SECOND_VALUE},
        {"function(being){ speed", SCRIPT_ERROR_INPUT_WITHOUT_EQUALS},
        {"function(being){ run(", SCRIPT_ERROR_FIRST_VALUE},
        {"function(being){ speed = 1 + 2", SCRIPT_ERROR_WRONG_END},
        {"function(being){ { { }", SCRIPT_ERROR_LINE_START},
        {"function(being){ if (1) { } } } }", SCRIPT_ERROR_TOO_MANY_CLOSE},
        {"function(a){ { } function(being){ }", SCRIPT_ERROR_NO_CLOSE},
    };
    for (const auto &[text, code] : cases) {
        reports_reset();
        const int32_t result = run(text);
        if (code == 0) {
            EXPECT_EQ(result, 0) << text << " / " << first_report();
        } else {
            EXPECT_EQ(result, -1) << text;
            ASSERT_FALSE(reports().empty()) << text;
            EXPECT_EQ(reports().back(), script_error_message(code)) << text;
        }
    }
}

TEST_F(ScriptHostile, TokenCodeCutInsideATokenOrAStatement)
{
    // Each of these marks takes a second byte, so a tail that ends in one stops halfway through a
    // token.
    const uint8_t t = SCRIPT_TOKEN_NAME;
    const uint8_t n = SCRIPT_TOKEN_NUMBER;
    const uint8_t o = SCRIPT_TOKEN_OPERATOR;
    // The seven bytes of "function(being){", which put a tail inside main instead of at the start
    // of the code.
    const std::vector<uint8_t> main_start = {t, SCRIPT_FUNCTION, '(', t, SCRIPT_BEING, ')', '{'};
    const std::vector<std::vector<uint8_t>> tails = {
        {t},
        {t, SCRIPT_SPEED},
        {t, SCRIPT_SPEED, o},
        {t, SCRIPT_SPEED, o, SCRIPT_OP_ASSIGN},
        {t, SCRIPT_SPEED, o, SCRIPT_OP_ASSIGN, n},
        {t, SCRIPT_SPEED, o, SCRIPT_OP_ASSIGN, n, 1},
        {t, SCRIPT_SPEED, o, SCRIPT_OP_ASSIGN, n, 1, o, 1, n},
        {t, SCRIPT_SPEED, o, SCRIPT_OP_ASSIGN, n, 1, o, 1, n, 1},
        {t, SCRIPT_WHILE},
        {t, SCRIPT_WHILE, '('},
        {t, SCRIPT_WHILE, '(', n, 1},
        {t, SCRIPT_WHILE, '(', n, 1, ')'},
        {t, SCRIPT_IF, '(', n, 0, ')', '{', t},
        {t, SCRIPT_RUN, '(', t},
        {t, SCRIPT_RUN, '(', t, 200, ')'},
        {t, SCRIPT_FUNCTION, '(', t, 200, ')', '{', n},
        {n, 255, o, 200},
        {'}'},
    };
    // Without numbers only the four bytes of the count follow the code, so a
    // read more than four bytes past its end leaves the block.
    for (const std::vector<uint8_t> &tail : tails) {
        for (bool in_main : {false, true}) {
            for (bool with_numbers : {false, true}) {
                // Each tail runs four ways, outside or inside main and without or with a number,
                // so the 18 tails make 72 scripts.
                std::vector<uint8_t> tokens = in_main ? main_start : std::vector<uint8_t>{};
                tokens.insert(tokens.end(), tail.begin(), tail.end());
                from_code(tokens, with_numbers ? std::vector<int32_t>{5} : std::vector<int32_t>{});
                run_survives("tail of " + std::to_string(tail.size()));
            }
        }
    }
    from_code({});
    run_survives("empty code");
    EXPECT_EQ(reports().back(), "No main code");
}

TEST_F(ScriptHostile, RandomTokenSoups)
{
    // Besides syntax and names the list holds edge values: 0 as a divisor, and 2147483647, which
    // wraps when 1 is added.
    const std::vector<std::string> words = {
        "function",
        "run",
        "while",
        "if",
        "being",
        "speed",
        "x",
        "y",
        "f",
        "(",
        ")",
        "{",
        "}",
        ";",
        "=",
        "+",
        "<",
        "==",
        ">>",
        "/",
        "%",
        "0",
        "1",
        "7",
        "2147483647",
        "\"t\"",
        "select_being",
        "brain_value",
        "brain_x",
        "test_x",
        "biology_output",
        "energy",
        "random",
        "location_x",
        "facing",
        "goal_type",
    };
    // A fixed seed repeats the same soups, so a failing text comes back on the next run. Changing
    // the word list or the order of draws changes the texts.
    random_seed seed = {0x2468, 0x1357};
    for (int soup = 0; soup < SOUPS; soup++) {
        // About half the soups start inside main, where statements can run at once; the others
        // must form a main by chance.
        std::string text = (random_next(seed) & 1) ? "function(being){" : "";
        const int count = 1 + random_next(seed) % 40;
        for (int i = 0; i < count; i++) {
            text += words[random_next(seed) % words.size()];
            // The space keeps neighbours apart: "1" and "7" would otherwise join into 17, and two
            // "=" into "==".
            text += ' ';
        }
        survive(text);
    }
}

TEST_F(ScriptHostile, RandomBytes)
{
    random_seed seed = {0x0F0F, 0xA5A5};
    for (int soup = 0; soup < SOUPS; soup++) {
        // Text of any bytes, and token code of the bytes the interpreter knows.
        std::string text;
        std::vector<uint8_t> tokens;
        // From 0 to 63 bytes, so empty text and empty token code turn up too.
        const int count = random_next(seed) % 64;
        for (int i = 0; i < count; i++) {
            text += static_cast<char>(random_next(seed) & 255);
            static constexpr uint8_t code_bytes[] = {'t', 'n', '=', '(', ')', '{', '}', ';'};
            const uint16_t draw = random_next(seed);
            // One draw in four gives its high byte, which can be any value; the others pick from
            // the table by bits 2 to 4. 0x4104 gives 0x41, and 7 gives entry 1, 'n'.
            tokens.push_back((draw & 3) == 0 ? static_cast<uint8_t>(draw >> 8) : code_bytes[(draw >> 2) % 8]);
        }
        survive(text);
        from_code(tokens, {3, -1});
        run_survives("token soup " + std::to_string(soup));
    }
}

TEST_F(ScriptHostile, NamesOfEveryLength)
{
    for (size_t length = 1; length <= 40; length++) {
        const std::string name(length, 'q');
        const std::string text = "function(being){ " + name + " = 4; speed = " + name + "; }";
        // Thirty characters is the longest name that compiles. At 31 compile returns null, with
        // the message for a script that is too large.
        if (length <= 30) {
            EXPECT_EQ(run(text), 0) << length;
            EXPECT_EQ(ape(0).delta.velocity[0], 4);
        } else {
            reports_reset();
            EXPECT_EQ(compile(text), nullptr) << length;
            EXPECT_EQ(first_report(), "Maximum script size reached");
        }
    }
}

} // namespace

} // namespace hostile_test
