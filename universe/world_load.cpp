// Reading a world file: the header and every section are checked (magic,
// version, lengths, checksums), decoded into staging and checked for values
// the simulation cannot hold; the script is parsed. Only when all of that has
// passed is the running world replaced, in one step that cannot fail.
#include <cstdio>
#include <cstring>
#include <new>

#include "entity/episodic.h"
#include "land/land.h"
#include "land/time.h"
#include "land/weather.h"
#include "script/parse.h"
#include "toolkit/checksum.h"
#include "toolkit/compress.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/math.h"
#include "universe/command_info.h"
#include "universe/history.h"
#include "universe/sim.h"
#include "universe/sim_script.h"
#include "universe/sim_validate.h"
#include "universe/world.h"
#include "universe/world_sections.h"

namespace {

constexpr const char *WORLD_LOAD_UNIT = "universe/world";
constexpr uint32_t NO_SELECTION = 0xFFFFFFFFu;
constexpr int32_t WIND_LOWEST = -96;
constexpr int32_t WIND_HIGHEST = 97;
constexpr int32_t DISSIPATION_HIGHEST = 3;

struct weather_staging {
    int32_t pressure_highest;
    int32_t pressure_lowest;
    int32_t pressure_average;
    random_seed seed;
    int32_t wind_x;
    int32_t wind_y;
    int32_t wind_aim_x;
    int32_t wind_aim_y;
    int32_t wind_dissipation;
    int32_t *pressure; // LAND_TILES values
};

struct sim_staging {
    uint32_t selected;
    sim_recent_deaths deaths;
    std::array<uint32_t, 6> statistics; // real_time ... cycles
    int32_t population_end_reported;
    sim_tally tally;
};

struct settings_staging {
    uint32_t interval; // minutes, 1 or more
    int32_t watch_kind;
    uint32_t events; // WORLD_EVENTS_OFF ...
    uint32_t seed;
    bool seed_known;
};

struct world_staging {
    uint32_t version;
    uint32_t section_count; // of the file's format
    std::array<uint8_t *, WORLD_SECTIONS> bodies;
    std::array<size_t, WORLD_SECTIONS> sizes;
    random_seed generation;
    random_seed genetics;
    uint32_t date;
    uint16_t time;
    weather_staging weather;
    uint32_t count;
    being *beings;
    sim_staging sim;
    bool has_script;
    uint8_t *script_text; // as written, for the script's source
    uint32_t script_length;
    compiled_script *script;
    // The name table the script is parsed against until it is adopted: a
    // script that fails must not rename the variables of the one running now.
    script_name_table names;
    history_staging history;
    settings_staging settings;
    error_log *log; // the world's, where a refusal is told
};

void block_release(void *block)
{
    block_free(&block);
}

void staging_free(world_staging &s)
{
    for (uint8_t *body : s.bodies)
        block_release(body);
    block_release(s.weather.pressure);
    block_release(s.beings);
    block_release(s.script_text);
    script_free(s.script);
    history_staging_free(&s.history);
    error_log *log = s.log;
    s = {};
    s.log = log;
}

int32_t refuse(error_log *log, const char *message, int line)
{
    return error_report(log, message, WORLD_LOAD_UNIT, line);
}

// The header, and the format's version and section count into s.
int32_t read_header(world_reader &r, world_staging &s)
{
    if (r.size < WORLD_MAGIC.size() || std::memcmp(r.data, WORLD_MAGIC.data(), WORLD_MAGIC.size()) != 0)
        return refuse(s.log, "Not a world file", __LINE__);
    if (r.size < WORLD_HEADER_SIZE)
        return refuse(s.log, "World file is cut short", __LINE__);
    r.used = WORLD_MAGIC.size();
    // The version is read before the checksum: a newer format may lay the rest out differently.
    const uint32_t version = world_get_u32(r);
    if (version > WORLD_FORMAT_VERSION)
        return refuse(s.log, "World file is from a newer version of the program: it cannot be opened here", __LINE__);
    if (version == 0)
        return refuse(s.log, "World file has an unknown format version", __LINE__);
    r.used = WORLD_HEADER_SIZE - 8;
    const uint32_t sections = world_get_u32(r);
    const uint32_t crc = world_get_u32(r);
    if (crc != checksum_crc32(r.data, WORLD_HEADER_SIZE - 4))
        return refuse(s.log, "World file is damaged: its header checksum does not match", __LINE__);
    s.version = version;
    s.section_count = version == 1 ? WORLD_SECTIONS_V1 : WORLD_SECTIONS;
    if (sections != s.section_count)
        return refuse(s.log, "World file has the wrong number of sections", __LINE__);
    return 0;
}

// One section: its header, its stored body checked and decoded into a block of its own.
int32_t read_section(world_reader &r, uint32_t index, world_staging &s)
{
    const world_section_kind &kind = WORLD_SECTION_KINDS[index];
    const uint8_t *header = world_take(r, WORLD_SECTION_HEADER_SIZE);
    if (header == nullptr)
        return refuse(s.log, "World file is cut short", __LINE__);
    world_reader h{header, WORLD_SECTION_HEADER_SIZE, 0, false};
    char tag[4];
    world_get_bytes(h, tag, sizeof tag);
    const uint32_t flags = world_get_u32(h);
    const uint32_t stored_size = world_get_u32(h);
    const uint32_t size = world_get_u32(h);
    const uint32_t crc = world_get_u32(h);
    if (stored_size > r.size - r.used)
        return refuse(s.log, "World file is damaged: a section runs past the end of the file", __LINE__);
    const uint8_t *stored = world_take(r, stored_size);
    if (crc != checksum_crc32(stored, stored_size, checksum_crc32(header, 16)))
        return refuse(s.log, "World file is damaged: a section checksum does not match", __LINE__);
    // The checksum held, so what follows is as written, by some program.
    if (std::memcmp(tag, kind.tag.data(), sizeof tag) != 0 || flags != kind.flags)
        return refuse(s.log, "World file has its sections out of order", __LINE__);
    if (size < kind.shortest || size > kind.longest)
        return refuse(s.log, "World file has a section of an impossible length", __LINE__);
    uint8_t *body = static_cast<uint8_t *>(block_new(size_t{size} + 1));
    if (body == nullptr)
        return refuse(s.log, "No memory to read the world file", __LINE__);
    s.bodies[index] = body;
    s.sizes[index] = size;
    if ((flags & WORLD_FLAG_COMPRESSED) != 0) {
        if (decompress_block(s.log, {stored, stored_size}, {body, size}) != 0)
            return refuse(s.log, "World file is damaged: a section does not decompress", __LINE__);
    } else {
        if (stored_size != size)
            return refuse(s.log, "World file has a section of an impossible length", __LINE__);
        std::memcpy(body, stored, size);
    }
    return 0;
}

world_reader body_reader(const world_staging &s, uint32_t index)
{
    return world_reader{s.bodies[index], s.sizes[index], 0, false};
}

int32_t decode_land(world_staging &s)
{
    world_reader r = body_reader(s, WORLD_LAND);
    s.generation = {world_get_u16(r), world_get_u16(r)};
    s.genetics = {world_get_u16(r), world_get_u16(r)};
    s.date = world_get_u32(r);
    s.time = world_get_u16(r);
    if (s.time >= TIME_DAY_MINUTES)
        return refuse(s.log, "World file holds a time of day past midnight", __LINE__);
    return 0;
}

int32_t decode_weather(world_staging &s)
{
    world_reader r = body_reader(s, WORLD_WEATHER);
    weather_staging &w = s.weather;
    w.pressure_highest = static_cast<int32_t>(world_get_u32(r));
    w.pressure_lowest = static_cast<int32_t>(world_get_u32(r));
    w.pressure_average = static_cast<int32_t>(world_get_u32(r));
    w.seed = {world_get_u16(r), world_get_u16(r)};
    w.wind_x = static_cast<int32_t>(world_get_u32(r));
    w.wind_y = static_cast<int32_t>(world_get_u32(r));
    w.wind_aim_x = static_cast<int32_t>(world_get_u32(r));
    w.wind_aim_y = static_cast<int32_t>(world_get_u32(r));
    w.wind_dissipation = static_cast<int32_t>(world_get_u32(r));
    // The wind only ever turns toward an aim of -96..97, and the drift relies on it.
    for (const int32_t wind : {w.wind_x, w.wind_y, w.wind_aim_x, w.wind_aim_y})
        if (wind < WIND_LOWEST || wind > WIND_HIGHEST)
            return refuse(s.log, "World file holds a wind out of range", __LINE__);
    if (w.wind_dissipation < 0 || w.wind_dissipation > DISSIPATION_HIGHEST)
        return refuse(s.log, "World file holds a wind out of range", __LINE__);
    w.pressure = static_cast<int32_t *>(block_new(size_t{LAND_TILES} * sizeof(int32_t)));
    if (w.pressure == nullptr)
        return refuse(s.log, "No memory to read the world file", __LINE__);
    for (int32_t i = 0; i < LAND_TILES; i++)
        w.pressure[i] = static_cast<int32_t>(world_get_u32(r));
    return 0;
}

int32_t decode_beings(world_staging &s)
{
    world_reader r = body_reader(s, WORLD_BEINGS);
    s.count = world_get_u32(r);
    if (s.count > WORLD_BEINGS_MAX)
        return refuse(s.log, "World file holds more beings than the simulation can", __LINE__);
    if (size_t{s.count} * WORLD_BEING_BYTES != r.size - r.used)
        return refuse(s.log, "World file has a section of an impossible length", __LINE__);
    if (s.count == 0)
        return 0;
    s.beings = static_cast<being *>(block_new(size_t{s.count} * sizeof(being)));
    if (s.beings == nullptr)
        return refuse(s.log, "No memory to read the world file", __LINE__);
    for (uint32_t i = 0; i < s.count; i++)
        world_being_get(r, s.beings[i]);
    return 0;
}

int32_t decode_sim(world_staging &s)
{
    world_reader r = body_reader(s, WORLD_SIM);
    sim_staging &m = s.sim;
    m.selected = world_get_u32(r);
    for (location_pair &place : m.deaths.location)
        place = {world_get_u16(r), world_get_u16(r)};
    m.deaths.count = world_get_u16(r);
    m.deaths.next = world_get_u16(r);
    for (uint32_t &value : m.statistics)
        value = world_get_u32(r);
    m.population_end_reported = world_get_u32(r) != 0 ? 1 : 0;
    m.tally.births = world_get_u64(r);
    m.tally.deaths = world_get_u64(r);
    if (m.selected != NO_SELECTION && m.selected >= s.count)
        return refuse(s.log, "World file selects a being it does not hold", __LINE__);
    if (m.deaths.count > SIM_RECENT_DEATHS || m.deaths.next >= SIM_RECENT_DEATHS)
        return refuse(s.log, "World file holds too many recent deaths", __LINE__);
    return 0;
}

// The invariants every cycle keeps, checked on the staged beings as they
// would stand in the container: a file that breaks them would have the cycle
// build on beings it never made (a location past the island would reach past
// the territory; an unknown entity type has no description; a speed past any
// a being reaches spends its energy within minutes).
int32_t check_invariants(world_staging &s)
{
    Simulation *view = static_cast<Simulation *>(block_new(sizeof(Simulation)));
    if (view == nullptr)
        return refuse(s.log, "No memory to read the world file", __LINE__);
    if (s.count > 0)
        std::memcpy(view->beings.data(), s.beings, size_t{s.count} * sizeof(being));
    view->being_count = s.count;
    view->being_max = BEING_MAX;
    view->selected = s.sim.selected == NO_SELECTION ? nullptr : &view->beings[s.sim.selected];
    view->recent_deaths = s.sim.deaths;
    char broken[160];
    const bool holds = !sim_validate_broken(view, broken, sizeof broken);
    block_release(view);
    if (holds)
        return 0;
    char message[sizeof broken + 64];
    std::snprintf(message, sizeof message, "World file holds beings the simulation could not have made: %s", broken);
    return refuse(s.log, message, __LINE__);
}

int32_t decode_script(world_staging &s)
{
    world_reader r = body_reader(s, WORLD_SCRIPT);
    const uint32_t loaded = world_get_u32(r);
    if (loaded > 1 || (loaded == 0 && r.used != r.size))
        return refuse(s.log, "World file has a damaged script section", __LINE__);
    s.has_script = loaded == 1;
    if (!s.has_script)
        return 0;
    s.script_length = static_cast<uint32_t>(r.size - r.used);
    s.script_text = static_cast<uint8_t *>(block_new(size_t{s.script_length} + 1));
    if (s.script_text == nullptr)
        return refuse(s.log, "No memory to read the world file", __LINE__);
    world_get_bytes(r, s.script_text, s.script_length);
    // The parser compacts its text in place and wants room behind it; the source is kept as written.
    file_buffer *text = file_buffer_new();
    if (text == nullptr)
        return refuse(s.log, "No memory to read the world file", __LINE__);
    for (uint32_t i = 0; i < s.script_length && text != nullptr; i++) {
        if (file_put_byte(text, s.script_text[i]) != 0) {
            file_buffer_free(text);
            text = nullptr;
        }
    }
    if (text == nullptr)
        return refuse(s.log, "No memory to read the world file", __LINE__);
    // Parsed against a copy of the name table: a script that fails must not
    // rename the variables of the one running now.
    script_names_reset(&s.names);
    s.script = script_parse(s.log, text, SCRIPT_MAIN_NAME, &s.names);
    file_buffer_free(text);
    if (s.script == nullptr)
        return refuse(s.log, "World file holds a script that does not parse", __LINE__);
    return 0;
}

int32_t decode_history(world_staging &s)
{
    world_reader r = body_reader(s, WORLD_HISTORY);
    const uint64_t now = uint64_t{s.date} * TIME_DAY_MINUTES + s.time;
    return history_get(s.log, r, now, s.sim.tally, &s.history);
}

// A file of format 1 carries none: it gets what a new process starts with.
int32_t decode_settings(world_staging &s)
{
    settings_staging &t = s.settings;
    if (s.version == 1) {
        t = {COMMAND_LOG_INTERVAL, WATCH_NONE, WORLD_EVENTS_OFF, 0, false};
        return 0;
    }
    // Each format has one length: a format 2 file ends its settings before the seed.
    const size_t length = s.version == 2 ? WORLD_SETTINGS_BYTES_V2 : WORLD_SETTINGS_BYTES;
    if (s.sizes[WORLD_SETTINGS] != length)
        return refuse(s.log, "World file has a section of an impossible length", __LINE__);
    world_reader r = body_reader(s, WORLD_SETTINGS);
    t.interval = world_get_u32(r);
    const uint32_t kind = world_get_u32(r);
    t.events = world_get_u32(r);
    t.seed = 0;
    t.seed_known = false;
    if (s.version >= 3) {
        t.seed = world_get_u32(r);
        const uint32_t known = world_get_u32(r);
        if (known > 1)
            return refuse(s.log, "World file holds an unknown seed flag", __LINE__);
        t.seed_known = known == 1;
        // A world without a start seed writes 0 for it.
        if (!t.seed_known && t.seed != 0)
            return refuse(s.log, "World file holds a seed for a world without one", __LINE__);
    }
    // The interval command sets 1 minute or more.
    if (t.interval == 0)
        return refuse(s.log, "World file holds a logging interval of 0 minutes", __LINE__);
    if (kind > static_cast<uint32_t>(WATCH_STATES))
        return refuse(s.log, "World file holds an unknown watch kind", __LINE__);
    if (t.events > WORLD_EVENTS_SOCIAL)
        return refuse(s.log, "World file holds an unknown event output", __LINE__);
    t.watch_kind = static_cast<int32_t>(kind);
    return 0;
}

void settings_commit(Simulation *group, const settings_staging &t, command_output events)
{
    command_info_state *info = command_info_get(group);
    info->log_interval = t.interval;
    info->watch_kind = t.watch_kind;
    history_interval_set(group, t.interval);
    const command_output receiver = events != nullptr ? events : group->event_printer;
    if (t.events == WORLD_EVENTS_OFF || receiver == nullptr)
        sim_event_output_set(group, nullptr, false);
    else
        sim_event_output_set(group, receiver, t.events == WORLD_EVENTS_SOCIAL);
}

// Everything checked: the running world becomes the staged one. Nothing here can fail.
void world_commit(Simulation *group, world_staging &s, command_output events)
{
    // The island grows again from the seed it grew from; the land seed itself has moved on since.
    land_record *land = &group->land;
    land->genetics = s.generation;
    land_clear(land, 0, 0);
    land_generate(land);
    land_refine(land);
    land->genetics = s.genetics;
    land_set_date(land, s.date);
    land_set_time(land, s.time);
    land_tide(land);

    weather_source_build(land);
    weather_state &w = land->weather;
    w.pressure_highest = s.weather.pressure_highest;
    w.pressure_lowest = s.weather.pressure_lowest;
    w.pressure_average = s.weather.pressure_average;
    w.seed = s.weather.seed;
    w.wind_x = s.weather.wind_x;
    w.wind_y = s.weather.wind_y;
    w.wind_aim_x = s.weather.wind_aim_x;
    w.wind_aim_y = s.weather.wind_aim_y;
    w.wind_dissipation = s.weather.wind_dissipation;
    std::memcpy(w.pressure.data(), s.weather.pressure, sizeof(w.pressure));
    // The work map is only scratch of the next step; it carries nothing over.
    w.pressure_work = w.pressure;

    if (s.count > 0)
        std::memcpy(group->beings.data(), s.beings, size_t{s.count} * sizeof(being));
    std::memset(group->beings.data() + s.count, 0, size_t{BEING_MAX - s.count} * sizeof(being));
    group->being_count = s.count;
    group->selected = s.sim.selected == NO_SELECTION ? nullptr : &group->beings[s.sim.selected];
    group->recent_deaths = s.sim.deaths;
    group->real_time = s.sim.statistics[0];
    group->last_time = s.sim.statistics[1];
    group->window_being_cycles = s.sim.statistics[2];
    group->being_cycles = s.sim.statistics[3];
    group->window_cycles = s.sim.statistics[4];
    group->cycles = s.sim.statistics[5];
    group->population_end_reported = s.sim.population_end_reported;
    group->tally = s.sim.tally;

    if (s.has_script) {
        group->script.names = s.names;
        s.script->names = &group->script.names;
        sim_script_adopt(group, s.script, s.script_text, s.script_length);
        s.script = nullptr;
        s.script_text = nullptr;
    } else {
        sim_script_free(group);
    }
    // Before the history: a recording brought in line with it writes the seed.
    group->seed = s.settings.seed;
    group->seed_known = s.settings.seed_known;
    history_adopt(group, &s.history);
    settings_commit(group, s.settings, events);
    sim_resume(group);
}

} // namespace

