#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "entity/speak.h"
#include "support/files.h"
#include "support/land.h"
#include "toolkit/error.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace speak_test {

namespace {

class SpeakFile : public ::testing::Test {
  protected:
    error_log log{};
    void SetUp() override { error_report(&log, nullptr, nullptr, 0); }

    std::string path(const char *name) const { return (folder / name).string(); }

    static std::vector<uint8_t> read_all(const std::string &name)
    {
        const std::string bytes = support::contents_of(name);
        return {bytes.begin(), bytes.end()};
    }
    static uint32_t be32(const std::vector<uint8_t> &bytes, size_t at)
    {
        return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) | (uint32_t{bytes[at + 2]} << 8) |
               bytes[at + 3];
    }
    static int16_t sample(const std::vector<uint8_t> &bytes, size_t index)
    {
        const size_t at = SPEAK_HEADER_SIZE + 2 * index;
        return static_cast<int16_t>((bytes[at] << 8) | bytes[at + 1]);
    }
    std::string last_report() const
    {
        return error_log_count(&log) ? error_log_line(&log, error_log_count(&log) - 1) : "";
    }

    const support::scratch_folder scratch{"speak"};
    const std::filesystem::path &folder = scratch.path;
};

// Truncated (1/n) sum of value * cos(2 pi bin t / n) over the given bins.
int16_t direct_sample(const std::vector<std::pair<int, double>> &bins, uint32_t n, uint32_t t)
{
    long double sum = 0;
    // The product starts with a long double, so bin * t is never computed in integers.
    for (auto [bin, value] : bins)
        sum += value * std::cos(2.0L * std::numbers::pi_v<long double> * bin * t / n);
    // The cast drops the fraction towards zero: 275000 / 16384 = 16.78 becomes 16.
    return static_cast<int16_t>(sum / n);
}

} // namespace

