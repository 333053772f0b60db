#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/world.h"
#include "entity/braincode.h"
#include "entity/speech.h"
#include "universe/command_info.h"
#include "universe/console_world.h"
#include "universe/sim.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace command_views_test {

using namespace console_world;

namespace {

// The two vectors grow together, so numbers[i] is the line number that came with lines[i].
struct listing_capture {
    std::vector<int32_t> numbers;
    std::vector<std::string> lines;
};

void keep_line(int32_t line, const char *text, void *data)
{
    // The listing passes data through untouched, so it must point to a listing_capture. Each text
    // is copied into a string, which leaves the caller free to reuse its buffer.
    auto *kept = static_cast<listing_capture *>(data);
    kept->numbers.push_back(line);
    kept->lines.push_back(text);
}

// Expected listings are built with the library's own formatter, so the braincode test checks which
// address lands in which column and not how an instruction is spelled.
std::string instruction_at(const uint8_t *program, int32_t ip)
{
    char text[BRAINCODE_TEXT_SIZE];
    braincode_instruction_text_at(text, sizeof text, program, ip);
    return text;
}

// The selected being is a plain one in slot 1 of a world of four.
struct view_world {
    Simulation *group;
    being *local;
    std::string name;
};

view_world plain_world()
{
    Simulation *group = world();
    group->being_count = 4;
    being *local = plain_being(group, 1);
    group->selected = local;
    fresh(group);
    return {group, local, name_of(local)};
}

} // namespace

TEST(CommandViews, StatsOfAPlainBeingByteForByte)
{
    view_world w = plain_world();
    Simulation *group = w.group;
    ASSERT_EQ(command_stats(w.group, nullptr, capture), 0);
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0], w.name +
                                " (62 125) E  \nNo Drive: Sleeping\nGen 1:2  Female  ERG:1000 SPD:10\n"
                                "Honor:7  HEI:2000  Days Old:5\nAware Body: Head Link: Associate\nFriend\nEnemy\n\n");
    EXPECT_EQ(command_state_get(group)->watch_length, written()[0].size());
}

TEST(CommandViews, TitledViewsOfAPlainBeing)
{
    view_world w = plain_world();
    // plain_being leaves the immune system as the world generated it. With both arrays at zero the
    // pathogen view has one row per kind, whose counts are the array sizes, 16 and 8.
    w.local->immune_system.shape_antibody.fill(0);
    w.local->immune_system.shape_antigen.fill(0);
    struct row {
        command_operation view;
        std::string expected;
    };
    const std::vector<row> rows = {
        {command_graph, "\nSocial graph for " + w.name + "\n\nFriends:\n\nEnemies:\n"},
        {command_episodic, "\nEpisodic memory for " + w.name + "\n"},
        {command_genome, "\nGenome for " + w.name +
                             "\nGGGGGGGG\tGGGGGGGG\tGGGGGGGG\tGGGGGGGG\t\nAAAAAAAA\tAAAAAAAA\tAAAAAAAA\tAAAAAAAA\t\n"},
        {command_pathogen, "\nPathogen graph for " + w.name + "\nAB( 0 ) = 16\nAG( 0 ) = 8\n"},
    };
    for (const row &r : rows) {
        // capture appends, so without this the second view would leave two entries and fail the
        // size check.
        written().clear();
        ASSERT_EQ(r.view(w.group, nullptr, capture), 0);
        ASSERT_EQ(written().size(), 1u);
        EXPECT_EQ(written()[0], r.expected);
    }
}

TEST(CommandViews, PathogenGraphCountsShapes)
{
    view_world w = plain_world();
    immune_record &immune = w.local->immune_system;
    // Fifteen antibodies of shape 7, one of shape 200 and eight antigens of shape 5. The expected
    // rows run by rising shape value, with both kinds mixed, and shapes that nobody holds get no
    // row.
    immune.shape_antibody.fill(7);
    immune.shape_antibody[3] = 200;
    immune.shape_antigen.fill(5);
    ASSERT_EQ(command_pathogen(w.group, nullptr, capture), 0);
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0], "\nPathogen graph for " + w.name + "\nAG( 5 ) = 8\nAB( 7 ) = 15\nAB( 200 ) = 1\n");
}

