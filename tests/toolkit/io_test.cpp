#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/io.h"
#include "support/reports.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace io_test {

TEST(TextLength, BoundsAndNulls)
{
    EXPECT_EQ(text_length("abcdef", 3), 3);
    EXPECT_EQ(text_length("abcdef", 100), 6);
    EXPECT_EQ(text_length("", 10), 0);
    // Null is answered before the limit is looked at: with limit 0 a null text gives 0, while real
    // text gives -1.
    EXPECT_EQ(text_length(nullptr, 10), 0);
    EXPECT_EQ(text_length(nullptr, 0), 0);
    EXPECT_EQ(text_length("abc", 0), -1);
    EXPECT_EQ(text_length("abc", -5), -1);
}

TEST(TextFind, MatchesAndTheMissedOverlap)
{
    const char *run = "run 2 days";
    // The result is the index just past the match, not its start: "days" fills bytes 6 to 9, so 10
    // comes back.
    EXPECT_EQ(text_find(run, 0, 10, "days", 4), 10);
    EXPECT_EQ(text_find(run, 0, 9, "days", 4), -1); // the end is excluded
    EXPECT_EQ(text_find(run, 0, 10, "run", 3), 3); // the begins-with test of the callers
    // The second a breaks the match begun at the first one and does not count as a new start, so
    // the result is -1 although "ab" stands at index 1.
    EXPECT_EQ(text_find("aab", 0, 3, "ab", 2), -1);
    EXPECT_EQ(text_find("xab", 0, 3, "ab", 2), 3);
    EXPECT_EQ(text_find("ab", 0, 2, "abc", 3), -1);
    EXPECT_EQ(text_find("abab", 1, 4, "ab", 2), 4);
}

TEST(TextLower, OnlyTheGivenBytes)
{
    char text[] = "HeLLo World";
    EXPECT_EQ(text_lower(text, 5), 5);
    EXPECT_STREQ(text, "hello World");
    // These are the ASCII neighbours of both letter ranges. A range one too wide would turn @ into
    // a backtick or [ into {.
    char symbols[] = "@[`{AZ";
    text_lower(symbols, 6);
    EXPECT_STREQ(symbols, "@[`{az");
}

