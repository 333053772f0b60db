// Start-up program until the console exists: shows the first draws of the generator.
#include <cstdio>

#include "toolkit/math.h"

int main()
{
    random_seed seed = {0, 0};
    std::printf("First draws from the seed pair (0, 0):");
    for (int i = 0; i < 8; i++)
        std::printf(" %u", random_next(seed));
    std::printf("\n");
    return 0;
}
