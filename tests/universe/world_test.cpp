// The world file: a world written and read back is the same world, it goes
// on exactly as the original would have, and every damaged file is refused
// with the running world left as it was.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "entity/episodic.h"
#include "entity/social.h"
#include "land/land.h"
#include "land/time.h"
#include "script/parse.h"
#include "support/files.h"
#include "support/reports.h"
#include "support/world.h"
#include "toolkit/checksum.h"
#include "toolkit/compress.h"
#include "toolkit/file.h"
#include "toolkit/math.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/transfer.h"
#include "universe/world.h"
#include "universe/world_being.h"
#include "universe/world_bytes.h"
#include "universe/world_sections.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace world_test {

namespace {

// Draws random numbers and writes to the beings, so a resumed world matches only if both the
// script and the seeds came back.
constexpr const char *SCRIPT = "function(being){ turn = random; if (turn < 16384) { facing = facing + 9; } "
                               "speed = 12; if (drive_hunger > 200) { energy_delta = 3; } }";

// A fresh world from seed after its first cycle, freed when the test ends.
Simulation *world(uint32_t seed)
{
    return support::new_world(seed);
}

void cycles(Simulation *group, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        sim_cycle(group);
}

int32_t load_script(Simulation *group, const char *text)
{
    file_buffer *buffer = file_buffer_new();
    if (file_put_text(buffer, text, false) != 0) {
        file_buffer_free(buffer);
        return -1;
    }
    const int32_t result = sim_script_load_text(group, buffer);
    file_buffer_free(buffer);
    return result;
}

std::vector<uint8_t> saved(Simulation *group)
{
    return support::taken_bytes(world_save_contents(group));
}

// Each piece of the world by name with the checksum of its bytes, so that a
// difference says where it is.
using world_pieces = std::vector<std::pair<std::string, uint32_t>>;

// Pieces are compared in the order they were added, so two worlds match only when names, sums and
// number of pieces all agree.
void add(world_pieces &pieces, const char *name, const void *bytes, size_t count)
{
    pieces.emplace_back(name, checksum_crc32(static_cast<const uint8_t *>(bytes), count));
}

// Sums the object's own bytes, so T must hold its data inline. A pointer would add an address,
// which may differ between equal worlds; data reached through one goes to the overload above with
// its length.
template <class T> void add(world_pieces &pieces, const char *name, const T &value)
{
    add(pieces, name, &value, sizeof value);
}

// Everything the world's future depends on, and what the seed rebuilds.
world_pieces world_state(const Simulation *group)
{
    world_pieces pieces;
    add(pieces, "count", group->being_count);
    for (uint32_t i = 0; i < group->being_count; i++)
        add(pieces, "being", group->beings[i]);
    add(pieces, "selected", being_index(group, group->selected));
    add(pieces, "recent deaths", group->recent_deaths);
    const std::array<uint32_t, 6> statistics = {group->real_time,    group->last_time,     group->window_being_cycles,
                                                group->being_cycles, group->window_cycles, group->cycles};
    add(pieces, "statistics", statistics);
    add(pieces, "end reported", group->population_end_reported);
    add(pieces, "tally", group->tally);
    add(pieces, "mode", sim_pending_mode(group));
    const land_record *land = &group->land;
    add(pieces, "land seed", land->genetics);
    add(pieces, "generation seed", land_generation_seed(land));
    add(pieces, "date", land->date);
    add(pieces, "time", land->time);
    add(pieces, "tide", land->tide_level);
    add(pieces, "heights", land->heights.data(), land->heights.size());
    add(pieces, "fine heights", land->fine_heights.data(), land->fine_heights.size());
    add(pieces, "shore", land->shore_bits.data(), sizeof land->shore_bits);
    // Every part of the weather but the work map, which only a step uses.
    const weather_state &weather = land->weather;
    add(pieces, "pressure", weather.pressure);
    add(pieces, "pressure source", weather.pressure_source);
    const std::array<int32_t, 10> weather_values = {
        weather.source_highest,   weather.source_lowest,   weather.pressure_highest, weather.pressure_lowest,
        weather.pressure_average, weather.wind_x,          weather.wind_y,           weather.wind_aim_x,
        weather.wind_aim_y,       weather.wind_dissipation};
    add(pieces, "weather values", weather_values);
    add(pieces, "weather seed", weather.seed);
    add(pieces, "script loaded", group->interpreter != nullptr);
    const std::span<const uint8_t> source = sim_script_source(group);
    add(pieces, "script", source.data(), source.size());
    add(pieces, "history", history_rows(group), history_count(group) * sizeof(history_row));
    return pieces;
}

class WorldFile : public ::testing::Test {};

} // namespace

TEST(WorldBeing, EveryByteOfARecordComesBack)
{
    random_seed seed = {0x1234, 0xABCD};
    std::vector<being> records(3);
    for (being &record : records) {
        uint8_t *bytes = reinterpret_cast<uint8_t *>(&record);
        // Filled byte by byte and not field by field, so the memcmp below catches any field the
        // encoder or decoder leaves out, even one added to the record later.
        for (size_t i = 0; i < sizeof record; i++)
            bytes[i] = static_cast<uint8_t>(random_next(seed));
    }
    std::vector<uint8_t> encoded(records.size() * WORLD_BEING_BYTES);
    // The last two values are the bytes used so far and the failed flag. Ending with used equal to
    // the whole size proves that each record takes exactly WORLD_BEING_BYTES.
    world_writer w{encoded.data(), encoded.size(), 0, false};
    for (const being &record : records)
        world_being_put(w, record);
    ASSERT_FALSE(w.failed);
    ASSERT_EQ(w.used, encoded.size());
    // Little-endian whatever the machine: the first field is location x.
    EXPECT_EQ(encoded[0], records[0].delta.location[0] & 0xFF);
    EXPECT_EQ(encoded[1], records[0].delta.location[0] >> 8);

    world_reader r{encoded.data(), encoded.size(), 0, false};
    for (const being &record : records) {
        // Starts from zeros, so a field that is not read back cannot match by chance of what was
        // there before.
        being back{};
        world_being_get(r, back);
        EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
    }
    EXPECT_FALSE(r.failed);
    // One byte short: the reader says so and never reads past its block.
    world_reader short_reader{encoded.data(), WORLD_BEING_BYTES - 1, 0, false};
    being partial{};
    world_being_get(short_reader, partial);
    EXPECT_TRUE(short_reader.failed);
}

