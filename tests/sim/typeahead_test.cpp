#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "sim/console.h"
#include "sim/typeahead.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace typeahead_test {

namespace {

std::vector<std::string> taken;

void take(const char *line)
{
    taken.emplace_back(line);
}

} // namespace

TEST(Typeahead, WhatALineTypedDuringARunDoes)
{
    struct row {
        const char *line;
        typed_kind kind;
    };
    const std::vector<row> rows = {
        {"stop", TYPED_STOP},     {"  STOP  ", TYPED_STOP},    {"\tStop", TYPED_STOP}, {"quit", TYPED_QUIT},
        {"exit", TYPED_QUIT},     {"close", TYPED_QUIT},       {"top", TYPED_LATER},   {"run 2 days", TYPED_LATER},
        {"stopper", TYPED_LATER}, {"frobnicate", TYPED_LATER}, {"", TYPED_NOTHING},    {"   ", TYPED_NOTHING},
    };
    for (const row &r : rows)
        EXPECT_EQ(typed_line_kind(r.line), r.kind) << r.line;
    EXPECT_EQ(typed_line_kind(nullptr), TYPED_NOTHING);
}

// Whole lines are handed over as they come, a part line waits, and nothing waits for input.
TEST(Typeahead, ReadsWhatIsReadyWithoutWaiting)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string pending;
    taken.clear();
    EXPECT_EQ(typed_read(ends[0], pending, take), 0);
    EXPECT_TRUE(taken.empty());

    const std::string typed = "top\nstop\r\nru";
    ASSERT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    EXPECT_EQ(typed_read(ends[0], pending, take), 0);
    EXPECT_EQ(taken, (std::vector<std::string>{"top", "stop"}));
    EXPECT_EQ(pending, "ru");
    ASSERT_EQ(write(ends[1], "n 2\n", 4), 4);
    EXPECT_EQ(typed_read(ends[0], pending, take), 0);
    EXPECT_EQ(taken.back(), "run 2");
    EXPECT_TRUE(pending.empty());

    // The writer gone: nothing more will come.
    close(ends[1]);
    EXPECT_EQ(typed_read(ends[0], pending, take), -1);
    close(ends[0]);
}

} // namespace typeahead_test
