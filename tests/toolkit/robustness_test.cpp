// Hostile input for the readers of outside data: every input either parses or
// reports, and nothing reads or writes outside its buffers (the sanitizer
// build checks the bounds, exact-size allocations make any overrun visible).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/file.h"
#include "toolkit/io.h"
#include "toolkit/math.h"
#include "support/reports.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace robustness_test {

namespace {

#ifdef QUILLMOOR_SANITIZED
// Rounds run by each random test. The seeds are constants in the tests, so a failing round comes
// back at the same count on the next run.
constexpr int ROUNDS = 600;
#else
constexpr int ROUNDS = 3000;
#endif

// One section with a field of each element kind the reader knows.
const packed_token_row mixed_table[] = {
    {"alpha{", 0x10, 0, 0, "Mixed section"},
    {"bytea=", 0x11, 2, 0, "Two bytes"},
    {"wordb=", 0x12, 2, 2, "Two words"},
    {"bytec=", 0x13, 1, 6, "Byte read as kind 3"},
    {"longd=", 0x16, 1, 8, "Long"},
    {"blobe=", 0x15, 1, 12, "Block"},
    {"", 0, 0, 0, nullptr},
};
// The block is the table's last field and starts at offset 12, right after the four bytes of the
// long at 8. Staging therefore ends with the block's last byte, and one byte too many lands
// outside the vector.
constexpr uint32_t MIXED_STAGING = 12 + PACKED_BLOCK_SIZE;

// Gives a number from 0 to below - 1 and moves the seed on by two steps. below must not be 0,
// since it is the divisor.
uint32_t draw(random_seed &seed, uint32_t below)
{
    const uint32_t wide = (static_cast<uint32_t>(random_next(seed)) << 16) | random_next(seed);
    return wide % below;
}

// Gives 0 to 12 digits, leading zeros included. Ten digits already reach past 32 bits
// (4294967295), so some of these numbers are too big for any field.
std::string random_digits(random_seed &seed)
{
    std::string digits;
    const uint32_t count = draw(seed, 13);
    for (uint32_t i = 0; i < count; i++)
        digits += static_cast<char>('0' + draw(seed, 10));
    return digits;
}

// Mostly well-formed pieces, with damage mixed in, cut at a random place.
std::string random_packed(random_seed &seed)
{
    static const char *const pieces[] = {
        "alpha{", "bytea=", "wordb=", "bytec=", "longd=", "blobe=", "};",  "xxxxx=", ",",
        ";",      " ",      "\n",     "/*",     "*/",     "/",      "AAA", "iii"};
    std::string text;
    const uint32_t count = draw(seed, 40);
    for (uint32_t i = 0; i < count; i++) {
        // Of 24 choices, 0 to 16 pick one of the 17 pieces, 17 to 20 a run of digits and 21 to 23
        // a single random byte. A piece added to the list has to move these limits too.
        const uint32_t choice = draw(seed, 24);
        if (choice < 17)
            text += pieces[choice];
        else if (choice < 21)
            text += random_digits(seed);
        else
            text += static_cast<char>(draw(seed, 256));
    }
    // The + 1 lets the cut fall at the very end, so some texts stay whole; a cut at 0 gives empty
    // input.
    return text.substr(0, draw(seed, static_cast<uint32_t>(text.size()) + 1));
}

// A buffer whose block is exactly as large as the bytes (at least one byte).
file_buffer exact_buffer(const std::string &bytes)
{
    file_buffer buffer{};
    buffer.size = static_cast<uint32_t>(bytes.size());
    // malloc(0) may return null, so empty input still gets one byte while size stays 0. The caller
    // frees data.
    buffer.data = static_cast<uint8_t *>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty())
        std::memcpy(buffer.data, bytes.data(), bytes.size());
    return buffer;
}

// Bytes 9 to 13 are tab, newline, vertical tab, form feed and carriage return.
bool is_space(uint8_t byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

void read_all_sections(error_log *log, file_buffer &buffer, std::vector<uint8_t> &staging)
{
    packed_reader reader = packed_reader_start(log);
    for (int guard = 0; guard < 1000; guard++) {
        const int32_t result = packed_read_section(&reader, &buffer, staging.data(), MIXED_STAGING, mixed_table);
        ASSERT_TRUE(result == 16 || result == PACKED_END || result == PACKED_NO_SECTION || result == -1) << result;
        ASSERT_LE(buffer.location, buffer.size);
        if (result != 16)
            return;
    }
    FAIL() << "reader did not reach an end";
}

} // namespace

