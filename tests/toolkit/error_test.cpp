#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/error.h"
#include "support/reports.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace error_test {

namespace {

// Stands in for the land's clock at minute 300 of day 30.
void clock_day_30(const void *, char *text, size_t size)
{
    std::snprintf(text, size, "05:00 03/02/0");
}

class ErrorLog : public ::testing::Test {
  protected:
    void SetUp() override { error_clock_set(&log, clock_day_30, nullptr); }
    error_log log{};
};

} // namespace

TEST_F(ErrorLog, StampsWithTheClockAndReturnsMinusOne)
{
    EXPECT_EQ(error_report(&log, "Ape not found", "universe/loop", 12), -1);
    EXPECT_EQ(error_log_count(&log), 1);
    EXPECT_STREQ(error_log_line(&log, 0), "05:00 03/02/0 Ape not found");
    EXPECT_STREQ(error_log_line(&log, 36), "");
    EXPECT_STREQ(error_log_line(&log, -1), "");
}

TEST_F(ErrorLog, ThirtyFiveLinesThenTheOverflowLine)
{
    for (int i = 0; i < 35; i++) {
        const std::string message = "message " + std::to_string(i);
        error_report(&log, message.c_str(), "tests/toolkit", __LINE__);
    }
    EXPECT_EQ(error_log_count(&log), 35);
    EXPECT_STREQ(error_log_line(&log, 0), "05:00 03/02/0 message 0");
    EXPECT_STREQ(error_log_line(&log, 34), "05:00 03/02/0 message 34");

    EXPECT_EQ(error_report(&log, "message 35", "tests/toolkit", __LINE__), -1);
    EXPECT_EQ(error_log_count(&log), 35);
    EXPECT_STREQ(error_log_line(&log, 35), "05:00 03/02/0  ** Maximum errors reached **");

    error_clock_set(
        &log, [](const void *, char *text, size_t size) { std::snprintf(text, size, "06:00 03/02/0"); }, nullptr);
    error_report(&log, "message 36", "tests/toolkit", __LINE__);
    EXPECT_EQ(error_log_count(&log), 35);
    EXPECT_STREQ(error_log_line(&log, 35), "06:00 03/02/0  ** Maximum errors reached **");
    EXPECT_STREQ(error_log_line(&log, 34), "05:00 03/02/0 message 34");
}

TEST_F(ErrorLog, NullReportClearsAndRestarts)
{
    error_report(&log, "first", "tests/toolkit", __LINE__);
    error_report(&log, "second", "tests/toolkit", __LINE__);
    EXPECT_EQ(error_report(&log, nullptr, "tests/toolkit", __LINE__), 0);
    EXPECT_EQ(error_log_count(&log), 0);
    error_report(&log, "third", "tests/toolkit", __LINE__);
    EXPECT_EQ(error_log_count(&log), 1);
    EXPECT_STREQ(error_log_line(&log, 0), "05:00 03/02/0 third");
}

TEST_F(ErrorLog, LongMessageIsCut)
{
    const std::string message(5000, 'm');
    error_report(&log, message.c_str(), "tests/toolkit", __LINE__);
    const std::string stored = error_log_line(&log, 0);
    EXPECT_EQ(stored.size(), 4095u);
    EXPECT_EQ(stored.substr(0, 14), "05:00 03/02/0 ");
    EXPECT_EQ(stored.back(), 'm');
}

TEST_F(ErrorLog, ConsoleModePrintsAndStoresNothing)
{
    error_report(&log, "kept", "tests/toolkit", __LINE__);
    error_console_set(&log, true);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(error_report(&log, "Command not found, type help for more information", "sim/console", 3), -1);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "05:00 03/02/0 Command not found, type help for more information\n");
    EXPECT_EQ(error_log_count(&log), 1);
    EXPECT_STREQ(error_log_line(&log, 0), "05:00 03/02/0 kept");
}

// Every report counts, stored or printed, past the log's 35 lines too; a null report does not.
TEST_F(ErrorLog, TotalCountsEveryReport)
{
    const uint32_t start = error_report_total(&log);
    for (int i = 0; i < 40; i++)
        error_report(&log, "again", "tests/toolkit", __LINE__);
    error_report(&log, nullptr, "tests/toolkit", __LINE__);
    EXPECT_EQ(error_report_total(&log), start + 40);
    error_console_set(&log, true);
    ::testing::internal::CaptureStdout();
    error_report(&log, "printed", "tests/toolkit", __LINE__);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(error_report_total(&log), start + 41);
    EXPECT_EQ(error_log_count(&log), 0);
}

TEST_F(ErrorLog, DefaultClockWithoutLand)
{
    error_clock_set(&log, nullptr, nullptr);
    error_report(&log, "early", "tests/toolkit", __LINE__);
    EXPECT_STREQ(error_log_line(&log, 0), "00:00 01/01/0 early");
}

// Two worlds' logs: a report lands in its own log only, stamped with its own
// clock; one without a log goes to standard error and fails as any report.
TEST_F(ErrorLog, EachLogKeepsItsOwnReports)
{
    error_log other{};
    const char *day = "07:30 09/01/1";
    error_clock_set(&other, [](const void *context, char *text, size_t size) {
        std::snprintf(text, size, "%s", static_cast<const char *>(context));
    }, day);
    error_report(&log, "here", "tests/toolkit", __LINE__);
    error_report(&other, "there", "tests/toolkit", __LINE__);
    error_console_set(&other, true);
    EXPECT_EQ(error_log_count(&log), 1);
    EXPECT_STREQ(error_log_line(&log, 0), "05:00 03/02/0 here");
    EXPECT_STREQ(error_log_line(&other, 0), "07:30 09/01/1 there");
    EXPECT_FALSE(error_console(&log));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(error_report(nullptr, "nowhere", "tests/toolkit", __LINE__), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "nowhere\n");
    EXPECT_EQ(error_log_count(&log), 1);
}

} // namespace error_test