TEST(CommandViews, GraphSplitsFriendsAndEnemiesAroundTheMean)
{
    view_world w = plain_world();
    const being *friendly = &w.group->beings[2];
    const being *hostile = &w.group->beings[3];
    // Fills one social entry of the selected being. The other being is linked by its two name
    // codes alone, stored at index 1 of each name array, so the view has to turn codes back into a
    // name.
    auto know = [&](int32_t index, const being *other, uint8_t friend_foe, uint16_t familiarity) {
        social_entry &entry = w.local->events.social[index];
        entry.first_name[1] = being_first_name_code(other);
        entry.family_name[1] = being_family_name_code(other);
        entry.friend_foe = friend_foe;
        entry.familiarity = familiarity;
    };
    // 200 lands under friends and 10 under enemies. The familiarities 3 and 4 differ so that each
    // printed number can be matched to its own entry.
    know(1, friendly, 200, 3);
    know(2, hostile, 10, 4);
    ASSERT_EQ(command_graph(w.group, nullptr, capture), 0);
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0], "\nSocial graph for " + w.name + "\n\nFriends:\n        00003  *" + name_of(friendly) +
                                "*  0\n\nEnemies:\n        00004  *" + name_of(hostile) + "*  0\n");
}

TEST(CommandViews, AppearanceValues)
{
    view_world w = plain_world();
    struct row {
        uint32_t word;
        std::string expected;
    };
    // 0x0000FFFF: every field read is 3, every address 15 and its base 3, so
    // every gene is 15; with 0 every gene is 0.
    const std::vector<row> rows = {
        {0x0000FFFF, "Height: 2.000 m\nMass: 12.34 Kg\nBody fat: 4.00 Kg\nHair length: 9.4 mm\nPigmentation: 15\n"
                     "Body frame: 15\nEye separation: 95.0 mm\nEye color: 15       Eye shape: 15\n"
                     "Nose shape: 15      Ear shape: 15\nEyebrow shape: 15   Mouth shape: 15\n"},
        {0, "Height: 2.000 m\nMass: 12.34 Kg\nBody fat: 0.00 Kg\nHair length: 0.0 mm\nPigmentation: 00\n"
            "Body frame: 00\nEye separation: 80.0 mm\nEye color: 00       Eye shape: 00\n"
            "Nose shape: 00      Ear shape: 00\nEyebrow shape: 00   Mouth shape: 00\n"},
    };
    for (const row &r : rows) {
        // Height and mass stay the same in both rows because they come from the body's state,
        // while the other values follow the genes: eye separation goes from 80.0 mm at gene 0 to
        // 95.0 mm at gene 15.
        w.local->constant.genetics.fill(r.word);
        written().clear();
        ASSERT_EQ(command_appearance(w.group, nullptr, capture), 0);
        ASSERT_EQ(written().size(), 1u);
        // The name is read again because w.name was built before the genome was overwritten.
        EXPECT_EQ(written()[0], "\nAppearance for " + name_of(w.local) + "\n" + r.expected) << std::hex << r.word;
    }
}

TEST(CommandViews, ProbesInputsBeforeOutputs)
{
    view_world w = plain_world();
    auto &probes = w.local->braindata.brainprobe;
    // The fields are stored in another order than the columns are printed, so nearly every field
    // gets its own formula. Probe 1 holds 1, 1, 101, 2, 2, 1 and prints as Output 001, 02, 002,
    // 101, 1.
    for (uint32_t i = 0; i < probes.size(); i++)
        probes[i] = {static_cast<uint8_t>(i % 2), static_cast<uint8_t>(i),     static_cast<uint8_t>(100 + i),
                     static_cast<uint8_t>(i + 1), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(i % 3)};
    ASSERT_EQ(command_probes(w.group, nullptr, capture), 0);
    std::string expected = "\nBrain probes for " + w.name +
                           "\n\n  Type    Posn  Freq Offset Addr State\n  ------------------------------------\n";
    char line[128];
    for (uint32_t type = 0; type < 2; type++) {
        // Even probes are inputs and odd ones outputs, so starting at type and stepping by two
        // walks one kind in slot order.
        for (uint32_t i = type; i < probes.size(); i += 2) {
            std::snprintf(line, sizeof line, "  %s  %03u   %02u   %03u    %03u  %u\n", type == 0 ? "Input " : "Output ",
                          i, i + 1, 2 * i, 100 + i, i % 3);
            expected += line;
        }
    }
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0], expected);
    // Two lines spelled out by hand guard against a mistake in the loop that builds the expected
    // text.
    EXPECT_NE(expected.find("  Input   000   01   000    100  0\n"), std::string::npos);
    EXPECT_NE(expected.find("  Output   001   02   002    101  1\n"), std::string::npos);
}