TEST(WorldChecksum, SlicedFormEqualsTheBytewiseOne)
{
    // The standard check value of CRC-32, which ties the result to the common definition and not
    // just to the other form.
    EXPECT_EQ(checksum_crc32(reinterpret_cast<const uint8_t *>("123456789"), 9), 0xCBF43926u);
    random_seed seed = {7, 9};
    // The largest start and count reach 7 + 4096 = 4103, which stays inside the 4200 bytes.
    std::vector<uint8_t> bytes(4200);
    for (uint8_t &b : bytes)
        b = static_cast<uint8_t>(random_next(seed));
    // Odd starts try unaligned data, and counts 7, 8 and 9 fall around an eight-byte step. The
    // third argument continues an earlier sum, which is how a section's header and body are
    // joined.
    for (size_t start : {0, 1, 3, 7})
        for (size_t count : {0, 1, 7, 8, 9, 63, 4096})
            EXPECT_EQ(checksum_crc32(bytes.data() + start, count, 0x5A5A5A5Au),
                      checksum_crc32_bytewise(bytes.data() + start, count, 0x5A5A5A5Au))
                << start << " " << count;
}

TEST_F(WorldFile, RestoresEveryPieceOfTheWorld)
{
    Simulation *group = nullptr;
    // Past dawn, when the first mothers have conceived.
    group = world(42);
    cycles(group, 61);
    ASSERT_EQ(load_script(group, SCRIPT), 0);
    cycles(group, 10);
    group->selected = &group->beings[5];
    group->recent_deaths.count = 3;
    group->recent_deaths.next = 3;
    group->recent_deaths.location[2] = {123, 4567};
    group->population_end_reported = 1;
    // A pregnant mother keeps her child's genome and father.
    bool pregnant = false;
    for (uint32_t i = 0; i < group->being_count; i++)
        pregnant = pregnant || group->beings[i].changes.date_of_conception != 0;
    EXPECT_TRUE(pregnant);

    const world_pieces before = world_state(group);
    const std::vector<uint8_t> file = saved(group);
    ASSERT_FALSE(file.empty());
    // Writing the file changes nothing.
    EXPECT_EQ(world_state(group), before);

    // Another world, with no script, in its place; then the file brings the first back.
    group = world(7);
    cycles(group, 10);
    group->recent_deaths.location.fill({9, 9});
    group->population_end_reported = 0;
    *&group->tally = {12345, 678};
    ASSERT_NE(world_state(group), before);
    ASSERT_EQ(world_load(group, file), 0);
    EXPECT_EQ(world_state(group), before);
    EXPECT_EQ(group->selected, &group->beings[5]);
}

TEST_F(WorldFile, AResumedWorldGoesOnAsTheOriginal)
{
    Simulation *group = nullptr;
    group = world(7);
    cycles(group, 40);
    ASSERT_EQ(load_script(group, SCRIPT), 0);
    const std::vector<uint8_t> file = saved(group);
    // Odd and even minutes past a whole hour: brains and braincode, the script,
    // the weather and a row of the history.
    cycles(group, 21);
    const world_pieces going_on = world_state(group);
    group = world(42);
    ASSERT_EQ(world_load(group, file), 0);
    cycles(group, 21);
    EXPECT_EQ(world_state(group), going_on);
}

TEST_F(WorldFile, AWorldWithoutAScriptDropsTheLoadedOne)
{
    Simulation *group = nullptr;
    group = world(42);
    const std::vector<uint8_t> file = saved(group);
    ASSERT_EQ(load_script(group, SCRIPT), 0);
    ASSERT_NE(group->interpreter, nullptr);
    ASSERT_EQ(world_load(group, file), 0);
    EXPECT_EQ(group->interpreter, nullptr);
    EXPECT_TRUE(sim_script_source(group).empty());
}

TEST_F(WorldFile, AWorldNotStartedIsNotWritten)
{
    Simulation *group = nullptr;
    group = world(42);
    sim_init(group, MODE_NEW, 99);
    file_buffer *buffer = world_save_contents(group);
    EXPECT_EQ(buffer, nullptr);
    file_buffer_free(buffer);
    EXPECT_EQ(last_report(&group->errors), "The world has not started: run it before writing a world file");
    sim_cycle(group);
}

