// The README's sweep over seeds with GNU parallel, run as written (a few
// seeds, an hour each), so that the recipe keeps working.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/files.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace sweep_test {

namespace fs = std::filesystem;

using support::contents_of;

TEST(Sweep, GnuParallelOverSeedsThenOneTable)
{
    const support::scratch_folder sweep("sweep");
    // The script makes the folder of the runs itself.
    const fs::path out = sweep.path / "out";
    const std::string log = sweep.file("out.log");
    const std::string table_file = sweep.file("out.table");
    const std::string source = QUILLMOOR_SOURCE_DIR;
    const std::string run = "SEEDS='3 5 8' SPAN='2 hours' JOBS=3 OUT='" + out.string() + "' CONSOLE='" +
                            std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor-console' sh '" + source +
                            "/sweep/parallel.sh' > '" + log + "' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << contents_of(log);
    const std::string table = "python3 '" + source + "/sweep/table.py' '" + out.string() + "' > '" + table_file + "'";
    ASSERT_EQ(std::system(table.c_str()), 0);

    // One line per seed in seed order, its population the one the run's own sim printed.
    std::istringstream lines(contents_of(table_file));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "seed,rows,date,time,population,births,deaths,energy_mean");
    std::map<int, std::string> seen;
    std::string order;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string seed;
        std::string rows;
        std::string date;
        std::string time;
        std::string population;
        std::getline(fields, seed, ',');
        std::getline(fields, rows, ',');
        std::getline(fields, date, ',');
        std::getline(fields, time, ',');
        std::getline(fields, population, ',');
        order += seed + " ";
        EXPECT_EQ(rows, "2") << line; // 06:00 and 07:00
        EXPECT_EQ(time, "07:00") << line;
        const std::string printed = contents_of(out / (seed + ".txt"));
        EXPECT_NE(printed.find("Population: " + population + "\r\n"), std::string::npos) << seed;
        EXPECT_NE(printed.find("World file " + (out / (seed + ".qmw")).string() + " saved"), std::string::npos);
    }
    EXPECT_EQ(order, "3 5 8 ");
}

} // namespace sweep_test