TEST(Robustness, CompactAndPackedReaderOnDamagedText)
{
    error_log log{};
    reports_clear(&log);
    random_seed seed = {0x2B7E, 0x1516};
    std::vector<uint8_t> staging(MIXED_STAGING, 0);
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < ROUNDS; round++) {
        const std::string text = random_packed(seed);
        file_buffer buffer = exact_buffer(text);
        file_compact(&buffer);
        ASSERT_LE(buffer.size, text.size());
        for (uint32_t i = 0; i < buffer.size; i++)
            ASSERT_FALSE(is_space(buffer.data[i])) << text;
        buffer.location = 0;
        read_all_sections(&log, buffer, staging);
        std::free(buffer.data);
    }
    ::testing::internal::GetCapturedStdout();
}

TEST(Robustness, PackedReaderOnRawBytesAndLongInput)
{
    error_log log{};
    reports_clear(&log);
    random_seed seed = {0x3243, 0xF6A8};
    std::vector<uint8_t> staging(MIXED_STAGING, 0);
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < ROUNDS; round++) {
        std::string bytes(draw(seed, 64), 0);
        for (char &c : bytes)
            c = static_cast<char>(draw(seed, 256));
        // Raw values of every kind, straight into a destination of exactly its width.
        const uint8_t kinds[] = {PACKED_BYTE, PACKED_TWO_BYTE, PACKED_BYTE_ALT, PACKED_FOUR_BYTE, 4, 0};
        const uint32_t widths[] = {1, 2, 1, 4, 1, 1};
        const size_t pick = draw(seed, 6);
        file_buffer raw = exact_buffer(bytes);
        std::vector<uint8_t> destination(widths[pick], 0);
        const int32_t result =
            packed_read_value(&log, &raw, kinds[pick], draw(seed, 2) == 1, destination.data(), widths[pick]);
        ASSERT_TRUE(result == 0 || result == -1);
        ASSERT_LE(raw.location, raw.size);
        std::free(raw.data);

        file_buffer sections = exact_buffer("alpha{" + bytes);
        read_all_sections(&log, sections, staging);
        std::free(sections.data);
    }

    // A whole block, then the same block cut short, then an endless number.
    std::string block = "alpha{blobe=";
    for (uint32_t i = 0; i < PACKED_BLOCK_SIZE / 2; i++)
        block += "iAB";
    file_buffer whole = exact_buffer(block + ";};");
    packed_reader reader = packed_reader_start(&log);
    EXPECT_EQ(packed_read_section(&reader, &whole, staging.data(), MIXED_STAGING, mixed_table), 16);
    EXPECT_EQ(staging[12] | (staging[13] << 8), 40 + 41 * 0 + 1681 * 1);
    EXPECT_EQ(staging[12 + PACKED_BLOCK_SIZE - 1], staging[13]);
    std::free(whole.data);

    file_buffer cut = exact_buffer(block.substr(0, 5000));
    EXPECT_EQ(packed_read_section(&reader, &cut, staging.data(), MIXED_STAGING, mixed_table), -1);
    EXPECT_EQ(cut.location, cut.size);
    std::free(cut.data);

    reports_clear(&log);
    file_buffer endless = exact_buffer("alpha{longd=" + std::string(100000, '7'));
    EXPECT_EQ(packed_read_section(&reader, &endless, staging.data(), MIXED_STAGING, mixed_table), -1);
    EXPECT_EQ(last_report(&log), "Expected number too big");
    std::free(endless.data);
    ::testing::internal::GetCapturedStdout();
}

TEST(Robustness, TextNumberParsesOrReports)
{
    error_log log{};
    reports_clear(&log);
    random_seed seed = {0xA409, 0x3822};
    const char alphabet[] = "-.0123456789x 5";
    for (int round = 0; round < ROUNDS; round++) {
        const uint32_t length = draw(seed, 24);
        char *text = static_cast<char *>(std::malloc(length + 1));
        for (uint32_t i = 0; i < length; i++) {
            text[i] = draw(seed, 8) == 0 ? static_cast<char>(1 + draw(seed, 255))
                                         : alphabet[draw(seed, sizeof(alphabet) - 1)];
        }
        text[length] = 0;
        int32_t value = 0;
        int32_t decimals = 0;
        const int32_t result = text_number(&log, text, &value, &decimals);
        // What a well-formed number is: an optional leading minus, digits and at most one point.
        int32_t digits = 0;
        int32_t points = 0;
        bool other = false;
        for (uint32_t i = (text[0] == '-') ? 1 : 0; i < length; i++) {
            if (text[i] >= '0' && text[i] <= '9')
                digits++;
            else if (text[i] == '.')
                points++;
            else
                other = true;
        }
        const bool valid = length > 0 && !other && points <= 1;
        ASSERT_EQ(result, valid ? digits : -1) << text;
        if (valid) {
            ASSERT_LE(decimals, digits) << text;
        }
        std::free(text);
    }
}

} // namespace robustness_test