namespace {

// Where each section of a world file lies.
struct section_place {
    // Offset of the section's header in the file. In it the tag lies at 0, the flags at 4, the
    // stored length at 8, the decoded length at 12 and the checksum at 16.
    size_t header;
    size_t body;
    // The length as the header gives it, not checked against the file.
    uint32_t stored;
};

// Little-endian on every machine. Each byte is widened first, since a byte of 0x80 or more shifted
// by 24 would not fit a signed int. The caller must make sure that four bytes are there.
uint32_t u32_at(const std::vector<uint8_t> &file, size_t at)
{
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 |
           uint32_t{file[at + 3]} << 24;
}

void u32_put(std::vector<uint8_t> &file, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; k++)
        file[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

std::vector<section_place> sections_of(const std::vector<uint8_t> &file)
{
    std::vector<section_place> places;
    size_t at = WORLD_HEADER_SIZE;
    // Goes on only while a whole section header fits. A stored length that is too great still
    // yields its place and then ends the walk, so the last body may reach past the file.
    while (at + WORLD_SECTION_HEADER_SIZE <= file.size()) {
        const uint32_t stored = u32_at(file, at + 8);
        places.push_back({at, at + WORLD_SECTION_HEADER_SIZE, stored});
        at += WORLD_SECTION_HEADER_SIZE + stored;
    }
    return places;
}

// Checksums made right again after a deliberate change, as a program that
// wrote such a file would have made them.
void reseal(std::vector<uint8_t> &file)
{
    // The last four bytes of the file header hold the checksum of all the header bytes before
    // them.
    u32_put(file, WORLD_HEADER_SIZE - 4, checksum_crc32(file.data(), WORLD_HEADER_SIZE - 4));
    for (const section_place &place : sections_of(file)) {
        // Some tests give a length past the end, so the sum takes only the bytes that exist. The
        // subtraction cannot wrap, because sections_of lists a section only when its header fits.
        const size_t stored = std::min<size_t>(place.stored, file.size() - place.body);
        // The sum runs over the first 16 header bytes and then the body, so tag, flags and both
        // lengths are covered along with the data.
        const uint32_t crc =
            checksum_crc32(file.data() + place.body, stored, checksum_crc32(file.data() + place.header, 16));
        u32_put(file, place.header + 16, crc);
    }
}

// The population, clock and selection that a refused file must leave alone.
struct world_face {
    // A few values that are cheap to compare after each of thousands of loads; the whole
    // world_state is compared once at the end.
    uint32_t count;
    uint32_t date;
    uint16_t time;
    int32_t selected;
    bool operator==(const world_face &) const = default;
};

world_face face(const Simulation *group)
{
    return {group->being_count, land_date(&group->land), land_time(&group->land), being_index(group, group->selected)};
}

class WorldDamage : public WorldFile {
  protected:
    // A small world: two beings and calm weather, so the file is a few kilobytes;
    // then another world runs, which every refused file must leave as it is.
    void SetUp() override
    {
        Simulation *small = world(42);
        small->being_count = 2;
        small->selected = &small->beings[1];
        small->land.weather.pressure.fill(512);
        file = saved(small);
        group = world(7);
        cycles(group, 3);
        running = world_state(group);
        reports_clear(&group->errors);
    }

    // Loads bytes, expecting a refusal: the report made, and the running world untouched.
    std::string refused(const std::vector<uint8_t> &bytes)
    {
        reports_clear(&group->errors);
        EXPECT_EQ(world_load(group, bytes), -1);
        return last_report(&group->errors);
    }

    Simulation *group = nullptr; // the world running
    std::vector<uint8_t> file;
    world_pieces running;
};

} // namespace

TEST_F(WorldDamage, EveryFlippedByteIsRefused)
{
    ASSERT_LT(file.size(), 16384u) << "the small world is meant to be small: " << file.size();
    const world_face before = face(group);
    for (size_t i = 0; i < file.size(); i++) {
        std::vector<uint8_t> damaged = file;
        damaged[i] ^= 0xFF;
        reports_clear(&group->errors);
        ASSERT_EQ(world_load(group, damaged), -1) << "byte " << i;
        ASSERT_FALSE(last_report(&group->errors).empty()) << "byte " << i;
        ASSERT_EQ(face(group), before) << "byte " << i;
    }
    EXPECT_EQ(world_state(group), running);
}

TEST_F(WorldDamage, EveryCutIsRefused)
{
    const world_face before = face(group);
    for (size_t length = 0; length < file.size(); length++) {
        reports_clear(&group->errors);
        ASSERT_EQ(world_load(group, {file.data(), length}), -1) << "length " << length;
        ASSERT_FALSE(last_report(&group->errors).empty()) << "length " << length;
        ASSERT_EQ(face(group), before) << "length " << length;
    }
    EXPECT_EQ(world_state(group), running);
}

TEST_F(WorldDamage, FilesChangedOnPurposeAreRefusedWithTheirReason)
{
    const std::vector<section_place> places = sections_of(file);
    ASSERT_EQ(places.size(), WORLD_SECTIONS);
    struct change {
        const char *what;
        void (*make)(std::vector<uint8_t> &bytes, const std::vector<section_place> &at);
        bool sealed; // checksums made right afterwards
        std::string report;
    };
    const std::vector<change> changes = {
        {"a newer format", [](auto &b, auto &) { u32_put(b, 8, WORLD_FORMAT_VERSION + 1); }, true,
         "World file is from a newer version of the program: it cannot be opened here"},
        {"a newer format, unsealed", [](auto &b, auto &) { u32_put(b, 8, WORLD_FORMAT_VERSION + 1); }, false,
         "World file is from a newer version of the program: it cannot be opened here"},
        {"format 0", [](auto &b, auto &) { u32_put(b, 8, 0); }, true, "World file has an unknown format version"},
        {"another magic", [](auto &b, auto &) { b[1] = 'X'; }, true, "Not a world file"},
        {"a section length past the end", [](auto &b, auto &at) { u32_put(b, at[2].header + 8, 0xFFFFFFF0u); }, false,
         "World file is damaged: a section runs past the end of the file"},
        {"a section length past the end, sealed",
         [](auto &b, auto &at) { u32_put(b, at.back().header + 8, at.back().stored + 1); }, true,
         "World file is damaged: a section runs past the end of the file"},
        {"one section too few", [](auto &b, auto &) { u32_put(b, WORLD_HEADER_SIZE - 8, WORLD_SECTIONS - 1); }, true,
         "World file has the wrong number of sections"},
        {"sections out of order", [](auto &b, auto &at) { b[at[1].header] = 'X'; }, true,
         "World file has its sections out of order"},
        {"a compressed section stored plain", [](auto &b, auto &at) { u32_put(b, at[2].header + 4, 0); }, true,
         "World file has its sections out of order"},
        {"an impossible decoded length", [](auto &b, auto &at) { u32_put(b, at[2].header + 12, 0xFFFFFFFFu); }, true,
         "World file has a section of an impossible length"},
        {"a decoded length the data does not have",
         [](auto &b, auto &at) { u32_put(b, at[2].header + 12, u32_at(b, at[2].header + 12) - WORLD_BEING_BYTES); },
         true, "World file is damaged: a section does not decompress"},
        {"data past the last section", [](auto &b, auto &) { b.push_back(0); }, true,
         "World file has data past its last section"},
    };
    for (const change &c : changes) {
        std::vector<uint8_t> bytes = file;
        c.make(bytes, places);
        if (c.sealed)
            reseal(bytes);
        EXPECT_EQ(refused(bytes), c.report) << c.what;
    }
    EXPECT_EQ(world_state(group), running);
    // The file as written still opens.
    ASSERT_EQ(world_load(group, file), 0);
    EXPECT_EQ(group->being_count, 2u);
}

namespace {

// file with one section's decoded body changed as change says, stored again
// (compressed when the section is) and sealed: a file some program could write.
std::vector<uint8_t> with_section(const std::vector<uint8_t> &file, uint32_t index,
                                  const std::function<void(std::vector<uint8_t> &)> &change)
{
    const section_place place = sections_of(file)[index];
    const bool compressed = (u32_at(file, place.header + 4) & WORLD_FLAG_COMPRESSED) != 0;
    std::vector<uint8_t> body(u32_at(file, place.header + 12));
    if (compressed)
        EXPECT_EQ(decompress_block(nullptr, {file.data() + place.body, place.stored}, body), 0);
    else
        body.assign(file.begin() + static_cast<long>(place.body),
                    file.begin() + static_cast<long>(place.body + place.stored));
    change(body);
    std::vector<uint8_t> stored = body;
    if (compressed) {
        stored.resize(compress_bound(body.size()));
        stored.resize(compress_block(nullptr, body, stored));
    }
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(place.body));
    out.insert(out.end(), stored.begin(), stored.end());
    out.insert(out.end(), file.begin() + static_cast<long>(place.body + place.stored), file.end());
    u32_put(out, place.header + 8, static_cast<uint32_t>(stored.size()));
    u32_put(out, place.header + 12, static_cast<uint32_t>(body.size()));
    reseal(out);
    return out;
}

// The same for the beings, decoded to records and encoded again.
std::vector<uint8_t> with_beings(const std::vector<uint8_t> &file,
                                 const std::function<void(std::vector<being> &)> &change)
{
    // Section 2 holds a 32-bit count and then the records. The change may alter beings but must
    // keep their number, since neither the count nor the body's size is adjusted.
    return with_section(file, 2, [&change](std::vector<uint8_t> &body) {
        world_reader r{body.data(), body.size(), 0, false};
        // Reading the count moves the reader on by four bytes, to the first record.
        std::vector<being> beings(world_get_u32(r));
        for (being &b : beings)
            world_being_get(r, b);
        change(beings);
        // Starts with 4 bytes already used, so the count stays and the records are written over
        // their old places.
        world_writer w{body.data(), body.size(), 4, false};
        for (const being &b : beings)
            world_being_put(w, b);
    });
}

// Little-endian like u32_put, and the two bytes must already exist.
void u16_put(std::vector<uint8_t> &body, size_t at, uint16_t value)
{
    body[at] = static_cast<uint8_t>(value);
    body[at + 1] = static_cast<uint8_t>(value >> 8);
}

} // namespace

