#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/file.h"
#include "support/reports.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace packed_test {

namespace {

// Two sections: a box (code 16) with fields of every number kind, and a shelf (code 32).
const packed_token_row box_table[] = {
    {"boxes{", 0x10, 0, 0, "Box definition"}, {"width=", 0x11, 1, 0, "Width"},
    {"flags=", 0x13, 1, 1, "Flags"},          {"depth=", 0x12, 2, 2, "Depth pair"},
    {"total=", 0x16, 1, 8, "Total"},          {"shelf{", 0x20, 0, 0, "Shelf definition"},
    {"items=", 0x22, 3, 12, "Items"},         {"", 0, 0, 0, nullptr},
};

struct PackedReader : ::testing::Test {
    std::vector<uint8_t> staging = std::vector<uint8_t>(packed_staging_size(box_table), 0);
    error_log log{};
    packed_reader reader = packed_reader_start(&log);
    file_buffer *buffer = nullptr;

    void TearDown() override { file_buffer_free(buffer); }

    // Loads text as a read file would be, compacted, ready at location 0.
    void load(const std::string &text)
    {
        // Lets a test load several texts in turn; the reader and the staging bytes are not reset.
        // The size is taken from location before compacting, and location returns to 0 last, since
        // reading starts from it.
        file_buffer_free(buffer);
        buffer = file_buffer_new();
        for (char c : text)
            ASSERT_EQ(file_put_byte(buffer, static_cast<uint8_t>(c)), 0);
        buffer->size = buffer->location;
        file_compact(buffer);
        buffer->location = 0;
    }

    int32_t section()
    {
        return packed_read_section(&reader, buffer, staging.data(), static_cast<uint32_t>(staging.size()), box_table);
    }

    uint16_t word_at(size_t at) const
    {
        uint16_t word;
        // Copied bytewise, because an offset into a byte vector need not be aligned for a direct
        // 16-bit read.
        std::memcpy(&word, staging.data() + at, 2);
        return word;
    }

    uint32_t long_at(size_t at) const
    {
        uint32_t value;
        std::memcpy(&value, staging.data() + at, 4);
        return value;
    }
};

} // namespace

TEST_F(PackedReader, StagingSizeIsTheFurthestValue)
{
    // The items row reaches furthest: offset 12 plus three two-byte values ends at 18.
    EXPECT_EQ(staging.size(), 18u);
    const packed_token_row block_table[] = {
        {"pixel{", 0x10, 0, 0, ""}, {"image=", 0x15, 2, 100, ""}, {"", 0, 0, 0, nullptr}};
    EXPECT_EQ(packed_staging_size(block_table), 102u); // block rows count a byte per value
}

TEST_F(PackedReader, ReadsSectionsSpreadOverLinesAndComments)
{
    load("boxes{ wid/* inside */th=20 0;flags=7;\n"
         "  depth = 65535 , 12 ;\r\n"
         "  total=4294967295;\n"
         "};\n"
         "/* a shelf */ shelf{items=1,2,3;};");
    EXPECT_EQ(section(), 16);
    EXPECT_EQ(staging[0], 200);
    EXPECT_EQ(staging[1], 7);
    EXPECT_EQ(word_at(2), 65535);
    EXPECT_EQ(word_at(4), 12);
    EXPECT_EQ(long_at(8), 4294967295u);
    EXPECT_EQ(section(), 32);
    EXPECT_EQ(word_at(12), 1);
    EXPECT_EQ(word_at(14), 2);
    EXPECT_EQ(word_at(16), 3);
    EXPECT_EQ(section(), PACKED_END);
    EXPECT_EQ(error_log_count(&log), 0);
}

TEST_F(PackedReader, EndAndSectionEndCodes)
{
    load("};");
    EXPECT_EQ(section(), PACKED_NO_SECTION);

    load("");
    EXPECT_EQ(section(), PACKED_END);

    // A file that ends inside a section: its values stay.
    load("boxes{width=9;depth=4,5;");
    EXPECT_EQ(section(), PACKED_END);
    EXPECT_EQ(staging[0], 9);
    EXPECT_EQ(word_at(2), 4);
    EXPECT_EQ(word_at(4), 5);
    // A value cut short by the end is a failure, not the end of data.
    load("boxes{depth=6,");
    EXPECT_EQ(section(), -1);
    EXPECT_EQ(last_report(&log), "Expected number not found");
    EXPECT_EQ(word_at(2), 6);

    // A second start of the open section changes nothing.
    load("boxes{width=1;boxes{width=2;};};");
    EXPECT_EQ(section(), 16);
    EXPECT_EQ(staging[0], 2);
    EXPECT_EQ(section(), PACKED_NO_SECTION);
}

