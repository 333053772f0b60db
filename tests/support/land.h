// Lands for tests: a record of the test's own, freed when it ends.
#pragma once

#include "land/land.h"
#include "support/reaper.h"

namespace support {

// A zeroed land record (heights 0, clock at minute 0 of day 0, nothing generated).
inline land_record *new_land()
{
    land_record *land = new land_record{};
    made_by_this_test().emplace_back([land] { delete land; });
    return land;
}

} // namespace support