TEST_F(WorldDamage, ValuesTheSimulationCannotHoldAreRefused)
{
    const std::string cannot_make = "World file holds beings the simulation could not have made: ";
    struct holdable {
        const char *what;
        std::vector<uint8_t> bytes;
        std::string report;
    };
    // Offsets in the bodies: the land's time after two seeds and the date; the
    // wind after three pressure figures and the seed; the recent deaths' count
    // after the selection and ten places.
    const std::vector<holdable> cases = {
        {"a minute past midnight", with_section(file, 0, [](auto &b) { u16_put(b, 12, 1440); }),
         "World file holds a time of day past midnight"},
        {"a wind past its aims", with_section(file, 1, [](auto &b) { u32_put(b, 16, 98); }),
         "World file holds a wind out of range"},
        {"a dissipation past 3", with_section(file, 1, [](auto &b) { u32_put(b, 32, 4); }),
         "World file holds a wind out of range"},
        {"a selection past the count", with_section(file, 3, [](auto &b) { u32_put(b, 0, 2); }),
         "World file selects a being it does not hold"},
        {"eleven recent deaths", with_section(file, 3, [](auto &b) { u16_put(b, 44, 11); }),
         "World file holds too many recent deaths"},
        {"every slot full", with_section(file, 2, [](auto &b) { u32_put(b, 0, BEING_MAX); }),
         "World file holds more beings than the simulation can"},
        {"a count the records do not fill", with_section(file, 2, [](auto &b) { u32_put(b, 0, 3); }),
         "World file has a section of an impossible length"},
        {"a being off the island", with_beings(file, [](auto &b) { b[1].delta.location[1] = 0x8000; }),
         cannot_make + "slot 1: delta.location[1] is 32768, outside 0-32767"},
        {"a being with no energy", with_beings(file, [](auto &b) { b[0].delta.stored_energy = 0; }),
         cannot_make + "slot 0: delta.stored_energy is 0, outside 1-65535"},
        {"a being whose own entry is another's",
         with_beings(file, [](auto &b) { b[1].events.social[0].relationship = 5; }),
         cannot_make + "slot 1: events.social[0] is neither the being itself nor empty"},
    };
    // The helpers change only what they are asked to.
    ASSERT_EQ(with_beings(file, [](auto &) {}), file);
    for (const holdable &c : cases) {
        EXPECT_EQ(refused(c.bytes), c.report) << c.what;
        EXPECT_EQ(world_state(group), running) << c.what;
    }
}

