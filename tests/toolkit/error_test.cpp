/*
 * Sends reports to the error log and checks what it stores, prints, counts and returns. Log, clock
 * and console mode outlive a single test, so the fixture sets a fixed clock and an empty log
 * before each one and puts the defaults back afterwards. With the stamp fixed, stored lines can be
 * compared whole.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/error.h"
#include "toolkit/report_capture.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace error_test {

namespace {

// Stands in for the land's clock at minute 300 of day 30.
void clock_day_30(char *text, size_t size)
{
    // Thirteen characters; with the space the log adds, a stored message begins at offset 14,
    // which the cut test counts on.
    std::snprintf(text, size, "05:00 03/02/0");
}

class ErrorLog : public ::testing::Test {
  protected:
    void SetUp() override
    {
        error_clock_set(clock_day_30);
        reports_clear();
    }
    void TearDown() override
    {
        error_clock_set(nullptr);
        // Some tests end in console mode; left on, it would have later reports printed instead of
        // stored.
        error_console_set(false);
        reports_clear();
    }
};

} // namespace

TEST_F(ErrorLog, StampsWithTheClockAndReturnsMinusOne)
{
    EXPECT_EQ(error_report("Ape not found", "universe/loop", 12), -1);
    EXPECT_EQ(error_log_count(), 1);
    EXPECT_STREQ(error_log_line(0), "05:00 03/02/0 Ape not found");
    EXPECT_STREQ(error_log_line(36), "");
    EXPECT_STREQ(error_log_line(-1), "");
}

TEST_F(ErrorLog, ThirtyFiveLinesThenTheOverflowLine)
{
    for (int i = 0; i < 35; i++) {
        const std::string message = "message " + std::to_string(i);
        error_report(message.c_str(), "tests/toolkit", __LINE__);
    }
    EXPECT_EQ(error_log_count(), 35);
    EXPECT_STREQ(error_log_line(0), "05:00 03/02/0 message 0");
    EXPECT_STREQ(error_log_line(34), "05:00 03/02/0 message 34");

    // The 36th message is dropped: the call still returns -1, the count stays at 35 and a fixed
    // text appears at index 35.
    EXPECT_EQ(error_report("message 35", "tests/toolkit", __LINE__), -1);
    EXPECT_EQ(error_log_count(), 35);
    EXPECT_STREQ(error_log_line(35), "05:00 03/02/0  ** Maximum errors reached **");

    error_clock_set([](char *text, size_t size) { std::snprintf(text, size, "06:00 03/02/0"); });
    error_report("message 36", "tests/toolkit", __LINE__);
    EXPECT_EQ(error_log_count(), 35);
    EXPECT_STREQ(error_log_line(35), "06:00 03/02/0  ** Maximum errors reached **");
    EXPECT_STREQ(error_log_line(34), "05:00 03/02/0 message 34");
}

TEST_F(ErrorLog, NullReportClearsAndRestarts)
{
    error_report("first", "tests/toolkit", __LINE__);
    error_report("second", "tests/toolkit", __LINE__);
    // Null empties the log and returns 0, not -1; the next report starts again at index 0.
    EXPECT_EQ(error_report(nullptr, "tests/toolkit", __LINE__), 0);
    EXPECT_EQ(error_log_count(), 0);
    error_report("third", "tests/toolkit", __LINE__);
    EXPECT_EQ(error_log_count(), 1);
    EXPECT_STREQ(error_log_line(0), "05:00 03/02/0 third");
}

TEST_F(ErrorLog, LongMessageIsCut)
{
    const std::string message(5000, 'm');
    error_report(message.c_str(), "tests/toolkit", __LINE__);
    const std::string stored = error_log_line(0);
    // 14 characters of stamp and space plus 4081 of the 5000 letters: the cut takes the message's
    // end.
    EXPECT_EQ(stored.size(), 4095u);
    EXPECT_EQ(stored.substr(0, 14), "05:00 03/02/0 ");
    EXPECT_EQ(stored.back(), 'm');
}

TEST_F(ErrorLog, ConsoleModePrintsAndStoresNothing)
{
    error_report("kept", "tests/toolkit", __LINE__);
    error_console_set(true);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(error_report("Command not found, type help for more information", "sim/console", 3), -1);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "05:00 03/02/0 Command not found, type help for more information\n");
    EXPECT_EQ(error_log_count(), 1);
    EXPECT_STREQ(error_log_line(0), "05:00 03/02/0 kept");
}

// Every report counts, stored or printed, past the log's 35 lines too; a null report does not.
TEST_F(ErrorLog, TotalCountsEveryReport)
{
    // Earlier tests may have raised the total, so only the difference counts.
    const uint32_t start = error_report_total();
    for (int i = 0; i < 40; i++)
        error_report("again", "tests/toolkit", __LINE__);
    error_report(nullptr, "tests/toolkit", __LINE__);
    EXPECT_EQ(error_report_total(), start + 40);
    error_console_set(true);
    ::testing::internal::CaptureStdout();
    error_report("printed", "tests/toolkit", __LINE__);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(error_report_total(), start + 41);
    // The null report emptied the log and the printed one was not stored, yet both kinds of real
    // report stayed in the total.
    EXPECT_EQ(error_log_count(), 0);
}

TEST_F(ErrorLog, DefaultClockWithoutLand)
{
    error_clock_set(nullptr);
    error_report("early", "tests/toolkit", __LINE__);
    EXPECT_STREQ(error_log_line(0), "00:00 01/01/0 early");
}

} // namespace error_test
