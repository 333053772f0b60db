#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "support/files.h"
#include "support/world.h"
#include "toolkit/file.h"
#include "toolkit/math.h"
#include "transfer_support.h"
#include "universe/sim.h"
#include "universe/transfer.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace transfer_test {

using namespace transfer_support;

namespace {

// Matches a whole message, not a part of one, and at any place in the log, for tests where the
// order of reports does not matter.
bool contains(const std::vector<std::string> &messages, const std::string &message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

int32_t load_text(Simulation *group, const std::string &text)
{
    file_buffer *buffer = buffer_of(text);
    const int32_t result = simulation_load(group, buffer);
    file_buffer_free(buffer);
    return result;
}

// Builds a signed file of count beings whose values tell the slots apart. Honor is taken modulo
// 256 because the loader refuses a larger byte; energy is not wrapped, so being 254 has honor 254
// and energy 1254.
std::string many_beings(uint32_t count)
{
    std::string text = signature_section();
    for (uint32_t i = 0; i < count; i++)
        text += being_section("honor=" + std::to_string(i % 256) + ";energ=" + std::to_string(1000 + i) + ";");
    return text;
}

} // namespace

// Pins the token table by position: token order, section and kind of each row, and a few
// descriptions. A row added, removed or moved has to be matched here, in the expected order, the
// section limits and the description indexes.
TEST(TransferTable, RowsSectionsAndDescriptions)
{
    const packed_token_row *table = simulation_token_table();
    uint32_t rows = 0;
    // The table ends with a row whose token is empty; the count leaves that row out.
    while (table[rows].token[0] != 0)
        rows++;
    EXPECT_EQ(rows, TRANSFER_TOKEN_ROWS);
    const char *const expected_order =
        "simul{signa=verio=landd{dated=timed=landg=being{locat=facin=speed=energ=datob=rando=state=brast=heigt="
        "masss=overr=shout=crowd=postu=inven=paras=honor=conce=atten=genet=fetag=fathn=sosim=drive=goals=prefe="
        "genex=genen=chigx=chign=terit=immun=brreg=brpro=";
    std::string order;
    for (uint32_t i = 0; i < rows; i++) {
        // Six characters are taken by length: five letters and then '=' or '{'.
        order += std::string(table[i].token, 6);
        // The high half of kind is the section: rows 0-2 belong to the signature (16), rows 3-6 to
        // the land (32) and the rest to the being (48). The low half is 0 exactly for the rows
        // that open a section, those ending in '{'.
        const int32_t section = i < 3 ? 16 : (i < 7 ? 32 : 48);
        EXPECT_EQ(table[i].kind & 0xF0, section) << table[i].token;
        EXPECT_EQ(table[i].token[5] == '{', (table[i].kind & 0x0F) == 0) << table[i].token;
    }
    EXPECT_EQ(order, expected_order);
    EXPECT_STREQ(table[0].description, "Simulation Version Definition");
    EXPECT_STREQ(table[4].description, "Date in days and millenia");
    EXPECT_STREQ(table[18].description, "Quillscript overrides");
    EXPECT_STREQ(table[29].description, "Father family names");
    EXPECT_STREQ(table[41].description, "Brain code probe");
    // Every value lands inside the staging record.
    EXPECT_LE(packed_staging_size(table), simulation_staging_size());
    // The staging record is as large as one being, so the bound just checked also keeps each
    // token's values within a being.
    EXPECT_EQ(simulation_staging_size(), sizeof(being));
}

TEST(TransferLoad, BeingFieldsLandWhereTheRecordKeepsThem)
{
    Simulation *group = group_with_beings(started_group(), 3);
    std::string territory;
    for (int i = 0; i < 512; i++)
        territory += std::to_string(i) + (i < 511 ? "," : ";");
    std::string immune;
    for (int i = 0; i < 52; i++)
        immune += std::to_string(i + 1) + (i < 51 ? "," : ";");
    std::string probes;
    for (int i = 0; i < 96; i++)
        probes += std::to_string(200 - i) + (i < 95 ? "," : ";");
    const std::string text = signature_section() + "landd{dated=35;timed=600;landg=12,34;};" +
                             being_section("locat=1000,2000;facin=64;speed=9;energ=3840;datob=4000000000;rando=5,6;"
                                           "state=17;brast=1,2,3,4,5,6;heigt=30000;masss=77;overr=1;"
                                           "shout=1,2,3,4,5,6;crowd=2;postu=8;inven=8,16,0,0,0,0,0,9;paras=3;"
                                           "honor=200;conce=12;atten=0,1,2,3,4,5;"
                                           "genet=65535,65534,1,2,3,4,5,6;fetag=7,8,9,10,11,12,13,14;fathn=9,1;"
                                           "sosim=100,200,300,400;drive=10,20,30,40;goals=1,2,3,4;"
                                           "prefe=127,127,127,127,127,127,127,127,127,127,127,127,127,5;"
                                           "genex=7;genen=6;chigx=9;chign=8;terit=" +
                                           territory + "immun=" + immune + "brreg=1,2,3;brpro=" + probes);
    reports_clear(&group->errors);
    ASSERT_EQ(load_text(group, text), 0) << (report_messages(group).empty() ? "" : report_messages(group).back());
    ASSERT_EQ(group->being_count, 1u);
    EXPECT_EQ(group->selected, &group->beings[0]);
    const being &b = group->beings[0];
    EXPECT_EQ(b.delta.location[0], 1000);
    EXPECT_EQ(b.delta.location[1], 2000);
    EXPECT_EQ(b.delta.direction_facing, 64);
    EXPECT_EQ(b.delta.velocity[0], 9);
    EXPECT_EQ(b.delta.stored_energy, 3840);
    EXPECT_EQ(b.constant.date_of_birth, 4000000000u);
    EXPECT_EQ(b.delta.random_seed[0], 5);
    EXPECT_EQ(b.delta.random_seed[1], 6);
    EXPECT_EQ(b.delta.macro_state, 17);
    EXPECT_EQ(b.braindata.brain_state[5], 6);
    EXPECT_EQ(b.delta.height, 30000);
    EXPECT_EQ(b.delta.mass, 77);
    EXPECT_EQ(b.braindata.script_overrides, 1);
    EXPECT_EQ(b.changes.shout[5], 6);
    EXPECT_EQ(b.delta.crowding, 2);
    EXPECT_EQ(b.delta.posture, 8);
    EXPECT_EQ(b.changes.inventory[1], 16);
    EXPECT_EQ(b.changes.inventory[7], 9);
    EXPECT_EQ(b.delta.parasites, 3);
    EXPECT_EQ(b.delta.honor, 200);
    EXPECT_EQ(b.changes.date_of_conception, 12u);
    EXPECT_EQ(b.braindata.attention[5], 5);
    // Low half of the first word first.
    EXPECT_EQ(b.constant.genetics[0], 0xFFFEFFFFu);
    EXPECT_EQ(b.constant.genetics[1], 0x00020001u);
    EXPECT_EQ(b.changes.fetal_genetics[3], (14u << 16) | 13u);
    // Two bytes into the first 16-bit code.
    EXPECT_EQ(b.changes.father_name[0], 9 + 256 * 1);
    EXPECT_EQ(b.changes.father_name[1], 0);
    EXPECT_EQ(b.delta.social_coord_x, 100);
    EXPECT_EQ(b.delta.social_coord_y, 200);
    EXPECT_EQ(b.delta.social_coord_nx, 300);
    EXPECT_EQ(b.delta.social_coord_ny, 400);
    EXPECT_EQ(b.changes.drives[3], 40);
    EXPECT_EQ(b.delta.goal[3], 4);
    EXPECT_EQ(b.changes.learned_preference[13], 5);
    EXPECT_EQ(b.constant.generation_max, 7);
    EXPECT_EQ(b.constant.generation_min, 6);
    EXPECT_EQ(b.changes.child_generation_max, 9);
    EXPECT_EQ(b.changes.child_generation_min, 8);
    // 512 16-bit values over 256 (name, spare byte, familiarity) cells.
    EXPECT_EQ(b.events.territory[0].name, 0);
    EXPECT_EQ(b.events.territory[0].familiarity, 1);
    EXPECT_EQ(b.events.territory[255].familiarity, 511);
    EXPECT_EQ(b.events.territory[255].name, 510 & 255);
    EXPECT_EQ(b.immune_system.antigens[0], 1);
    EXPECT_EQ(b.immune_system.random_seed[1], (52 << 8) | 51);
    EXPECT_EQ(b.braindata.braincode_register[2], 3);
    EXPECT_EQ(b.braindata.brainprobe[0].type, 200);
    EXPECT_EQ(b.braindata.brainprobe[15].state, 105);
    // No token reaches the brain, the social graph or the memories.
    const being zero{};
    EXPECT_EQ(std::memcmp(b.braindata.brain.data(), zero.braindata.brain.data(), BRAIN_SIZE), 0);
    EXPECT_EQ(std::memcmp(&b.events.social, &zero.events.social, sizeof(zero.events.social)), 0);
    EXPECT_EQ(std::memcmp(&b.events.episodic, &zero.events.episodic, sizeof(zero.events.episodic)), 0);
}

TEST(TransferLoad, AcceptedFiles)
{
    Simulation *group = group_with_beings(started_group(), 5);
    reports_clear(&group->errors);
    EXPECT_EQ(load_text(group, signature_section()), 0);
    EXPECT_EQ(group->being_count, 0u);
    EXPECT_EQ(group->selected, nullptr);

    group_with_beings(group, 5);
    EXPECT_EQ(load_text(group, signature_section(20813, 701) + being_section("honor=1;")), 0);
    EXPECT_EQ(group->being_count, 1u);
    // Older versions are read as well.
    EXPECT_EQ(load_text(group, signature_section(20813, 0) + being_section("honor=1;") + being_section("honor=2;")), 0);
    EXPECT_EQ(group->being_count, 2u);
    // White space and comments anywhere, even inside tokens and numbers.
    EXPECT_EQ(load_text(group, "  simul{ sig/* x */na=208\n13; verio=7 01;\r\n};\tbe ing{ hon or=4 2; };"), 0);
    ASSERT_EQ(group->being_count, 1u);
    EXPECT_EQ(group->beings[0].delta.honor, 42);
    EXPECT_TRUE(report_messages(group).empty());
}

TEST(TransferLoad, OmittedFieldsKeepTheEarlierSectionsValues)
{
    Simulation *group = group_with_beings(started_group(), 0);
    ASSERT_EQ(load_text(group, signature_section() + being_section("energ=100;") + being_section("honor=9;energ=200;") +
                                   being_section("energ=300;")),
              0);
    ASSERT_EQ(group->being_count, 3u);
    EXPECT_EQ(group->beings[0].delta.honor, 0);
    EXPECT_EQ(group->beings[1].delta.honor, 9);
    EXPECT_EQ(group->beings[2].delta.honor, 9);
    EXPECT_EQ(group->beings[2].delta.stored_energy, 300);
    // The signature's two values share the staging bytes of the first location.
    EXPECT_EQ(group->beings[0].delta.location[0], 20813);
    EXPECT_EQ(group->beings[0].delta.location[1], 701);
}

TEST(TransferLoad, LocationsOutsideTheIslandAreWrappedOntoIt)
{
    Simulation *group = group_with_beings(started_group(), 0);
    ASSERT_EQ(load_text(group, signature_section() + being_section("locat=40000,65535;energ=100;")), 0);
    ASSERT_EQ(group->being_count, 1u);
    EXPECT_EQ(group->beings[0].delta.location[0], 40000 & 0x7FFF);
    EXPECT_EQ(group->beings[0].delta.location[1], 0x7FFF);
    // One cycle on from the load runs every pass over the loaded being.
    sim_init(group, MODE_FILE, 0);
    sim_cycle(group);
    EXPECT_LT(group->beings[0].delta.location[0], 32768);
}

TEST(TransferLoad, FileEndingInsideABeingSectionDropsThatBeing)
{
    Simulation *group = group_with_beings(started_group(), 4);
    reports_clear(&group->errors);
    EXPECT_EQ(load_text(group, signature_section() + being_section("honor=3;") + "being{honor=4;energ=5;"), 0);
    ASSERT_EQ(group->being_count, 1u);
    EXPECT_EQ(group->beings[0].delta.honor, 3);
    EXPECT_TRUE(report_messages(group).empty());
}

TEST(TransferLoad, LandSectionChangesNothingInTheLand)
{
    Simulation *group = started_group();
    group_with_beings(group, 2);
    land_record *land = &group->land;
    land->genetics = {111, 222};
    land_set_date(&group->land, 77);
    land_set_time(&group->land, 500);
    const uint32_t before = hash_bytes(reinterpret_cast<const uint8_t *>(land), sizeof(land_record));
    ASSERT_EQ(
        load_text(group, signature_section() + "landd{dated=35;timed=600;landg=12,34;};" + being_section("honor=1;")),
        0);
    EXPECT_EQ(hash_bytes(reinterpret_cast<const uint8_t *>(land), sizeof(land_record)), before);
    EXPECT_EQ(land_date(&group->land), 77u);
    EXPECT_EQ(land_time(&group->land), 500);
}

TEST(TransferLoad, BeingLimit)
{
    Simulation *group = group_with_beings(started_group(), 7);
    reports_clear(&group->errors);
    ASSERT_EQ(load_text(group, many_beings(255)), 0);
    ASSERT_EQ(group->being_count, 255u);
    EXPECT_EQ(group->beings[254].delta.stored_energy, 1254);
    EXPECT_EQ(group->beings[254].delta.honor, 254);
    EXPECT_TRUE(report_messages(group).empty());

    // 256 are refused whole: the 255 just loaded stay as they are.
    const fingerprint before = container_fingerprint(group);
    EXPECT_EQ(load_text(group, many_beings(256)), -1);
    EXPECT_TRUE(contains(report_messages(group), "Too many apes for memory"));
    EXPECT_EQ(container_fingerprint(group), before);
    EXPECT_EQ(load_text(group, many_beings(300)), -1);
    EXPECT_EQ(container_fingerprint(group), before);
}

// One file that must be refused, with the reports it should leave; what names the case in a
// failure trace.
struct refused_file {
    const char *what;
    std::string text;
    std::vector<std::string> reports; // in this order, at the end of the log
};

TEST(TransferLoad, RefusedFilesLeaveTheContainerAsItWas)
{
    const std::string signature = signature_section();
    const std::vector<refused_file> cases = {
        {"empty", "", {"Signature not first in file"}},
        {"land first", "landd{dated=35;timed=600;landg=12,34;};" + signature, {"Signature not first in file"}},
        {"being first", being_section("honor=1;") + signature, {"Signature not first in file"}},
        {"broken signature", "simul{signa=abc;};", {"Expected number not found", "Signature not first in file"}},
        {"foreign signature", signature_section(20812) + being_section("honor=1;"), {"Not a Quillmoor File"}},
        {"zero signature", signature_section(0), {"Not a Quillmoor File"}},
        {"newer version", signature_section(20813, 702) + being_section("honor=1;"), {"File newer than Simulation"}},
        {"second signature", signature + being_section("honor=1;") + signature, {"Unknown file kind"}},
        {"end outside a section", signature + being_section("honor=1;") + "};", {"Process file failed"}},
        {"byte too big",
         signature + being_section("honor=1;") + being_section("honor=256;"),
         {"Expected byte too big", "Failure in file load", "Unknown file kind"}},
        {"field of another section",
         signature + being_section("honor=1;signa=3;"),
         {"Wrong start in file", "Failure in file load", "Unknown file kind"}},
        {"unknown token",
         signature + being_section("honor=1;") + being_section("hoNor=2;"),
         {"hoNor=", "Unknown command", "Failure in file load", "Unknown file kind"}},
        {"too few values",
         signature + being_section("locat=1;"),
         {"Number ends incorrectly", "Failure in file load", "Unknown file kind"}},
        {"field before start",
         signature + "honor=1;};",
         {"{ expected in the file", "Failure in file load", "Unknown file kind"}},
    };
    for (const refused_file &refused : cases) {
        SCOPED_TRACE(refused.what);
        Simulation *group = group_with_beings(started_group(), 9);
        const fingerprint before = container_fingerprint(group);
        reports_clear(&group->errors);
        EXPECT_EQ(load_text(group, refused.text), -1);
        const std::vector<std::string> messages = report_messages(group);
        ASSERT_GE(messages.size(), refused.reports.size());
        const std::vector<std::string> tail(messages.end() - static_cast<std::ptrdiff_t>(refused.reports.size()),
                                            messages.end());
        EXPECT_EQ(tail, refused.reports);
        EXPECT_EQ(container_fingerprint(group), before);
    }
}

// Random, cut and mutated files must never read outside the buffer or the
// staging record; the sanitizer build checks the reads.
TEST(TransferLoad, DamagedFilesNeverCrash)
{
    std::string valid = signature_section() + "landd{dated=35;timed=600;landg=12,34;};";
    for (int i = 0; i < 3; i++)
        valid += being_section("locat=1000,2000;facin=64;honor=" + std::to_string(i) +
                               ";genet=1,2,3,4,5,6,7,8;brreg=1,2,3;inven=8,16,0,0,0,0,0,9;");
    random_seed seed = {1234, 5678};
    const char alphabet[] = "simulbeingonrtaz{}=;,0123456789 /*";
#ifdef QUILLMOOR_SANITIZED
    const int rounds = 3000;
#else
    const int rounds = 20000;
#endif
    // Damaged files hold at most a few being sections, so the first slots show any change.
    constexpr uint32_t watched = 8;
    Simulation *group = group_with_beings(started_group(), 2);
    fingerprint before = container_fingerprint(group, watched);
    int loaded = 0;
    for (int round = 0; round < rounds; round++) {
        std::string text;
        const int kind = round % 3;
        if (kind == 0) {
            text = valid.substr(0, random_next(seed) % (valid.size() + 1));
        } else if (kind == 1) {
            text = valid;
            const int changes = 1 + random_next(seed) % 4;
            for (int c = 0; c < changes; c++) {
                const size_t at = random_next(seed) % text.size();
                text[at] = static_cast<char>(random_next(seed) & 255);
            }
        } else {
            const size_t length = random_next(seed) % 200;
            for (size_t k = 0; k < length; k++)
                text += alphabet[random_next(seed) % (sizeof(alphabet) - 1)];
            if (random_next(seed) & 1)
                text = signature_section() + text;
        }
        reports_clear(&group->errors);
        // A buffer exactly as long as the text, with no NUL after it.
        file_buffer buffer{static_cast<uint32_t>(text.size()), static_cast<uint32_t>(text.size()), nullptr};
        std::vector<uint8_t> bytes(text.begin(), text.end());
        buffer.data = bytes.empty() ? nullptr : bytes.data();
        const int32_t result = simulation_load(group, &buffer);
        ASSERT_TRUE(result == 0 || result == -1);
        if (result == 0) {
            loaded++;
            EXPECT_LE(group->being_count, 3u);
            group_with_beings(group, 2);
            before = container_fingerprint(group, watched);
        } else {
            EXPECT_EQ(container_fingerprint(group, watched), before);
        }
    }
    // The cut files include every whole prefix, some of which load.
    EXPECT_GT(loaded, 0);
}

// ---- save ----

namespace {

std::string saved_text(Simulation *group)
{
    file_buffer *buffer = simulation_save_contents(group);
    EXPECT_NE(buffer, nullptr);
    if (buffer == nullptr)
        return "";
    std::string text(reinterpret_cast<const char *>(buffer->data), buffer->location);
    file_buffer_free(buffer);
    return text;
}

std::string information_of(const std::string &text)
{
    const size_t start = text.find("{\"signature\"");
    const size_t end = text.find('}', start);
    return text.substr(start, end - start + 1);
}

} // namespace

TEST(TransferSave, EmptyContainerHasOnlyInformationAndLand)
{
    Simulation *group = started_group();
    land_record *land = &group->land;
    land->genetics = {4660, 65535};
    land_set_date(&group->land, 3000000000u);
    land_set_time(&group->land, 1439);
    const std::string text = saved_text(group);
    const std::string information = information_of(text);
    EXPECT_EQ(text, "{\"information\":" + information +
                        ",\"land\":{\"date\":-1294967296,\"genetics\":[4660,65535],\"time\":1439}}");
    EXPECT_EQ(information.rfind("{\"signature\":20813,\"version number\":701,\"copyright\":\"", 0), 0u) << information;
    const std::regex date_member(".*,\"date\":\"[A-Z][a-z][a-z] [ 123][0-9] [0-9]{4}\"\\}$");
    EXPECT_TRUE(std::regex_match(information, date_member)) << information;
    EXPECT_EQ(text.find("beings"), std::string::npos);
}

TEST(TransferSave, BeingsInSlotOrderWithEveryMember)
{
    Simulation *group = started_group();
    group->land.genetics = {1, 2};
    land_set_date(&group->land, 10);
    land_set_time(&group->land, 20);
    for (uint32_t i = 0; i < 2; i++) {
        being &b = group->beings[i];
        b.constant.genetics = {0x80000003u + i, 2, 3, 0xFFFFFFFFu};
        b.constant.first_name = static_cast<uint16_t>(i);
        b.constant.family_name = {1, 2};
        b.constant.date_of_birth = 5;
        b.constant.generation_min = 1;
        b.constant.generation_max = 65535;
        b.delta.direction_facing = 255;
        b.delta.location = {1000, 32767};
        b.delta.velocity = {7, 99};
        b.delta.stored_energy = 65535;
        b.delta.random_seed = {3, 4};
        b.delta.macro_state = 2048;
        b.delta.parasites = 5;
        b.delta.honor = 255;
        b.delta.crowding = 2;
        b.delta.height = 40000;
        b.delta.mass = 6;
        b.delta.posture = 200;
        b.delta.goal = {1, 2, 3, 4};
        b.delta.social_coord_x = 10;
        b.delta.social_coord_y = 11;
        b.delta.social_coord_nx = 12;
        b.delta.social_coord_ny = 65535;
    }
    group->being_count = 2;
    char names[2][64];
    being_name_text(&group->beings[0], names[0], sizeof(names[0]));
    being_name_text(&group->beings[1], names[1], sizeof(names[1]));
    const std::string text = saved_text(group);
    std::string expected_beings;
    for (uint32_t i = 0; i < 2; i++) {
        expected_beings += std::string(i ? "," : "") + "{\"name\":\"" + names[i] +
                           "\",\"delta\":{\"direction_facing\":255,\"location\":[1000,32767],\"velocity\":7,"
                           "\"stored_energy\":65535,\"random_seed\":[3,4],\"macro_state\":2048,\"parasites\":5," +
                           "\"honor\":255,\"crowding\":2,\"height\":40000,\"mass\":6,\"posture\":200," +
                           "\"goal\":[1,2,3,4],\"social_coord\":[10,11,12,65535]}," +
                           "\"constant\":{\"date_of_birth\":5,\"genetics\":[" +
                           std::to_string(static_cast<int32_t>(0x80000003u + i)) +
                           ",2,3,-1],\"generation_range\":[1,65535]}}";
    }
    const std::string expected_land = ",\"land\":{\"date\":10,\"genetics\":[1,2],\"time\":20}";
    EXPECT_EQ(text,
              "{\"information\":" + information_of(text) + expected_land + ",\"beings\":[" + expected_beings + "]}");
    // A genetics word with its top bit set is its value less 2^32.
    EXPECT_NE(text.find("[-2147483645,2,3,-1]"), std::string::npos);
}

TEST(TransferSave, OneLineWithSpacesOnlyInTexts)
{
    Simulation *group = group_with_beings(started_group(), 0);
    for (uint32_t i = 0; i < 3; i++) {
        group->beings[i].constant.genetics[0] = SEX_FEMALE;
        group->beings[i].constant.first_name = static_cast<uint16_t>(i * 40);
        group->beings[i].constant.family_name = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3)};
    }
    group->being_count = 3;
    const std::string text = saved_text(group);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    bool in_text = false;
    for (char c : text) {
        if (c == '"')
            in_text = !in_text;
        EXPECT_FALSE(!in_text && (c == ' ' || c == '\t')) << text;
    }
    EXPECT_FALSE(in_text);
}