TEST_F(WorldDamage, AScriptThatDoesNotParseIsRefused)
{
    std::vector<uint8_t> bytes = file;
    const section_place script = sections_of(bytes)[4];
    const std::string text = "function(being){ lost = 1; speed = 2147483648; }";
    std::vector<uint8_t> body = {1, 0, 0, 0};
    body.insert(body.end(), text.begin(), text.end());
    bytes.erase(bytes.begin() + static_cast<long>(script.body),
                bytes.begin() + static_cast<long>(script.body + script.stored));
    bytes.insert(bytes.begin() + static_cast<long>(script.body), body.begin(), body.end());
    u32_put(bytes, script.header + 8, static_cast<uint32_t>(body.size()));
    u32_put(bytes, script.header + 12, static_cast<uint32_t>(body.size()));
    reseal(bytes);
    // The script running now, and the names of its variables, stay as they are.
    ASSERT_EQ(load_script(group, SCRIPT), 0);
    const world_pieces with_script = world_state(group);
    const script_name_table names = group->script.names;
    EXPECT_EQ(refused(bytes), "World file holds a script that does not parse");
    EXPECT_EQ(world_state(group), with_script);
    EXPECT_NE(group->interpreter, nullptr);
    EXPECT_TRUE(group->script.names == names);
}

TEST_F(WorldFile, EveryWorldTheProgramMakesOpensAgain)
{
    Simulation *group = nullptr;
    // The start of many worlds (seeds 11, 14 and 44 have two beings of one
    // genome), and a few after a day, when the beings have met, moved,
    // remembered and been born; one of them under a script.
#ifdef QUILLMOOR_SANITIZED
    constexpr uint32_t STARTS = 12;
    constexpr uint32_t DAY = 120;
#else
    constexpr uint32_t STARTS = 100;
    constexpr uint32_t DAY = TIME_DAY_MINUTES;
#endif
    struct later {
        uint32_t seed;
        bool scripted;
    };
    for (uint32_t seed = 0; seed < STARTS; seed++) {
        group = world(seed);
        const std::vector<uint8_t> file = saved(group);
        reports_clear(&group->errors);
        EXPECT_EQ(world_load(group, file), 0) << "seed " << seed << ": " << last_report(&group->errors);
    }
    // Any count of threads makes the same world; a few make the days quicker.
    ASSERT_EQ(sim_threads_set(group, 4), 0);
    for (const later &run : {later{11, false}, later{14, false}, later{44, true}}) {
        group = world(run.seed);
        if (run.scripted) {
            ASSERT_EQ(load_script(group, SCRIPT), 0);
        }
        cycles(group, DAY);
        const std::vector<uint8_t> file = saved(group);
        reports_clear(&group->errors);
        EXPECT_EQ(world_load(group, file), 0) << "seed " << run.seed << " after a day: " << last_report(&group->errors);
        sim_script_free(group);
    }
    EXPECT_EQ(sim_threads_set(group, 1), 0);
}

namespace {

constexpr const char *TWO_PACKED_BEINGS = "simul{signa=20813;verio=701;};"
                                          "being{locat=100,100;energ=ENERGY;speed=200;};"
                                          "being{locat=900,900;energ=500;};";

// A packed file of two beings opened as open does, the first with the given
// energy: the island rebuilt at once, no cycle run yet.
void open_packed(Simulation *group, const char *energy)
{
    std::string text = TWO_PACKED_BEINGS;
    text.replace(text.find("ENERGY"), 6, energy);
    file_buffer *buffer = file_buffer_new();
    ASSERT_EQ(file_put_text(buffer, text.c_str(), false), 0);
    ASSERT_EQ(simulation_load(group, buffer), 0);
    file_buffer_free(buffer);
    sim_init(group, MODE_FILE, 0);
    sim_initialise_pending(group);
}

} // namespace

TEST_F(WorldFile, APackedWorldIsWrittenOnlyOnceItCouldBeOpenedAgain)
{
    Simulation *group = nullptr;
    group = world(42);
    open_packed(group, "0");
    // Its dead being is removed at the end of the first cycle.
    file_buffer *buffer = world_save_contents(group);
    EXPECT_EQ(buffer, nullptr);
    file_buffer_free(buffer);
    EXPECT_EQ(last_report(&group->errors),
              "World file not written, it could not be opened again: slot 0: delta.stored_energy is 0, "
              "outside 1-65535 (a world just opened from a packed file needs a minute's run first)");
    sim_cycle(group);
    const std::vector<uint8_t> file = saved(group);
    ASSERT_EQ(world_load(group, file), 0) << last_report(&group->errors);
    EXPECT_EQ(group->being_count, 1u);
    // The packed being keeps the speed its file gave it, faster than any the simulation makes.
    EXPECT_GT(group->beings[0].delta.velocity[1], BEING_SPEED_MAX);
}

