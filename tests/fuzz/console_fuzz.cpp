// Console command lines, one to a line, against the small world with the
// real command table. File names stay inside a folder of the harness's own,
// and the cycles a line may run are capped, so `run forever` ends too. The
// two sound commands are left out: each writes megabytes of audio, seconds
// of work for one line, and the sound writer has tests of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fuzz_world.h"
#include "sim/console.h"
#include "universe/command_info.h"

// fontconfig, behind the plot's text, keeps the fonts it found for the whole
// process in blocks LeakSanitizer cannot see it still holds; not the program's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr size_t INPUT_LIMIT = 4096;
constexpr uint32_t LINE_LIMIT = 16;
// Cycles an input may run in all (an odd and an even minute); the weather
// makes each one costly.
constexpr uint64_t CYCLE_LIMIT = 2;

// Files the seed lines open; what else the lines write stays beside them.
constexpr const char *WORLD_FILE_TEXT = "simul{signa=20813;verio=701;};"
                                        "landd{dated=12;timed=300;landg=4660,22136;};"
                                        "being{locat=1000,2000;energ=2000;datob=3;rando=17,29;crowd=1;"
                                        "genet=1,2,3,4,5,6,7,8;drive=10,20,30,40;honor=9;};"
                                        "being{locat=1200,2200;energ=1800;datob=5;rando=31,37;crowd=2;"
                                        "genet=9,8,7,6,5,4,3,2;drive=40,30,20,10;};";
constexpr const char *SCRIPT_FILE_TEXT = "function(being){ speed = 12; facing = facing + 1; honor = random % 40; }";

uint64_t cycles = 0;

void cycle_budget(Simulation *group, uint64_t done, uint64_t total)
{
    (void)done;
    (void)total;
    if (++cycles >= CYCLE_LIMIT)
        command_state_get(group)->running = 0;
}

void discard(const char *text)
{
    FUZZ_CHECK(text != nullptr);
    // Every text handed out is a whole string; the sanitizer sees a missing end.
    FUZZ_CHECK(std::strlen(text) < (1u << 20));
}

std::filesystem::path &folder()
{
    static std::filesystem::path path;
    return path;
}

void remove_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

// A fresh folder holding the two seed files becomes the working directory.
void enter_folder()
{
    std::string path = (std::filesystem::temp_directory_path() / "quillmoor_console_XXXXXX").string();
    FUZZ_CHECK(mkdtemp(path.data()) != nullptr);
    folder() = path;
    FUZZ_CHECK(chdir(path.c_str()) == 0);
    std::ofstream("world.txt", std::ios::binary) << WORLD_FILE_TEXT;
    std::ofstream("walk.qs", std::ios::binary) << SCRIPT_FILE_TEXT;
    std::atexit(remove_folder);
}

bool is_sound_command(const std::string &line)
{
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return false;
    const char *argument = nullptr;
    const command_row *row = console_find(console_commands(), line.c_str() + start, &argument);
    return row != nullptr && (row->operation == command_speak || row->operation == command_alpha);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool entered = false;
    if (!entered) {
        enter_folder();
        entered = true;
    }
    if (size > INPUT_LIMIT)
        return 0;
    Simulation *group = fuzz_world::restore();
    cycles = 0;
    command_progress_set(group, cycle_budget);

    const std::string input(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    for (uint32_t lines = 0; lines < LINE_LIMIT && start <= input.size(); lines++) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        // A path could name any file of the machine; plain names stay in the folder.
        if (line.find('/') != std::string::npos || is_sound_command(line))
            continue;
        const int32_t result = console_execute(group, line.c_str(), discard);
        // -1 is a refused file load (open, script), reported and otherwise harmless.
        FUZZ_CHECK(result == 0 || result == 1 || result == -1);
        if (result == 1)
            break;
    }
    FUZZ_CHECK(command_state_get(group)->busy == 0);
    FUZZ_CHECK(command_state_get(group)->file_in_use == 0);
    return 0;
}
