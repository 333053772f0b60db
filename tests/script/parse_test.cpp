#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/parse.h"
#include "script_fixture.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace parse_test {

namespace {

// These three bytes mark the kind of a token and are followed by one index byte into the names,
// numbers or operators. Semicolons and brackets have no kind byte and stand in the code as their
// own character.
constexpr uint8_t T = SCRIPT_TOKEN_NAME;
constexpr uint8_t N = SCRIPT_TOKEN_NUMBER;
constexpr uint8_t O = SCRIPT_TOKEN_OPERATOR;
// The first name in a text that is not a fixed one gets this index, the next new one gets the
// index after it, and a repeated name keeps its own.
constexpr uint8_t FIRST_USER = SCRIPT_FIXED_NAMES;

class ScriptParse : public ::testing::Test {
  protected:
    void SetUp() override { reports_reset(); }
};

// Parses text, expects failure with code's message as the one report.
void expect_parse_error(const std::string &text, int32_t code)
{
    // Without this, reports from an earlier text in the same test would count towards the single
    // one expected below.
    reports_reset();
    compiled_script *script = compile(text);
    EXPECT_EQ(script, nullptr) << text;
    script_free(script);
    // A failed ASSERT leaves this helper only, so the calling test goes on with its next text. It
    // also keeps first_report() from being compared when the log is empty or holds too much.
    ASSERT_EQ(reports().size(), 1u) << text;
    EXPECT_EQ(first_report(), script_error_message(code)) << text;
}

TEST_F(ScriptParse, FixedNamesStandAtTheirIndices)
{
    const script_name_table &names = script_context().names;
    const std::vector<std::pair<int, const char *>> expected = {
        {0, "function"},
        {1, "run"},
        {2, "while"},
        {3, "if"},
        {4, "vector_x"},
        {8, "biology_area"},
        {24, "biology_eagle"},
        {25, "biology_output"},
        {26, "hungry"},
        {41, "weather"},
        {42, "brain_value"},
        {45, "speed"},
        {53, "goal_type"},
        {63, "select_being"},
        {66, "biology_operator"},
        {68, "preference_mate_height_male"},
        {80, "preference_chat"},
        {83, "attention_body_index"},
        {89, "shout_family_last"},
        {99, "social_graph_family_last"},
        {111, "memory_affect"},
        {112, "being"},
    };
    for (const auto &[index, name] : expected) {
        EXPECT_STREQ(names[static_cast<size_t>(index)].data(), name) << index;
    }
    // Every fixed name compiles to its own index, so none is shadowed by a user name.
    for (int i = 0; i < SCRIPT_FIXED_NAMES; i++) {
        compiled_script *script = compile(std::string(names[static_cast<size_t>(i)].data()) + ";");
        ASSERT_NE(script, nullptr) << i;
        EXPECT_EQ(token_code(script), (std::vector<uint8_t>{T, static_cast<uint8_t>(i), ';'})) << i;
        script_free(script);
    }
}

TEST_F(ScriptParse, SpacingAndCommentsDoNotChangeTheCode)
{
    compiled_script *spaced = compile("a = b + 1;");
    compiled_script *tight = compile("a=b+1;");
    // The empty comment sits right behind the plus sign. Comments have to go before operators are
    // gathered, or the slash and stars would join the plus in one run that is no operator.
    compiled_script *commented = compile("a /* the result */ =\r\n\tb +/**/1 ;");
    ASSERT_NE(spaced, nullptr);
    ASSERT_NE(tight, nullptr);
    ASSERT_NE(commented, nullptr);
    // a is the first new name and b the second. The literal 1 is written as index 1 because it is
    // the first number stored, not because its value is 1.
    const std::vector<uint8_t> expected = {T, FIRST_USER, O,  SCRIPT_OP_ASSIGN, T, FIRST_USER + 1, O, SCRIPT_OP_PLUS,
                                           N, 1,          ';'};
    EXPECT_EQ(token_code(spaced), expected);
    EXPECT_EQ(token_code(tight), expected);
    EXPECT_EQ(token_code(commented), expected);
    EXPECT_EQ(tail_numbers(spaced), std::vector<int32_t>{1});
    script_free(spaced);
    script_free(tight);
    script_free(commented);
}

TEST_F(ScriptParse, ModulusStatementAndCodeLayout)
{
    compiled_script *script = compile("x = 5 % 2; y = 70000;");
    ASSERT_NE(script, nullptr);
    // The numbers 5, 2 and 70000 take indices 1, 2 and 3 across both statements. The rows hold 11
    // and 7 bytes, 18 in all, so the length word below is 22.
    const std::vector<uint8_t> expected = {
        T, FIRST_USER,     O, SCRIPT_OP_ASSIGN, N, 1, O,  SCRIPT_OP_MODULUS, N, 2, ';',
        T, FIRST_USER + 1, O, SCRIPT_OP_ASSIGN, N, 3, ';'};
    EXPECT_EQ(token_code(script), expected);
    // Length counts its own four bytes; then the count (index 0 included) and
    // the numbers, least significant byte first.
    const uint32_t length = 4 + static_cast<uint32_t>(expected.size());
    EXPECT_EQ(code_word(script, 0), length);
    // One byte can be compared with the whole length because 22 fits in the lowest byte.
    EXPECT_EQ(script->code->data[0], length);
    // The count stands directly after the token code, at byte 22. It is 4 for three stored numbers
    // because index 0 is counted without being written.
    EXPECT_EQ(code_word(script, length), 4u);
    EXPECT_EQ(tail_numbers(script), (std::vector<int32_t>{5, 2, 70000}));
    // The numbers start at byte 26, four bytes each, so the third one, 70000, begins at 22 + 12 =
    // 34.
    EXPECT_EQ(script->code->data[length + 12], 0x70); // 70000 = 0x11170
    EXPECT_EQ(script->code->data[length + 13], 0x11);
    // The count and three numbers take 16 bytes, so writing ends at byte 38.
    EXPECT_EQ(script->code->location, length + 16);
    EXPECT_EQ(script->main_name, SCRIPT_MAIN_NAME);
    script_free(script);
}

TEST_F(ScriptParse, RunsAreMaximalAndBracketsAreCopied)
{
    // A digit ends a name; two brackets are one run written as two bytes.
    compiled_script *script = compile("function(being){if((x1)){}}");
    ASSERT_NE(script, nullptr);
    // x1 becomes the name x followed by the number 1, and the parse accepts the two side by side.
    const std::vector<uint8_t> expected = {T, SCRIPT_FUNCTION, '(', T, SCRIPT_BEING, ')', '{', T,   SCRIPT_IF, '(', '(',
                                           T, FIRST_USER,      N,   1, ')',          ')', '{', '}', '}'};
    EXPECT_EQ(token_code(script), expected);
    script_free(script);
}

TEST_F(ScriptParse, OperatorRunsMustBeOneOperator)
{
    // Every operator of the table compiles to its index.
    for (int i = 0; i < SCRIPT_OPERATOR_COUNT; i++) {
        compiled_script *script = compile(std::string("a") + script_operators[static_cast<size_t>(i)] + "b;");
        ASSERT_NE(script, nullptr) << script_operators[static_cast<size_t>(i)];
        EXPECT_EQ(token_code(script),
                  (std::vector<uint8_t>{T, FIRST_USER, O, static_cast<uint8_t>(i), T, FIRST_USER + 1, ';'}));
        script_free(script);
    }
    // Spaces do not part operators: "= -" closes up to "=-", which is not in the table, so a
    // negative literal is refused whichever side the space is on. In the same way "= !" becomes
    // "=!", and "//" starts no comment.
    const std::vector<std::string> refused = {"x = -1;",  "x = 1 // 2;",  "x = !y;",
                                              "x === y;", "x = 1 <<= 2;", "x =- 1;"};
    for (const std::string &text : refused) {
        expect_parse_error(text, SCRIPT_ERROR_SYNTAX_BUFFER);
    }
}

TEST_F(ScriptParse, BytesOutsideTheLanguageAreRefused)
{
    // The explicit length of 7 keeps the zero byte and the semicolon after it; a string built from
    // the bare literal would end at the zero.
    const std::vector<std::string> refused = {"x = 1.5;", "x = 1, y = 2;", "x = 1 # 2;", std::string("x = 1\0;", 7),
                                              "x = 'a';"};
    for (const std::string &text : refused) {
        expect_parse_error(text, SCRIPT_ERROR_SYNTAX_CONVERT);
    }
    // The same bytes inside a text are part of it.
    compiled_script *script = compile("x = \"1.5, #'\";");
    EXPECT_NE(script, nullptr);
    script_free(script);
}

TEST_F(ScriptParse, RunLengthLimit)
{
    const std::string name30(30, 'a');
    compiled_script *script = compile(name30 + " = 1;");
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ((script_context().names)[FIRST_USER].data(), name30.c_str());
    script_free(script);
    expect_parse_error(std::string(31, 'a') + " = 1;", SCRIPT_ERROR_MAX_SIZE);
    expect_parse_error("x = " + std::string(31, '1') + ";", SCRIPT_ERROR_MAX_SIZE);
    expect_parse_error("x = \"" + std::string(29, 'q') + "\";", SCRIPT_ERROR_MAX_SIZE);
    // Thirty bytes of text, quotes included, are still one token.
    script = compile("x = \"" + std::string(28, 'q') + "\";");
    EXPECT_NE(script, nullptr);
    script_free(script);
}

TEST_F(ScriptParse, NumberLiterals)
{
    compiled_script *zero = compile("x = 0;");
    ASSERT_NE(zero, nullptr);
    // Index 0 stands for the value zero, so a literal 0 adds nothing to the tail.
    EXPECT_EQ(token_code(zero), (std::vector<uint8_t>{T, FIRST_USER, O, SCRIPT_OP_ASSIGN, N, 0, ';'}));
    EXPECT_TRUE(tail_numbers(zero).empty());
    script_free(zero);

    compiled_script *largest = compile("x = 2147483647; y = 2147483647;");
    ASSERT_NE(largest, nullptr);
    // The literal is used twice but stored once, as equal values share an index.
    EXPECT_EQ(tail_numbers(largest), std::vector<int32_t>{2147483647});
    script_free(largest);

    // Past 2^31 - 1 is refused, also where 32-bit arithmetic would wrap back into range.
    for (const char *literal : {"2147483648", "4294967295", "4294967296", "4294967297", "9999999999",
                                "000000000000002147483648", "99999999999999999999999999999"}) {
        SCOPED_TRACE(literal);
        // Each literal stays within thirty digits, otherwise the size error would come first.
        // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits.
        expect_parse_error("x = " + std::string(literal) + ";", SCRIPT_ERROR_NUMBER_RANGE);
    }
    compiled_script *padded = compile("x = 0000000000002147483647;");
    ASSERT_NE(padded, nullptr);
    // Leading zeros use up run length but do not affect the range check.
    EXPECT_EQ(tail_numbers(padded), std::vector<int32_t>{2147483647});
    script_free(padded);
}

TEST_F(ScriptParse, TextsAreHashedNumbers)
{
    compiled_script *two = compile("x = \"apple\"; y = \"pear\";");
    ASSERT_NE(two, nullptr);
    // The hash covers the quotes as well as the letters, and its 32 bits are stored as a signed
    // number, which may be negative.
    EXPECT_EQ(tail_numbers(two), (std::vector<int32_t>{static_cast<int32_t>(hash_fnv1("\"apple\"")),
                                                       static_cast<int32_t>(hash_fnv1("\"pear\""))}));
    script_free(two);

    // The same text twice is one number; spaces inside a text are compacted away.
    compiled_script *same = compile("x = \"apple\"; y = \"ap ple\";");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(tail_numbers(same), std::vector<int32_t>{static_cast<int32_t>(hash_fnv1("\"apple\""))});
    // Each statement is seven bytes with its number index at offset 5, so the second one's lies at
    // 7 + 5 = 12.
    EXPECT_EQ(token_code(same)[5], 1);
    EXPECT_EQ(token_code(same)[12], 1);
    script_free(same);

    // Two texts that touch are one run.
    compiled_script *touching = compile("x = \"a\"\"b\";");
    ASSERT_NE(touching, nullptr);
    // The run is hashed with its two inner quotes, so it is one number and not the hashes of "a"
    // and "b".
    EXPECT_EQ(tail_numbers(touching), std::vector<int32_t>{static_cast<int32_t>(hash_fnv1("\"a\"\"b\""))});
    script_free(touching);
}

TEST_F(ScriptParse, NameTableFillsAt256)
{
    std::string text;
    for (int i = 0; i < SCRIPT_NAME_COUNT - SCRIPT_FIXED_NAMES; i++) {
        text += std::string("v") + static_cast<char>('a' + i / 26) + static_cast<char>('a' + i % 26) + ";";
    }
    compiled_script *full = compile(text); // 143 new names
    ASSERT_NE(full, nullptr);
    const std::vector<uint8_t> code = token_code(full);
    EXPECT_EQ(code[code.size() - 2], 255);
    script_free(full);
    expect_parse_error(text + "onemore;", SCRIPT_ERROR_MAX_VARIABLES);

    // A later parse starts its own names at 113 again.
    compiled_script *again = compile("fresh;");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(token_code(again), (std::vector<uint8_t>{T, FIRST_USER, ';'}));
    EXPECT_STREQ((script_context().names)[FIRST_USER].data(), "fresh");
    script_free(again);
}

TEST_F(ScriptParse, NumberTableFillsAt256)
{
    std::string text;
    for (int i = 1; i < SCRIPT_NUMBER_COUNT; i++) {
        text += "x=" + std::to_string(i) + ";";
    }
    compiled_script *full = compile(text); // 255 numbers and index 0
    ASSERT_NE(full, nullptr);
    // The inner call reads the length, which is also the offset of the count. With 255 statements
    // of seven bytes that is 4 + 1785 = 1789.
    EXPECT_EQ(code_word(full, code_word(full, 0)), 256u);
    EXPECT_EQ(tail_numbers(full).back(), 255);
    script_free(full);
    expect_parse_error(text + "x=256;", SCRIPT_ERROR_MAX_NUMBERS);
    // A value already stored costs nothing.
    compiled_script *repeat = compile(text + "x=17;x=0;");
    EXPECT_NE(repeat, nullptr);
    script_free(repeat);
}

TEST_F(ScriptParse, ParseLeavesTheTextCompacted)
{
    file_buffer *buffer = text_buffer("a = 1; /* gone */");
    compiled_script *script = script_parse(&script_context().log, buffer, SCRIPT_MAIN_NAME, &script_context().names);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(buffer->size, 4u);
    EXPECT_EQ(std::memcmp(buffer->data, "a=1;", 4), 0);
    script_free(script);
    file_buffer_free(buffer);

    // An empty text compiles to empty code.
    compiled_script *empty = compile("");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(token_code(empty).empty());
    EXPECT_EQ(code_word(empty, 4), 1u);
    script_free(empty);
}

TEST(ScriptErrorTable, CodesMessagesAndReport)
{
    ASSERT_EQ(script_error_table.size(), 37u);
    for (int32_t code = 0; code <= 35; code++) {
        EXPECT_EQ(script_error_table[static_cast<size_t>(code)].code, code);
        EXPECT_NE(script_error_table[static_cast<size_t>(code)].explanation, nullptr);
    }
    EXPECT_EQ(script_error_table.back().code, -1);
    const std::vector<std::pair<int32_t, const char *>> messages = {
        {0, "Unknown error"},        {2, "Number out of range"}, {7, "Unknown syntax (parser convert)"},
        {10, "Value out of range"},  {11, "Too many }"},         {20, "if/while not followed by {"},
        {30, "No } to end of file"}, {35, "No main code"},       {36, "Unknown error"},
        {-1, "Unknown error"},       {1000, "Unknown error"},
    };
    for (const auto &[code, message] : messages) {
        EXPECT_STREQ(script_error_message(code), message) << code;
    }
    reports_reset();
    EXPECT_EQ(script_parse_error(&script_context().log, SCRIPT_ERROR_WITHOUT_SEMICOLON), -1);
    EXPECT_EQ(reports(), std::vector<std::string>{"Without ;"});
}

} // namespace

} // namespace parse_test