TEST_F(WorldFile, AWorldWrittenBeforeItsFirstCycleCarriesNoRowsOfTheLast)
{
    Simulation *group = nullptr;
    // The history still holds the last world's rows, dated past the new world's clock.
    group = world(42);
    cycles(group, 90);
    ASSERT_GT(history_count(group), 0u);
    open_packed(group, "700");
    const std::vector<uint8_t> file = saved(group);
    // The new world's first row comes on the hour.
    cycles(group, 60);
    ASSERT_EQ(history_count(group), 1u);
    const history_row first = history_rows(group)[0];
    EXPECT_EQ(first.date, 0u);
    EXPECT_EQ(first.time, 60u);

    ASSERT_EQ(world_load(group, file), 0) << last_report(&group->errors);
    EXPECT_EQ(history_count(group), 0u);
    // From the file the same row, as it would have been without it.
    cycles(group, 60);
    ASSERT_EQ(history_count(group), 1u);
    EXPECT_EQ(std::memcmp(&history_rows(group)[0], &first, sizeof first), 0);
}

namespace {

struct run_settings {
    uint32_t interval;
    int32_t watch_kind;
    command_output events;
    bool social_only;
};

void settings_set(Simulation *group, const run_settings &s)
{
    command_info_get(group)->log_interval = s.interval;
    command_info_get(group)->watch_kind = s.watch_kind;
    history_interval_set(group, s.interval);
    sim_event_output_set(group, s.events, s.social_only);
}

run_settings settings_now(Simulation *group)
{
    const command_output events = group->events.write != nullptr ? group->event_printer : nullptr;
    // The command's interval and the history's move together.
    EXPECT_EQ(command_info_get(group)->log_interval, history_interval(group));
    return {history_interval(group), command_info_get(group)->watch_kind, events, group->events.social_only};
}

void hear(const char *) {}
void overhear(const char *) {}

bool operator==(const run_settings &a, const run_settings &b)
{
    return a.interval == b.interval && a.watch_kind == b.watch_kind && a.events == b.events &&
           a.social_only == b.social_only;
}

std::ostream &operator<<(std::ostream &out, const run_settings &s)
{
    return out << s.interval << " min, watch " << s.watch_kind << ", events " << (s.events != nullptr ? "on" : "off")
               << (s.social_only ? " (social)" : "");
}

// The file as format 1 wrote it: the same sections but the settings.
std::vector<uint8_t> as_format_1(const std::vector<uint8_t> &file)
{
    std::vector<uint8_t> old(file.begin(), file.begin() + static_cast<long>(sections_of(file).back().header));
    u32_put(old, 8, 1);
    u32_put(old, WORLD_HEADER_SIZE - 8, WORLD_SECTIONS - 1);
    reseal(old);
    return old;
}

} // namespace

TEST_F(WorldFile, TheSettingsOfARunComeBackWithIt)
{
    Simulation *group = nullptr;
    group = world(42);
    const run_settings other = {7, WATCH_PROBES, overhear, false};
    const std::vector<run_settings> cases = {
        {TIME_DAY_MINUTES, WATCH_GRAPH, hear, true},
        {1, WATCH_STATES, hear, false},
        {COMMAND_LOG_INTERVAL, WATCH_NONE, nullptr, false},
        {UINT32_MAX, WATCH_STATS, hear, false},
    };
    for (const run_settings &c : cases) {
        settings_set(group, c);
        const std::vector<uint8_t> file = saved(group);
        settings_set(group, other);
        ASSERT_EQ(world_load(group, file, hear), 0) << c;
        EXPECT_EQ(settings_now(group), c);
    }
    // Without a receiver of its own the lines go where they go now; with none at all, nowhere.
    settings_set(group, {60, WATCH_NONE, hear, true});
    const std::vector<uint8_t> file = saved(group);
    settings_set(group, other);
    ASSERT_EQ(world_load(group, file), 0);
    EXPECT_EQ(settings_now(group), (run_settings{60, WATCH_NONE, overhear, true}));
    sim_event_output_set(group, nullptr, false);
    ASSERT_EQ(world_load(group, file), 0);
    EXPECT_EQ(settings_now(group), (run_settings{60, WATCH_NONE, nullptr, false}));
}

TEST_F(WorldFile, AFileOfTheFirstFormatOpensWithTheSettingsOfANewProcess)
{
    Simulation *group = nullptr;
    group = world(42);
    cycles(group, 3);
    settings_set(group, {TIME_DAY_MINUTES, WATCH_GRAPH, hear, true});
    const std::vector<uint8_t> file = saved(group);
    const world_pieces before = world_state(group);
    const std::vector<uint8_t> old = as_format_1(file);
    group = world(7);
    ASSERT_EQ(world_load(group, old, hear), 0) << last_report(&group->errors);
    EXPECT_EQ(world_state(group), before);
    EXPECT_EQ(settings_now(group), (run_settings{COMMAND_LOG_INTERVAL, WATCH_NONE, nullptr, false}));

    // Each format has its own count of sections.
    std::vector<uint8_t> counted_as_new = old;
    u32_put(counted_as_new, WORLD_HEADER_SIZE - 8, WORLD_SECTIONS);
    reseal(counted_as_new);
    std::vector<uint8_t> new_counted_as_old = file;
    u32_put(new_counted_as_old, WORLD_HEADER_SIZE - 8, WORLD_SECTIONS - 1);
    reseal(new_counted_as_old);
    for (const std::vector<uint8_t> &bytes : {counted_as_new, new_counted_as_old}) {
        reports_clear(&group->errors);
        EXPECT_EQ(world_load(group, bytes), -1);
        EXPECT_EQ(last_report(&group->errors), "World file has the wrong number of sections");
    }
}

