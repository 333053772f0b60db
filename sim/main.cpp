// Start-up program until the console exists: shows the first draws of the
// generator and the clock of a new land.
#include <cstdio>

#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "toolkit/math.h"

int main()
{
    random_seed seed = {0, 0};
    std::printf("First draws from the seed pair (0, 0):");
    for (int i = 0; i < 8; i++)
        std::printf(" %u", random_next(seed));
    std::printf("\n");

    land_clear(1, 30);
    land_tide();
    error_clock_set(time_stamp_text);
    char clock[TIME_STAMP_SIZE];
    time_stamp_text(clock, sizeof clock);
    std::printf("Clock of a new land: %s (tide %u)\n", clock, land_tide_level());
    return 0;
}