// A year-month-day date is turned into month name, padded day and year. Text that does not fit,
// such as month 13 or a date already in the shown form, comes back unchanged.
TEST(TransferSave, BuildDateText)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024-07-04", "Jul  4 2024"}, {"1999-12-31", "Dec 31 1999"},  {"2025-01-10", "Jan 10 2025"},
        {"2024-13-04", "2024-13-04"},  {"Jul  4 2024", "Jul  4 2024"},
    };
    for (const auto &[build, shown] : cases) {
        char text[32];
        simulation_build_date_text(build.c_str(), text, sizeof(text));
        EXPECT_EQ(std::string(text), shown) << build;
    }
}

TEST(TransferSave, SavedFileIsStandardJsonInTheDescribedOrder)
{
    if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not available";
    Simulation *group = group_with_beings(started_group(), 0);
    for (uint32_t i = 0; i < 4; i++) {
        group->beings[i].constant.genetics = {SEX_MALE | 0x80000000u, 0, 0, 0};
        group->beings[i].constant.first_name = static_cast<uint16_t>(i);
    }
    group->being_count = 4;
    support::scratch_folder folder("transfer_save");
    const std::string path = folder.file("saved.json");
    file_buffer *buffer = simulation_save_contents(group);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(file_write(&group->errors, buffer, path.c_str()), 0);
    file_buffer_free(buffer);
    const std::string script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1]))\n"
        "assert list(d)==['information','land','beings'],list(d)\n"
        "assert list(d['information'])==['signature','version number','copyright','date']\n"
        "assert list(d['land'])==['date','genetics','time']\n"
        "assert len(d['beings'])==4\n"
        "b=d['beings'][0]\n"
        "assert list(b)==['name','delta','constant']\n"
        "assert list(b['delta'])==['direction_facing','location','velocity','stored_energy','random_seed',"
        "'macro_state','parasites','honor','crowding','height','mass','posture','goal','social_coord']\n"
        "assert list(b['constant'])==['date_of_birth','genetics','generation_range']\n"
        "assert b['constant']['genetics'][0]<0\n";
    const std::string script_path = folder.file("check.py");
    support::write_text(script_path, script);
    EXPECT_EQ(std::system(("python3 " + script_path + " " + path).c_str()), 0);
}

