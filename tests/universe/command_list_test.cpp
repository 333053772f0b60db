#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "entity/speak.h"
#include "land/land.h"
#include "land/time.h"
#include "support/files.h"
#include "support/world.h"
#include "universe/command_info.h"
#include "universe/console_world.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace command_list_test {

using namespace console_world;

namespace {

// Sex bits 3 make a female, 2 a male.
void set_female(being *local, bool female)
{
    // The two low bits are cleared first, because male (2) laid over female (3) would leave 3. The
    // other genetics bits stay as they are.
    local->constant.genetics[0] = (local->constant.genetics[0] & ~3u) | (female ? SEX_FEMALE : SEX_MALE);
}

// Fills one of an entry's two names, chosen by index, and the event. The other name is left alone;
// after small_world it is zero.
void remember_name(being *owner, int32_t slot, int32_t index, const being *named, uint8_t event)
{
    episodic_entry &entry = owner->events.episodic[slot];
    entry.event = event;
    entry.first_name[index] = being_first_name_code(named);
    entry.family_name[index] = being_family_name_code(named);
}

// A world cut down to count beings, none of them remembering anything.
Simulation *small_world(uint32_t count)
{
    Simulation *group = world();
    group->being_count = count;
    for (uint32_t i = 0; i < count; i++)
        std::memset(group->beings[i].events.episodic.data(), 0, sizeof group->beings[i].events.episodic);
    group->selected = &group->beings[0];
    fresh(group);
    return group;
}

// Gives what the command printed, without the line ends at its back, so it can be compared with
// "16" directly. A command that cannot be started gives "".
std::string run_output(const std::string &command)
{
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The status is 0 only when the shell found sox and it ended well.
bool sox_present()
{
    return std::system("sox --version > /dev/null 2>&1") == 0;
}

} // namespace

TEST(CommandList, NamesThreeToALine)
{
    Simulation *group = small_world(7);
    ASSERT_EQ(command_list(group, nullptr, capture), 0);
    ASSERT_EQ(written().size(), 3u);
    // Each name is filled up to 24 characters, also the last on a line; a name of 24 or more gets
    // no space after it.
    auto padded = [&](uint32_t i) {
        std::string name = name_of(&group->beings[i]);
        return name + std::string(name.size() < 24 ? 24 - name.size() : 0, ' ');
    };
    EXPECT_EQ(written()[0], padded(0) + padded(1) + padded(2));
    EXPECT_EQ(written()[1], padded(3) + padded(4) + padded(5));
    EXPECT_EQ(written()[2], padded(6));

    written().clear();
    // With nobody left, the list is replaced by a single message.
    group->being_count = 0;
    ASSERT_EQ(command_list(group, nullptr, capture), 0);
    EXPECT_EQ(written(), std::vector<std::string>{"No apes present. Trying (re)running the Simulation"});
}

TEST(CommandTop, MostHonoredFirstLaterWinsTies)
{
    Simulation *group = small_world(3);
    land_set_date(&group->land, 2000);
    const uint8_t honors[3] = {5, 9, 5};
    for (uint32_t i = 0; i < 3; i++) {
        group->beings[i].delta.honor = honors[i];
        set_female(&group->beings[i], i == 1);
    }
    // 2 years, 3 months and 7 days; 45 days; 12 days.
    group->beings[1].constant.date_of_birth = 2000 - (2 * 364 + 3 * 30 + 7);
    group->beings[2].constant.date_of_birth = 2000 - 45;
    group->beings[0].constant.date_of_birth = 2000 - 12;
    ASSERT_EQ(command_top(group, nullptr, capture), 0);
    ASSERT_EQ(written().size(), 2u + 3u);
    EXPECT_EQ(written()[0], "Honor Name                     Sex\tAge");
    EXPECT_EQ(written()[1], std::string(65, '-'));
    auto line = [&](uint32_t i, const std::string &sex, const std::string &age) {
        char text[256];
        std::snprintf(text, sizeof text, "%03d   %-25s", honors[i], name_of(&group->beings[i]).c_str());
        return std::string(text) + sex + "\t" + age;
    };
    EXPECT_EQ(written()[2], line(1, "Female", "2 yrs 3 mnths 7  days"));
    EXPECT_EQ(written()[3], line(2, "Male", "1 mnths 15  days"));
    EXPECT_EQ(written()[4], line(0, "Male", "12  days"));

    struct row {
        const char *filter;
        size_t lines;
    };
    for (const row &r : std::vector<row>{{"female", 1}, {"males", 2}, {"juveniles", 1}, {"children", 1}}) {
        written().clear();
        ASSERT_EQ(command_top(group, r.filter, capture), 0);
        EXPECT_EQ(written().size(), 2 + r.lines) << r.filter;
    }
}

TEST(CommandTop, AtMostTen)
{
    Simulation *group = world();
    fresh(group);
    ASSERT_EQ(command_top(group, nullptr, capture), 0);
    EXPECT_EQ(written().size(), 12u);
}

TEST(CommandEpic, OwnNamesInOwnMemories)
{
    Simulation *group = small_world(3);
    being *a = &group->beings[0];
    being *b = &group->beings[1];
    being *c = &group->beings[2];
    set_female(a, true);
    set_female(b, false);
    set_female(c, false);
    remember_name(a, 0, 0, a, EVENT_GROOM);
    remember_name(a, 1, 0, a, EVENT_CHAT);
    remember_name(a, 2, 0, a, EVENT_SWIM);
    remember_name(b, 0, 0, b, EVENT_CHAT);
    remember_name(c, 0, 0, a, EVENT_CHAT); // another's name: not counted
    remember_name(c, 1, 1, c, EVENT_EAT); // own name as the other one, of an eating: not counted
    remember_name(c, 2, 1, c, EVENT_HIT); // own name as the other one: counted
    remember_name(c, 3, 0, c, EVENT_NONE); // empty entry
    c->events.episodic[3].event = EVENT_NONE;
    // a finds its own name in three entries. Of c's four entries only the hit counts, and a's name
    // in c's memory adds nothing to a's 3. b and c tie at 1 and stay in the order they were found.
    ASSERT_EQ(command_epic(group, nullptr, capture), 0);
    EXPECT_EQ(written(),
              (std::vector<std::string>{"000003 " + name_of(a), "000001 " + name_of(b), "000001 " + name_of(c)}));

    // A name counted more later moves up; ties keep the first found.
    remember_name(c, 4, 0, c, EVENT_CHAT);
    remember_name(c, 5, 0, c, EVENT_GROOM);
    remember_name(c, 6, 0, c, EVENT_GROOM);
    written().clear();
    ASSERT_EQ(command_epic(group, nullptr, capture), 0);
    EXPECT_EQ(written(),
              (std::vector<std::string>{"000004 " + name_of(c), "000003 " + name_of(a), "000001 " + name_of(b)}));

    written().clear();
    ASSERT_EQ(command_epic(group, "female", capture), 0);
    EXPECT_EQ(written(), std::vector<std::string>{"000003 " + name_of(a)});
    written().clear();
    ASSERT_EQ(command_epic(group, "male", capture), 0);
    EXPECT_EQ(written(), (std::vector<std::string>{"000004 " + name_of(c), "000001 " + name_of(b)}));
}

TEST(CommandIdea, SharedBlocksOfCodeBytes)
{
    Simulation *group = small_world(3);
    uint8_t *a = being_braincode(&group->beings[0]);
    uint8_t *b = being_braincode(&group->beings[1]);
    uint8_t *c = being_braincode(&group->beings[2]);
    // a holds 0 to 127, b only 255 and c only 254, so no two beings share a byte until the loop
    // below copies some.
    for (int32_t i = 0; i < 128; i++) {
        a[i] = static_cast<uint8_t>(i);
        b[i] = 255;
        c[i] = 254;
    }
    // Five instructions of a (from byte 30) appear in b from byte 60: blocks of 3, 4 and 5 match.
    for (int32_t m = 0; m < 5; m++)
        b[60 + 3 * m] = a[30 + 3 * m];
    // The five copied bytes lie three apart, one to an instruction, so blocks of 3, 4 and 5 match
    // and blocks of 6 to 8 do not. Digits are cut off, not rounded: 1/18 prints as 005.5555, and
    // the three matches together, 3/18, as 016.6666.
    ASSERT_EQ(command_idea(group, nullptr, capture), 0);
    EXPECT_EQ(written(), (std::vector<std::string>{
                             "Matches 016.6666 percent\n", "Block Percent   Instances", "-------------------------",
                             "03    005.5555  0001", "04    005.5555  0001", "05    005.5555  0001",
                             "06    000.0000  0000", "07    000.0000  0000", "08    000.0000  0000"}));

    written().clear();
    // One being alone has nobody to be compared with. That case and the one with nobody selected
    // both return 0 and print nothing.
    group->being_count = 1;
    ASSERT_EQ(command_idea(group, nullptr, capture), 0);
    group->being_count = 3;
    group->selected = nullptr;
    ASSERT_EQ(command_idea(group, nullptr, capture), 0);
    EXPECT_TRUE(written().empty());
}

TEST(CommandSim, ParametersOfAPopulation)
{
    Simulation *group = small_world(4);
    land_set_date(&group->land, 1000);
    for (uint32_t i = 0; i < 4; i++) {
        set_female(&group->beings[i], i == 0);
        group->beings[i].constant.date_of_birth = i < 2 ? 1000 - 30 : 1000 - 29;
    }
    ASSERT_EQ(sim_threads_set(group, 3), 0);
    ASSERT_EQ(command_sim(group, nullptr, capture), 0);
    sim_threads_set(group, 1);
    const random_seed seed = group->land.genetics;
    char stamp[TIME_STAMP_SIZE];
    time_stamp_text(&group->land, stamp, sizeof stamp);
    char tide[16];
    std::snprintf(tide, sizeof tide, "%u", land_tide_level(&group->land));
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0], "Map dimension: 512\r\nLand seed: " + std::to_string(seed[0]) + " " +
                                std::to_string(seed[1]) +
                                "\r\nPopulation: 4\r\nAdults: 2   Juveniles: 2\r\nFemales: 1 (25%)   Males: 3 (75%)\r\n"
                                "Tide level: " +
                                tide + "\r\nThreads: 3\r\n" + stamp + " Simulation not running");

    written().clear();
    group->being_count = 0;
    ASSERT_EQ(command_sim(group, nullptr, capture), 0);
    EXPECT_EQ(written()[0].find("Females"), std::string::npos);
    EXPECT_NE(written()[0].find("Population: 0\r\nAdults: 0   Juveniles: 0\r\nTide"), std::string::npos);
}

