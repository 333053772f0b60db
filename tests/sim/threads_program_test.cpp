// The console on one thread and on fifteen prints and saves the same bytes
// over twelve days from two seeds: the births and deaths, the rankings and
// the list of beings, the JSON save and the whole world file. Both run at
// once, as separate programs, each given its thread count on the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace threads_program_test {

namespace {

namespace fs = std::filesystem;

const std::string program = std::string(QUILLMOOR_BINARY_DIR) + "/quillmoor-console";

#ifdef QUILLMOOR_SANITIZED
const std::string SPAN = "3 hours";
constexpr bool BIRTHS_DUE = false;
#else
const std::string SPAN = "12 days";
constexpr bool BIRTHS_DUE = true;
#endif

std::string contents_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ThreadsProgram, OneThreadAndFifteenPrintAndSaveTheSameBytes)
{
    const fs::path root = fs::temp_directory_path() / ("quillmoor_threads_" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char *seed : {"42", "7"}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::string both;
        for (const char *threads : {"1", "15"}) {
            const fs::path where = root / seed / threads;
            fs::create_directories(where);
            both += "(cd '" + where.string() + "' && '" + program + "' --seed " + seed + " --threads " + threads +
                    " -e 'run " + SPAN + "' -e top -e epic -e list -e stats -e 'save world.json'" +
                    " -e 'checkpoint world.qmw' > out.txt 2> err.txt; echo $? > status.txt) & ";
        }
        ASSERT_EQ(std::system((both + "wait").c_str()), 0);
        const fs::path one = root / seed / "1";
        const fs::path many = root / seed / "15";
        EXPECT_EQ(contents_of(one / "status.txt"), "0\n") << contents_of(one / "err.txt");
        EXPECT_EQ(contents_of(many / "status.txt"), "0\n") << contents_of(many / "err.txt");
        for (const char *file : {"out.txt", "err.txt", "world.json", "world.qmw"}) {
            const std::string a = contents_of(one / file);
            const std::string b = contents_of(many / file);
            EXPECT_TRUE(a == b) << file << " differs between one thread and fifteen";
            if (std::string(file) != "err.txt") {
                EXPECT_FALSE(a.empty()) << file << " is empty";
            }
        }
        if (BIRTHS_DUE) {
            EXPECT_NE(contents_of(one / "out.txt").find("*** Born"), std::string::npos) << "no birth in the span";
        }
    }
    fs::remove_all(root);
}

} // namespace threads_program_test