int32_t world_load(Simulation *group, std::span<const uint8_t> bytes, command_output events)
{
    error_log *log = &group->errors;
    // Heap, not stack: the staging holds a script name table of its own.
    world_staging *staging = new (std::nothrow) world_staging{};
    if (staging == nullptr)
        return refuse(log, "No memory to read the world file", __LINE__);
    world_staging &s = *staging;
    s.log = log;
    world_reader r{bytes.data(), bytes.size(), 0, false};
    if (read_header(r, s) != 0) {
        delete staging;
        return -1;
    }
    int32_t result = 0;
    for (uint32_t i = 0; i < s.section_count && result == 0; i++)
        result = read_section(r, i, s);
    if (result == 0 && r.used != r.size)
        result = refuse(log, "World file has data past its last section", __LINE__);
    using decoder = int32_t (*)(world_staging &);
    // The script is parsed last: a parsed script that is then not used would,
    // when freed, end the trace of the one running now.
    constexpr std::array<decoder, WORLD_SECTIONS + 1> decoders = {decode_land,     decode_weather,   decode_beings,
                                                                  decode_sim,      check_invariants, decode_history,
                                                                  decode_settings, decode_script};
    for (size_t i = 0; i < decoders.size() && result == 0; i++)
        result = decoders[i](s);
    if (result == 0)
        world_commit(group, s, events);
    staging_free(s);
    delete staging;
    return result;
}