TEST(CommandMemoryAndApe, FixedTexts)
{
    Simulation *group = small_world(3);
    ASSERT_EQ(command_memory(group, nullptr, capture), 0);
    ASSERT_EQ(command_ape(group, nullptr, capture), 0);
    group->selected = nullptr;
    ASSERT_EQ(command_ape(group, nullptr, capture), 0);
    EXPECT_EQ(written(), (std::vector<std::string>{"maximum memory 45437373\nallocated memory " +
                                                       std::to_string(sizeof(Simulation)) + "\nmaximum apes 256",
                                                   name_of(&group->beings[0]), "*** ALL APES DEAD ***"}));
}

TEST(CommandSound, AlphaAndSpeakWriteMonoSixteenBitFiles)
{
    if (!sox_present())
        GTEST_SKIP() << "sox is not installed";
    Simulation *group = small_world(3);
    const support::scratch_folder folder("sound");
    const std::string alpha = folder.file("alpha.aiff");
    const std::string speech = folder.file("speech.aiff");
    ASSERT_EQ(command_alpha(group, alpha.c_str(), capture), 0);
    ASSERT_EQ(command_speak(group, speech.c_str(), capture), 0);
    for (const std::string &file : {alpha, speech}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(run_output("sox --i -c '" + file + "'"), "1") << file;
        EXPECT_EQ(run_output("sox --i -b '" + file + "'"), "16") << file;
        EXPECT_EQ(run_output("sox --i -r '" + file + "'"), "44100") << file;
    }
    // The alphabet text has a known length: 54 header bytes and two bytes a sample.
    uint64_t units = 0;
    for (const char *c = COMMAND_ALPHABET_TEXT; *c != 0 && *c != '\n'; c++)
        units += speak_character_samples(static_cast<uint8_t>(*c)) / SPEAK_UNIT_SAMPLES;
    EXPECT_EQ(std::filesystem::file_size(alpha), SPEAK_HEADER_SIZE + 2 * units * SPEAK_UNIT_SAMPLES);
    EXPECT_TRUE(written().empty());

    // No file name: nothing written; no watched being: reported.
    ASSERT_EQ(command_speak(group, nullptr, capture), 0);
    group->selected = nullptr;
    const std::string none = folder.file("none.aiff");
    ASSERT_EQ(command_speak(group, none.c_str(), capture), 0);
    EXPECT_EQ(last_report(&group->errors), "No being was specified");
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(CommandDebugAndFile, PrintOnStandardOutput)
{
    Simulation *group = small_world(3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(command_debug(group, nullptr, capture), 0);
    const std::string offsets = testing::internal::GetCapturedStdout();
    // rfind with position 0 tests only the start of the text, so this line must come first. It
    // also pins the location to the very beginning of a being.
    EXPECT_EQ(offsets.rfind("&here.delta.location[0] 0\n", 0), 0u);
    // The expected number is the place of the social array in a being plus the place of the code
    // in one entry; the first entry adds nothing.
    EXPECT_NE(offsets.find("&here.events.social[0].braincode[0] " +
                           std::to_string(offsetof(being, events.social) + offsetof(social_entry, braincode)) + "\n"),
              std::string::npos);
    EXPECT_NE(offsets.find("&here.immune_system.random_seed[0] " +
                           std::to_string(offsetof(being, immune_system.random_seed)) + "\n"),
              std::string::npos);

    testing::internal::CaptureStdout();
    ASSERT_EQ(command_file(group, nullptr, capture), 0);
    const std::string whole = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    // Naming one section must print less than the whole, which is checked by size, so the exact
    // wording stays free to change.
    ASSERT_EQ(command_file(group, "dated", capture), 0);
    const std::string one = testing::internal::GetCapturedStdout();
    EXPECT_NE(whole.find(" simul "), std::string::npos);
    EXPECT_NE(one.find(" dated "), std::string::npos);
    EXPECT_LT(one.size(), whole.size());
    // Both commands go around capture, so nothing may have arrived there.
    EXPECT_TRUE(written().empty());
}

} // namespace command_list_test