// The start seed travels with the world; a packed file's world has none,
// and so has a world from a file of a format before the seed was written.
TEST_F(WorldFile, TheStartSeedComesBackWithTheWorld)
{
    Simulation *group = nullptr;
    group = world(42);
    EXPECT_EQ(group->seed, 42u);
    EXPECT_TRUE(group->seed_known);
    cycles(group, 3);
    const std::vector<uint8_t> file = saved(group);
    const world_pieces before = world_state(group);
    group = world(7);
    ASSERT_EQ(world_load(group, file), 0) << last_report(&group->errors);
    EXPECT_EQ(group->seed, 42u);
    EXPECT_TRUE(group->seed_known);

    // Format 2: the settings end before the seed, and all else is as it was.
    std::vector<uint8_t> old =
        with_section(file, WORLD_SETTINGS, [](std::vector<uint8_t> &body) { body.resize(WORLD_SETTINGS_BYTES_V2); });
    u32_put(old, 8, 2);
    reseal(old);
    group = world(7);
    ASSERT_EQ(world_load(group, old), 0) << last_report(&group->errors);
    EXPECT_EQ(world_state(group), before);
    EXPECT_FALSE(group->seed_known);
    EXPECT_EQ(group->seed, 0u);
    // Each format has its own length of settings.
    std::vector<uint8_t> short_new = old;
    u32_put(short_new, 8, WORLD_FORMAT_VERSION);
    reseal(short_new);
    std::vector<uint8_t> long_old = file;
    u32_put(long_old, 8, 2);
    reseal(long_old);
    for (const std::vector<uint8_t> &bytes : {short_new, long_old}) {
        reports_clear(&group->errors);
        EXPECT_EQ(world_load(group, bytes), -1);
        EXPECT_EQ(last_report(&group->errors), "World file has a section of an impossible length");
    }

    open_packed(group, "700");
    EXPECT_FALSE(group->seed_known);
    cycles(group, 1);
    const std::vector<uint8_t> packed = saved(group);
    group = world(7);
    ASSERT_EQ(world_load(group, packed), 0) << last_report(&group->errors);
    EXPECT_FALSE(group->seed_known);
}

TEST_F(WorldDamage, SettingsNoRunCouldHaveAreRefused)
{
    // The settings section: interval, watch kind, event output, seed, whether there is one.
    struct setting_case {
        const char *what;
        size_t at;
        uint32_t value;
        const char *report; // null: it opens
    };
    const std::vector<setting_case> cases = {
        {"an interval of 0", 0, 0, "World file holds a logging interval of 0 minutes"},
        {"an interval of a minute", 0, 1, nullptr},
        {"watching brain states", 4, WATCH_STATES, nullptr},
        {"a watch kind past them", 4, WATCH_STATES + 1, "World file holds an unknown watch kind"},
        {"social events", 8, WORLD_EVENTS_SOCIAL, nullptr},
        {"an event output past them", 8, WORLD_EVENTS_SOCIAL + 1, "World file holds an unknown event output"},
        {"another seed", 12, 7, nullptr},
        {"a seed flag past 1", 16, 2, "World file holds an unknown seed flag"},
        {"no seed, yet a seed", 16, 0, "World file holds a seed for a world without one"},
    };
    for (const setting_case &c : cases) {
        const std::vector<uint8_t> bytes =
            with_section(file, WORLD_SETTINGS, [&c](std::vector<uint8_t> &body) { u32_put(body, c.at, c.value); });
        if (c.report == nullptr) {
            reports_clear(&group->errors);
            EXPECT_EQ(world_load(group, bytes), 0) << c.what << ": " << last_report(&group->errors);
        } else {
            EXPECT_EQ(refused(bytes), c.report) << c.what;
        }
    }
}

namespace {

// A being as a packed file leaves it: an empty social graph, entry 0 too.
void as_packed(being &local)
{
    std::memset(local.events.social.data(), 0, sizeof local.events.social);
}

} // namespace

