#include <gtest/gtest.h>

#include "toolkit/math.h"

TEST(Random, FirstDrawsFromZeroPair)
{
    random_seed seed = {0, 0};
    const uint16_t expected[] = {0, 0, 47263, 47263, 48821, 59333, 26222, 61849};
    for (uint16_t value : expected)
        EXPECT_EQ(random_next(seed), value);
    EXPECT_EQ(seed[0], 61849);
    EXPECT_EQ(seed[1], 7842);
}