TEST(TransferSave, FailedWriteKeepsTheOldFile)
{
    Simulation *group = started_group();
    support::scratch_folder folder("transfer_save");
    const std::string path = folder.file("kept.json");
    support::write_text(path, "old contents");
    file_buffer *buffer = simulation_save_contents(group);
    ASSERT_NE(buffer, nullptr);

    // A directory in the way: written aside, then the rename fails.
    const std::string directory = folder.file("a_directory");
    std::filesystem::create_directory(directory);
    support::write_text(directory + "/inside", "x");
    reports_clear(&group->errors);
    EXPECT_EQ(file_write(&group->errors, buffer, directory.c_str()), -1);
    EXPECT_FALSE(report_messages(group).empty());
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    // A folder that does not exist: nothing can be created.
    EXPECT_EQ(file_write(&group->errors, buffer, folder.file("missing/kept.json").c_str()), -1);

    // A buffer claiming more than it holds cannot be written whole.
    file_buffer lying = *buffer;
    lying.location = lying.size + 10;
    EXPECT_EQ(file_write(&group->errors, &lying, path.c_str()), -1);

    EXPECT_EQ(support::contents_of(path), "old contents");
    // No temporary file is left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder.path))
        entries++;
    EXPECT_EQ(entries, 2u);

    // And a good write replaces the file.
    EXPECT_EQ(file_write(&group->errors, buffer, path.c_str()), 0);
    EXPECT_EQ(support::contents_of(path), std::string(reinterpret_cast<const char *>(buffer->data), buffer->location));
    file_buffer_free(buffer);
}

} // namespace transfer_test