TEST_F(PackedReader, TokensAndTheirResults)
{
    load("depth=};xyzzy=");
    EXPECT_EQ(packed_read_token(&log, buffer, box_table), 3);
    EXPECT_EQ(packed_read_token(&log, buffer, box_table), PACKED_SECTION_END);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(packed_read_token(&log, buffer, box_table), -1);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "String length : 14\nActual size : 14\nString location : 14\nFailed text xyzzy=\n"
                       "Failed text 120\nFailed text 121\nFailed text 122\nFailed text 122\nFailed text 121\n"
                       "Failed text 61\n");
    EXPECT_EQ(last_report(&log), "xyzzy=");
    EXPECT_EQ(packed_read_token(&log, buffer, box_table), PACKED_END);
    EXPECT_EQ(buffer->location, 14u);

    // The file's own bytes go to the terminal with their control bytes escaped.
    load(std::string("ab\x1b[2\x7f", 6));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(packed_read_token(&log, buffer, box_table), -1);
    const std::string shown = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("Failed text ab\\x1B[2\\x7F\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Failed text 27\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_EQ(last_report(&log), "ab\\x1B[2\\x7F");

    // A NUL ends the data and is consumed.
    load(std::string("\0boxes{", 7));
    EXPECT_EQ(packed_read_token(&log, buffer, box_table), PACKED_END);
    EXPECT_EQ(buffer->location, 1u);
}

TEST_F(PackedReader, FailuresReportTheirMessage)
{
    struct failing_case {
        const char *text;
        const char *report;
    };
    const failing_case cases[] = {
        {"boxes{width=256;};", "Expected byte too big"},
        {"boxes{flags=300;};", "Expected byte too big"},
        {"boxes{depth=65536,1;};", "Expected two byte too big"},
        {"boxes{total=4294967296;};", "Expected number too big"},
        {"boxes{total=99999999999;};", "Expected number too big"},
        {"boxes{width=-1;};", "Expected number not found"},
        {"boxes{width=;};", "Expected number not found"},
        {"boxes{depth=1;2;};", "Number ends incorrectly"},
        {"boxes{width=1,};", "Number ends incorrectly"},
        {"boxes{width=1};", "Number ends incorrectly"},
        {"width=1;};", "{ expected in the file"},
        {"boxes{items=1,2,3;};", "Wrong start in file"},
        {"boxes{wodth=1;};", "Unknown command"},
    };
    for (const failing_case &c : cases) {
        reports_clear(&log);
        load(c.text);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(section(), -1) << c.text;
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(last_report(&log), c.report) << c.text;
        // The next read starts with no section open.
        load("shelf{items=4,5,6;};");
        EXPECT_EQ(section(), 32) << c.text;
    }
}

TEST_F(PackedReader, ValuesStoredBeforeAFailureStay)
{
    load("boxes{width=5;depth=7,70000;};");
    EXPECT_EQ(section(), -1);
    EXPECT_EQ(staging[0], 5);
    EXPECT_EQ(word_at(2), 7);
    // 70000 is above 65535 and is refused before the write, so its slot keeps the initial zero
    // while the 7 before it stays.
    EXPECT_EQ(word_at(4), 0);
}

TEST_F(PackedReader, TableRowsOutsideTheStagingRecordAreRefused)
{
    const packed_token_row wide_table[] = {
        {"boxes{", 0x10, 0, 0, ""},
        {"width=", 0x16, 2, 12, ""}, // second value would end at byte 20
        {"kinda=", 0x14, 1, 0, ""}, // no such element kind
        {"", 0, 0, 0, nullptr},
    };
    std::vector<uint8_t> small(16, 0);
    load("boxes{width=1,2;};");
    EXPECT_EQ(packed_read_section(&reader, buffer, small.data(), 16, wide_table), -1);
    EXPECT_EQ(last_report(&log), "Value outside staging record");
    uint32_t first;
    std::memcpy(&first, small.data() + 12, 4);
    EXPECT_EQ(first, 1u);

    load("boxes{kinda=1;};");
    EXPECT_EQ(packed_read_section(&reader, buffer, small.data(), 16, wide_table), -1);
    EXPECT_EQ(last_report(&log), "Type not found");
}

TEST_F(PackedReader, BlockValues)
{
    std::string text = "BAAABAAABiii";
    for (int i = 4; i < 32768; i++)
        text += "AAA";
    load(text + ";");
    std::vector<uint8_t> block(PACKED_BLOCK_SIZE, 0xEE);
    EXPECT_EQ(packed_read_value(&log, buffer, PACKED_BLOCK, false, block.data(), PACKED_BLOCK_SIZE), 0);
    const uint16_t expected[] = {1, 41, 1681, static_cast<uint16_t>(40 * (1 + 41 + 1681))};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(block[2 * i] | (block[2 * i + 1] << 8), expected[i]) << i;
    EXPECT_EQ(block[PACKED_BLOCK_SIZE - 1], 0);

    load(text + ",");
    EXPECT_EQ(packed_read_value(&log, buffer, PACKED_BLOCK, false, block.data(), PACKED_BLOCK_SIZE), -1);
    EXPECT_EQ(last_report(&log), "Packed ends incorrectly");

    // A cut block reads missing letters as zero without leaving the buffer.
    load("BAA");
    EXPECT_EQ(packed_read_value(&log, buffer, PACKED_BLOCK, true, block.data(), PACKED_BLOCK_SIZE), -1);
    EXPECT_EQ(last_report(&log), "Packed ends incorrectly");
    EXPECT_EQ(buffer->location, 3u);

    EXPECT_EQ(packed_read_value(&log, buffer, PACKED_BLOCK, true, block.data(), PACKED_BLOCK_SIZE - 1), -1);
    EXPECT_EQ(last_report(&log), "Value outside staging record");
}

TEST_F(PackedReader, Describe)
{
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(packed_describe(&log, box_table, nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              " boxes Box definition\n  width Width\n  flags Flags\n  depth Depth pair\n  total Total\n"
              " shelf Shelf definition\n  items Items\n");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(packed_describe(&log, box_table, "boxes"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              " boxes Box definition\n  width Width\n  flags Flags\n  depth Depth pair\n  total Total\n");

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(packed_describe(&log, box_table, "items"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  items Items\n");

    for (const char *name : {"boxe", "boxess", "nothe"}) {
        reports_clear(&log);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(packed_describe(&log, box_table, name), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << name;
        EXPECT_EQ(last_report(&log), "String not found") << name;
    }
}

} // namespace packed_test