TEST(TextNumber, ValuesDecimalsAndReports)
{
    error_log log{};
    struct number_case {
        const char *text;
        int32_t result, value, decimals;
    };
    const number_case parsed[] = {
        {"42", 2, 42, 0},         {"-7", 1, -7, 0},  {"3.25", 3, 325, 2},
        {"12.5", 3, 125, 1},      {"-.5", 1, -5, 1}, {"-", 0, 0, 0},
        {"0", 1, 0, 0},           {"7.", 1, 7, 0},   {"2147483647", 10, 2147483647, 0},
        {"4294967296", 10, 0, 0}, // every digit kept, wrapping in 32 bits
    };
    for (const number_case &c : parsed) {
        int32_t value = 99;
        int32_t decimals = 99;
        EXPECT_EQ(text_number(&log, c.text, &value, &decimals), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(decimals, c.decimals) << c.text;
    }

    struct failing_case {
        const char *text;
        const char *report;
    };
    const failing_case failing[] = {
        {"1.2.3", "double decimal point in number"},  {"4x", "number contains non-numeric value"},
        {"--1", "number contains non-numeric value"}, {"1-", "number contains non-numeric value"},
        {" 1", "number contains non-numeric value"},
    };
    for (const failing_case &c : failing) {
        reports_clear(&log);
        int32_t value = 99;
        int32_t decimals = 98;
        EXPECT_EQ(text_number(&log, c.text, &value, &decimals), -1) << c.text;
        EXPECT_EQ(value, 99) << c.text;
        EXPECT_EQ(decimals, 98) << c.text;
        EXPECT_EQ(error_log_count(&log), 1) << c.text;
        EXPECT_EQ(last_report(&log), c.report) << c.text;
    }

    reports_clear(&log);
    int32_t value = 99;
    int32_t decimals = 98;
    EXPECT_EQ(text_number(&log, "", &value, &decimals), -1);
    EXPECT_EQ(text_number(&log, nullptr, &value, &decimals), -1);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(error_log_count(&log), 0);
}

TEST(TextFromUnsigned, DigitsAndRoom)
{
    char text[16];
    text_from_unsigned(text, 0u);
    EXPECT_STREQ(text, "0");
    text_from_unsigned(text, 4294967295u);
    EXPECT_STREQ(text, "4294967295");
    text_from_unsigned(text, 1000u);
    EXPECT_STREQ(text, "1000");
    text_from_unsigned(text, 9u);
    EXPECT_STREQ(text, "9");
    // Filled without a zero byte, so the comparison depends on the terminator being written. Four
    // bytes hold the first three digits and that terminator.
    char small[4] = {'x', 'x', 'x', 'x'};
    text_from_unsigned(small, sizeof(small), 123456u);
    EXPECT_STREQ(small, "123");
}

TEST(TextCopy, BoundedCopy)
{
    char *copy = text_copy("abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    text_free(copy);
    // Null yields an allocated empty string, which has to be freed like any other copy.
    copy = text_copy(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    text_free(copy);
    const std::string long_text(5000, 'q');
    copy = text_copy(long_text.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::strlen(copy), 4096u);
    text_free(copy);
}

TEST(TextAppend, GrowsLengthAndStopsAtTheEnd)
{
    char line[8];
    // The length is both input and output: it tells where the next append writes, so line needs no
    // initial content. At 7 only the terminator's byte is left, and further text is dropped.
    size_t length = 0;
    text_append(line, "abc", &length);
    text_append(line, "de", &length);
    EXPECT_STREQ(line, "abcde");
    EXPECT_EQ(length, 5u);
    text_append(line, "fghij", &length);
    EXPECT_STREQ(line, "abcdefg");
    EXPECT_EQ(length, 7u);
    text_append(line, "z", &length);
    EXPECT_STREQ(line, "abcdefg");
}

TEST(TextColumnLine, ThirdColumnPlacement)
{
    char line[TEXT_LINE_SIZE];
    text_column_line(line, "help", "[(command)]", "Displays a list of all the commands", 28);
    // One leading space plus the column width of 28 puts the third text at index 29.
    EXPECT_EQ(std::string(line).find("Displays"), 29u);
    EXPECT_EQ(std::string(line, 6), " help ");

    // 27 bytes or more of first and second together: no spaces before the third.
    text_column_line(line, "abcdefghijklm", "nopqrstuvwxyzA", "T", 28);
    // 1 + 13 + 1 + 14 bytes make 29, so the T already stands at its column.
    EXPECT_STREQ(line, " abcdefghijklm nopqrstuvwxyzAT");

    char small[10];
    text_column_line(small, "a", "b", "third", 28);
    EXPECT_STREQ(small, " a b     ");
}

TEST(TextJoin, JoinsAppendsAndEndsLines)
{
    char line[TEXT_LINE_SIZE];
    text_join(line, "one", "", nullptr, true);
    EXPECT_STREQ(line, "one\r\n");
    const size_t length = std::strlen(line);
    EXPECT_EQ(line[length - 2], 13);
    EXPECT_EQ(line[length - 1], 10);

    text_join(line, "ab", "cd", "ef", false);
    // The destination may also be the first source: its text stays and the others follow it.
    text_join(line, line, "gh", "", false);
    EXPECT_STREQ(line, "abcdefgh");

    char small[6];
    text_join(small, "abc", "def", "ghi", true);
    // Five bytes fit before the terminator, so the rest of the text and the requested line ending
    // are both cut.
    EXPECT_STREQ(small, "abcde");
    text_join(small, small, "x", "", false);
    EXPECT_STREQ(small, "abcde");
}

TEST(TextEscapeControls, ControlBytesBecomeHexAndTheRestStays)
{
    struct row {
        std::string text;
        std::string shown;
    };
    const std::vector<row> rows = {
        {"plain name.json", "plain name.json"},
        {"a\x1b[2Jb", "a\\x1B[2Jb"},
        {"\r\n\t", "\\x0D\\x0A\\x09"},
        {"\x7f\x01", "\\x7F\\x01"},
        {"caf\xc3\xa9", "caf\xc3\xa9"}, // bytes above 127 are text, such as UTF-8
        {"", ""},
    };
    for (const row &r : rows) {
        char shown[64];
        text_escape_controls(shown, r.text.c_str());
        EXPECT_EQ(std::string(shown), r.shown) << r.shown;
    }
    // Cut whole: an escape that does not fit is left out, never half written.
    char small[6];
    // An escape takes four bytes. After "ab" that makes seven with the terminator, and small has
    // six.
    text_escape_controls(small, "ab\x1b");
    EXPECT_STREQ(small, "ab");
    text_escape_controls(small, sizeof(small), nullptr);
    EXPECT_STREQ(small, "");
}

} // namespace io_test