TEST_F(WorldDamage, BeingsPastWhatTheCycleMakesAreRefusedBySlotAndField)
{
    const std::string cannot_make = "World file holds beings the simulation could not have made: ";
    struct bound_case {
        const char *what;
        std::function<void(std::vector<being> &)> change;
        const char *report; // null: it opens
    };
    // Each bound with its neighbour; slot 1 is a being the simulation made.
    const std::vector<bound_case> cases = {
        {"speed 39", [](auto &b) { b[1].delta.velocity[0] = BEING_SPEED_MAX; }, nullptr},
        {"speed 40", [](auto &b) { b[1].delta.velocity[0] = BEING_SPEED_MAX + 1; },
         "slot 1: delta.velocity[0] is 40, outside 0-39"},
        {"speed 255 long ago", [](auto &b) { b[1].delta.velocity[9] = 255; },
         "slot 1: delta.velocity[9] is 255, outside 0-39"},
        {"speed 255 of a packed being",
         [](auto &b) {
             as_packed(b[1]);
             b[1].delta.velocity.fill(255);
         },
         nullptr},
        {"entity type 0x80", [](auto &b) { b[0].events.social[3].entity_type = 0x80; },
         "slot 0: events.social[3].entity_type is 128, outside 0"},
        {"entity type 0xFF", [](auto &b) { b[1].events.social[0].entity_type = 0xFF; },
         "slot 1: events.social[0].entity_type is 255, outside 0"},
        {"relationship 25", [](auto &b) { b[1].events.social[4].relationship = 25; }, nullptr},
        {"relationship 26", [](auto &b) { b[1].events.social[4].relationship = 26; },
         "slot 1: events.social[4].relationship is 26, outside 0-25"},
        {"every activity", [](auto &b) { b[1].delta.macro_state = 0x0FFF; }, nullptr},
        {"an activity past them", [](auto &b) { b[1].delta.macro_state = 0x8000; },
         "slot 1: delta.macro_state is 32768, outside 0-4095"},
        {"an unknown memory", [](auto &b) { b[0].events.episodic[11].event = 200; },
         "slot 0: events.episodic[11].event is 200, outside 0-42, 134, 136"},
        {"awake 3", [](auto &b) { b[0].delta.awake = 3; }, "slot 0: delta.awake is 3, outside 0-2"},
        {"two beings of one genome", [](auto &b) { b[1].constant.genetics = b[0].constant.genetics; }, nullptr},
        // Full ranges: every value is one the simulation can give.
        {"facing, honor and drives at their ends",
         [](auto &b) {
             b[1].delta.direction_facing = 255;
             b[1].delta.honor = 255;
             b[1].changes.drives = {255, 0, 255, 0};
         },
         nullptr},
    };
    for (const bound_case &c : cases) {
        const std::vector<uint8_t> bytes = with_beings(file, c.change);
        if (c.report == nullptr) {
            reports_clear(&group->errors);
            EXPECT_EQ(world_load(group, bytes), 0) << c.what << ": " << last_report(&group->errors);
        } else {
            EXPECT_EQ(refused(bytes), cannot_make + c.report) << c.what;
        }
    }
}

namespace {

// A history body: the tallies at its last row, then rows at the given minutes
// since day 0 (every other value 0).
std::vector<uint8_t> history_body(const std::vector<uint64_t> &minutes, uint64_t births_seen)
{
    std::vector<uint8_t> body(20 + minutes.size() * HISTORY_ROW_BYTES, 0);
    u32_put(body, 0, static_cast<uint32_t>(minutes.size()));
    u32_put(body, 4, static_cast<uint32_t>(births_seen));
    u32_put(body, 8, static_cast<uint32_t>(births_seen >> 32));
    for (size_t i = 0; i < minutes.size(); i++) {
        u32_put(body, 20 + i * HISTORY_ROW_BYTES, static_cast<uint32_t>(minutes[i] / TIME_DAY_MINUTES));
        u32_put(body, 24 + i * HISTORY_ROW_BYTES, static_cast<uint32_t>(minutes[i] % TIME_DAY_MINUTES));
    }
    return body;
}

} // namespace

TEST_F(WorldDamage, HistoryRowsNoRunCouldHaveWrittenAreRefused)
{
    // The file's clock (after the two land seeds) and its birth tally (after
    // the selection, the recent deaths and the statistics).
    const section_place land = sections_of(file)[WORLD_LAND];
    const uint64_t now =
        uint64_t{u32_at(file, land.body + 8)} * TIME_DAY_MINUTES + (file[land.body + 12] | file[land.body + 13] << 8);
    const section_place sim = sections_of(file)[WORLD_SIM];
    const uint64_t births = u32_at(file, sim.body + 76) | uint64_t{u32_at(file, sim.body + 80)} << 32;
    struct history_case {
        const char *what;
        std::vector<uint64_t> minutes;
        uint64_t births_seen;
        const char *report; // null: it opens
    };
    const std::vector<history_case> cases = {
        {"no rows", {}, 0, nullptr},
        {"rows up to the clock", {now - 120, now - 60, now}, births, nullptr},
        {"a row a minute past the clock",
         {now - 60, now + 1},
         births,
         "World file history has a row later than the world's clock (row 1)"},
        {"a row a day past the clock",
         {now + TIME_DAY_MINUTES},
         births,
         "World file history has a row later than the world's clock (row 0)"},
        {"rows out of order", {now - 60, now - 120}, births, "World file history has a row out of order (row 1)"},
        {"two rows of one minute", {now - 60, now - 60}, births, "World file history has a row out of order (row 1)"},
        {"rows a minute apart", {now - 1, now}, births, nullptr},
        {"more births seen than the world had",
         {now},
         births + 1,
         "World file history counts more births or deaths than the world"},
    };
    for (const history_case &c : cases) {
        const std::vector<uint8_t> bytes = with_section(
            file, WORLD_HISTORY, [&c](std::vector<uint8_t> &body) { body = history_body(c.minutes, c.births_seen); });
        if (c.report == nullptr) {
            reports_clear(&group->errors);
            EXPECT_EQ(world_load(group, bytes), 0) << c.what << ": " << last_report(&group->errors);
            EXPECT_EQ(history_count(group), c.minutes.size()) << c.what;
        } else {
            EXPECT_EQ(refused(bytes), c.report) << c.what;
        }
    }
    // A time of day past midnight, its neighbour the last minute of a day.
    for (const uint32_t time : {1439u, 1440u}) {
        const std::vector<uint8_t> bytes = with_section(file, WORLD_HISTORY, [&](std::vector<uint8_t> &body) {
            body = history_body({0}, births);
            u32_put(body, 24, time);
        });
        if (time < TIME_DAY_MINUTES) {
            EXPECT_EQ(world_load(group, bytes), 0) << last_report(&group->errors);
        } else {
            EXPECT_EQ(refused(bytes), "World file history has a row past midnight (row 0)");
        }
    }
}

} // namespace world_test