TEST(CommandViews, BraincodeRegistersAndListing)
{
    view_world w = plain_world();
    // Register 0 shows as A, 25 as Z, and 85, beyond the alphabet, as Z again.
    w.local->braindata.braincode_register = {0, 25, 85};
    // The attended entry's program differs from the own one, so a swap of the columns shows.
    being_set_attention(w.local, ATTENTION_ACTOR, 1);
    uint8_t *own = being_braincode(w.local);
    uint8_t *attended = w.local->events.social[1].braincode.data();
    // The casts wrap at 256. No byte is equal in both programs at the same address: that would
    // need 10 * i to leave 255 modulo 256, but 10 * i is even.
    for (int32_t i = 0; i < static_cast<int32_t>(BRAINCODE_SIZE); i++) {
        own[i] = static_cast<uint8_t>(i * 7);
        attended[i] = static_cast<uint8_t>(255 - i * 3);
    }
    ASSERT_EQ(being_attended_braincode(w.local), attended);

    listing_capture kept;
    command_braincode_listing(w.local, keep_line, &kept);
    // One heading numbered -1, 21 full rows numbered 0 to 20, and a shorter row 21.
    ASSERT_EQ(kept.lines.size(), 23u);
    EXPECT_EQ(kept.numbers.front(), -1);
    EXPECT_EQ(kept.numbers.back(), 21);
    EXPECT_EQ(kept.lines[0], "EXT                                                         INT");
    // An instruction step is 3 bytes and the right column of each pair starts at 66, where the
    // left one ends: row 20 shows addresses 60 and 126.
    for (int32_t i = 0; i < 21; i++) {
        EXPECT_EQ(kept.lines[i + 1], instruction_at(own, 3 * i) + "  " + instruction_at(own, 3 * i + 66) + "   " +
                                         instruction_at(attended, 3 * i) + "  " + instruction_at(attended, 3 * i + 66));
        EXPECT_EQ(kept.lines[i + 1].size(), kept.lines[0].size());
    }
    // Row 21 would need address 129 for its right column, so that place stays blank. The 19 spaces
    // cover the gap of two, an instruction of 14 characters and the gap of three.
    EXPECT_EQ(kept.lines[22], instruction_at(own, 63) + std::string(19, ' ') + instruction_at(attended, 63));

    ASSERT_EQ(command_braincode(w.group, nullptr, capture), 0);
    std::string expected = "\nBraincode for " + w.name + "\n\nRegisters:\nAZZ\n\n";
    for (const std::string &line : kept.lines)
        expected += line + "\n";
    expected += "\n";
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0], expected);
}

TEST(CommandViews, SpeechIsTheOwnProgramSpoken)
{
    view_world w = plain_world();
    char speech[SPEECH_TEXT_SIZE];
    speech_text(w.local, speech, sizeof speech);
    ASSERT_EQ(command_speech(w.group, nullptr, capture), 0);
    ASSERT_EQ(written().size(), 1u);
    EXPECT_EQ(written()[0], "\nSpeech for " + w.name + "\n" + speech);
    EXPECT_EQ(written()[0].back(), '\n');
}

TEST(CommandViews, NamedBeingIsSelectedAndHasNoTitle)
{
    view_world w = plain_world();
    being *other = &w.group->beings[3];
    const std::string other_name = name_of(other);
    // Part of the name, in another case.
    std::string part = other_name.substr(0, other_name.find(' '));
    // toupper is undefined for negative values, hence the step through unsigned char.
    for (char &c : part)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(command_genome(w.group, part.c_str(), capture), 0);
    EXPECT_EQ(w.group->selected, other);
    ASSERT_EQ(written().size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for a missing
    // title.
    EXPECT_EQ(written()[0].rfind("\nGenome for", 0), std::string::npos);
    // Two rows, each of 32 letters, four tabs and a newline: 74 characters.
    EXPECT_EQ(written()[0].size(), 2 * (32 + 4 + 1));
}

TEST(CommandViews, MissingBeingIsReported)
{
    view_world w = plain_world();
    Simulation *group = w.group;
    ASSERT_EQ(command_stats(w.group, "zzzzqqqq", capture), 0);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(last_report(&group->errors), "Being not found");
    EXPECT_EQ(w.group->selected, w.local);

    w.group->selected = nullptr;
    reports_clear(&group->errors);
    for (command_operation view : {command_stats, command_graph, command_episodic, command_braincode, command_probes,
                                   command_speech, command_pathogen, command_appearance, command_genome}) {
        EXPECT_EQ(view(w.group, nullptr, capture), 0);
        EXPECT_EQ(last_report(&group->errors), "No being was specified");
    }
    EXPECT_TRUE(written().empty());
}

} // namespace command_views_test
