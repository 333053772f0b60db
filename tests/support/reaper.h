// What a test makes for itself is freed when it ends, so no test sees what
// another left behind and the tests hold in any order, one process for all
// of them or one each.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace support {

// What the running test made, to be freed when it ends.
inline std::vector<std::function<void()>> &made_by_this_test()
{
    static std::vector<std::function<void()>> freed;
    return freed;
}

struct test_reaper : testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override
    {
        for (auto &free : made_by_this_test())
            free();
        made_by_this_test().clear();
    }
};

inline const bool test_reaper_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new test_reaper);
    return true;
}();

} // namespace support