TEST_F(SpeakFile, LetterAHeaderAndFirstSample)
{
    const std::string name = path("a.aiff");
    ASSERT_EQ(speak_to_file(&log, name.c_str(), "a"), 0);
    const std::vector<uint8_t> bytes = read_all(name);
    ASSERT_EQ(bytes.size(), 54u + 32768u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FORM");
    EXPECT_EQ(be32(bytes, 4), 32814u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "AIFFCOMM");
    EXPECT_EQ(be32(bytes, 16), 18u);
    EXPECT_EQ((bytes[20] << 8) | bytes[21], 1);
    EXPECT_EQ(be32(bytes, 22), 16384u);
    EXPECT_EQ((bytes[26] << 8) | bytes[27], 16);
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 28, rate, 10), 0);
    EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "SSND");
    EXPECT_EQ(be32(bytes, 42), 32776u);
    EXPECT_EQ(be32(bytes, 46), 0u);
    EXPECT_EQ(be32(bytes, 50), 0u);
    // The tone starts at (150000 + 100000 + 25000) / 16384 = 16; the envelope
    // (30000 + 22500) / 16384 then scales it to 51.
    EXPECT_EQ(sample(bytes, 0), 51);
    EXPECT_EQ(error_log_count(&log), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(SpeakFile, TextLengthsAndEnds)
{
    struct length_case {
        const char *text;
        uint32_t samples;
    };
    const length_case cases[] = {
        {"a", 16384},
        {"t", 8192},
        {"m", 32768},
        {" ", 32768},
        {"x", 32768},
        {"ab.v", 16384 + 8192 + 32768 + 32768},
        {"ab\nvvv", 16384 + 8192},
        {"ei\r\n", 32768},
    };
    for (const length_case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string name = path("length.aiff");
        ASSERT_EQ(speak_to_file(&log, name.c_str(), c.text), 0);
        const std::vector<uint8_t> bytes = read_all(name);
        ASSERT_EQ(bytes.size(), 54u + 2u * c.samples);
        EXPECT_EQ(be32(bytes, 4), 2 * c.samples + 46);
        EXPECT_EQ(be32(bytes, 22), c.samples);
        EXPECT_EQ(be32(bytes, 42), 2 * c.samples + 8);
    }
}

TEST_F(SpeakFile, EmptyTextReportsAndWritesNothing)
{
    for (const char *text : {"", "\nabc"}) {
        const std::string name = path("empty.aiff");
        EXPECT_EQ(speak_to_file(&log, name.c_str(), text), -1);
        EXPECT_NE(last_report().find("Speaking length is less than one"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(name));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
}

TEST_F(SpeakFile, UncreatableFileReportsAndLeavesNothing)
{
    const std::string name = path("missing/folder/a.aiff");
    EXPECT_EQ(speak_to_file(&log, name.c_str(), "a"), -1);
    EXPECT_NE(last_report().find("Failed create speak file!"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A directory in the way is refused whole: nothing is written beside it.
TEST_F(SpeakFile, DirectoryInTheWayLeavesNothing)
{
    const std::string name = path("taken");
    std::filesystem::create_directory(name);
    support::write_text(name + "/inside", "x");
    EXPECT_EQ(speak_to_file(&log, name.c_str(), "a"), -1);
    EXPECT_NE(last_report().find("Failed create speak file!"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_TRUE(std::filesystem::is_directory(name));
}

// Runs in a child process: under a file size limit the write is cut short.
[[noreturn]] void speak_under_size_limit(const std::string &name)
{
    rlimit limit{};
    limit.rlim_cur = 4096;
    limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    error_log log{};
    const bool failed = speak_to_file(&log, name.c_str(), "aaaa") == -1;
    const std::string report = error_log_count(&log) ? error_log_line(&log, error_log_count(&log) - 1) : "";
    const bool reported = report.find("speak file") != std::string::npos;
    const bool nothing = std::filesystem::is_empty(std::filesystem::path(name).parent_path());
    std::exit(failed && reported && nothing ? 0 : 1);
}

// A write cut short fails the whole file.
TEST_F(SpeakFile, FailedWriteLeavesNothing)
{
    const std::string name = path("limited.aiff");
    EXPECT_EXIT(speak_under_size_limit(name), ::testing::ExitedWithCode(0), "");
}

TEST_F(SpeakFile, ReplacesAnExistingFile)
{
    const std::string name = path("old.aiff");
    support::write_text(name, std::string(100000, 'z'));
    ASSERT_EQ(speak_to_file(&log, name.c_str(), "t"), 0);
    EXPECT_EQ(read_all(name).size(), 54u + 2u * 8192u);
}

TEST(Speak, SilenceForSpacesStopsAndUnknownCharacters)
{
    static int16_t samples[SPEAK_MAX_SAMPLES];
    static int16_t tone[SPEAK_MAX_SAMPLES];
    const auto work = std::make_unique<speak_work>();
    for (uint8_t c : {uint8_t{' '}, uint8_t{'.'}, uint8_t{'x'}, uint8_t{'Z'}, uint8_t{200}}) {
        std::fill(std::begin(samples), std::end(samples), int16_t{7});
        ASSERT_EQ(speak_character(*work, c, samples, tone), 32768u);
        EXPECT_TRUE(std::all_of(std::begin(samples), std::end(samples), [](int16_t s) { return s == 0; })) << int(c);
    }
}

// The transform must give what the sum of cosines gives; truncation may differ
// by one where the exact value sits on an integer.
TEST(Speak, TonesAndEnvelopeMatchTheCosineSums)
{
    struct tone_case {
        uint8_t letter;
        uint32_t n;
        int16_t first_tone;
        std::vector<std::pair<int, double>> tone;
        std::vector<std::pair<int, double>> envelope;
    };
    const tone_case cases[] = {
        // a: the fourth tone lands on bin 92 of the first and replaces it.
        {'a', 16384, 16, {{92, 25000}, {96, 150000}, {90, 100000}}, {{1, 30000}, {2, 22500}}},
        // m: the third tone replaces the first on bin 208.
        {'m', 32768, 16, {{208, 100000}, {214, 400000}, {211, 50000}}, {{1, 40000}, {2, 30000}}},
        // t: quarter length, so bins and values are divided by 4; bin 55 is set twice.
        {'t', 8192, 22, {{48, 150000}, {55, 25000}, {50, 12500}}, {{1, 15000}, {2, 10000}}},
    };
    static int16_t samples[SPEAK_MAX_SAMPLES];
    static int16_t tone[SPEAK_MAX_SAMPLES];
    const auto work = std::make_unique<speak_work>();
    for (const tone_case &c : cases) {
        SCOPED_TRACE(c.letter);
        ASSERT_EQ(speak_character(*work, c.letter, samples, tone), c.n);
        EXPECT_EQ(tone[0], c.first_tone);
        uint32_t tone_off = 0;
        uint32_t sample_off = 0;
        for (uint32_t t = 0; t < c.n; t++) {
            const int16_t expected_tone = direct_sample(c.tone, c.n, t);
            ASSERT_LE(std::abs(tone[t] - expected_tone), 1) << t;
            tone_off += tone[t] != expected_tone;
            long double envelope = 0;
            for (auto [bin, value] : c.envelope)
                envelope += value * std::cos(2.0L * std::numbers::pi_v<long double> * bin * t / c.n);
            const auto expected = static_cast<int16_t>(tone[t] * (envelope / c.n));
            ASSERT_LE(std::abs(samples[t] - expected), 1) << t;
            sample_off += samples[t] != expected;
        }
        EXPECT_LE(tone_off, c.n / 1000);
        EXPECT_LE(sample_off, c.n / 1000);
    }
}

TEST_F(SpeakFile, SoxReadsTheFile)
{
    if (std::system("command -v sox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const std::string name = path("sox.aiff");
    ASSERT_EQ(speak_to_file(&log, name.c_str(), "a t m"), 0);
    const std::string info = path("info.txt");
    ASSERT_EQ(std::system(("sox --i '" + name + "' > '" + info + "' 2>&1").c_str()), 0);
    const std::string text = support::contents_of(info);
    EXPECT_NE(text.find("Channels       : 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Sample Rate    : 44100"), std::string::npos) << text;
    EXPECT_NE(text.find("Precision      : 16-bit"), std::string::npos) << text;
    const uint32_t samples = 16384 + 32768 + 8192 + 32768 + 32768;
    EXPECT_NE(text.find(std::to_string(samples) + " samples"), std::string::npos) << text;
}

} // namespace speak_test
