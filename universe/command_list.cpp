// Listings: simulation parameters, memory, names, the most honored, the most
// talked about, shared braincode, the record layout, the file format, and
// the speech files.
#include <array>
#include <cstddef>
#include <cstdio>

#include "entity/being.h"
#include "entity/speak.h"
#include "entity/speech.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/io.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/transfer.h"

// Answers the console's listing operations by walking the container's beings and handing formatted
// text to the output callback; the layout and token listings go to standard output instead, and
// the two speech operations write a sound file. Operations that read the container first replace a
// null group with the process's own. The two rankings read the same filter words from their
// argument, but one tests beings and the other tests name codes. The name ranking tallies into a
// static table that it clears at the start of each call, while the layout listing prints a
// constant table built by macros.
const char *const COMMAND_ALPHABET_TEXT = " aeio a e i o vfstpbjm abefijmopstv a b e f i j m o p s t v.  .  \n";

namespace {

constexpr const char *COMMAND_LIST_UNIT = "universe/command";
// Age limit in days, exclusive: a being aged 29 days is a juvenile and one aged 30 is an adult,
// both in the filters and in the counts of command_sim.
constexpr uint32_t JUVENILE_DAYS = 30;
constexpr uint32_t TOP_COUNT = 10;
// Limit on distinct names in one epic tally, not on mentions. Once this many names are held,
// epic_count drops any new name but goes on counting those already there.
constexpr uint32_t EPIC_ENTRIES = 1024;
constexpr uint32_t EPIC_COUNT = 10;

// Substring test, so a word also matches inside a longer one: "male" is found in "female". Empty
// text holds no word.
bool contains(const char *text, const char *word)
{
    const int32_t length = text_length(text, TEXT_BOUND);
    return length > 0 && text_find(text, 0, length, word, text_length(word, TEXT_BOUND)) >= 0;
}

int64_t age_days(const land_record *land, const being *local)
{
    return static_cast<int64_t>(land_date(land)) - static_cast<int64_t>(local->constant.date_of_birth);
}

// One choice at a time: juvenile takes both sexes, and female and male take all ages. There is no
// combined filter.
enum class sex_filter { all, female, male, juvenile };

// fem, then male (so "female" is female), then juv or chil.
sex_filter filter_from(const char *argument)
{
    // The first match wins and the rest of the argument is ignored, so "juv male" lists males of
    // any age.
    if (contains(argument, "fem"))
        return sex_filter::female;
    if (contains(argument, "male"))
        return sex_filter::male;
    if (contains(argument, "juv") || contains(argument, "chil"))
        return sex_filter::juvenile;
    // An argument with none of the words filters nothing and reports no error.
    return sex_filter::all;
}

bool filter_passes(const land_record *land, sex_filter filter, const being *local)
{
    switch (filter) {
    case sex_filter::female: return being_female(local) != 0;
    case sex_filter::male: return being_female(local) == 0;
    case sex_filter::juvenile: return age_days(land, local) < JUVENILE_DAYS;
    default: return true;
    }
}

// Three parallel arrays in which one index describes one name. A count of 0 marks a free slot, and
// the used slots are packed from index 0, which both the search in epic_count and the sort in
// command_epic rely on to stop early.
struct epic_tables {
    std::array<uint16_t, EPIC_ENTRIES> first;
    std::array<uint16_t, EPIC_ENTRIES> family;
    std::array<uint16_t, EPIC_ENTRIES> count;
};

bool epic_name_passes(Simulation *group, sex_filter filter, uint16_t first, uint16_t family)
{
    switch (filter) {
    case sex_filter::female: return (first >> 8) == 3;
    case sex_filter::male: return (first >> 8) != 3;
    case sex_filter::juvenile: {
        char name[BEING_NAME_SIZE];
        name_text_from_codes(first, family, name, sizeof name);
        const being *named = being_find_by_name(group, name);
        return named != nullptr && age_days(&group->land, named) < JUVENILE_DAYS;
    }
    default: return true;
    }
}

// Adds one mention of a name. The linear search ends at the name's own slot or at the first free
// one, which it claims; when neither exists the mention is dropped silently.
void epic_count(epic_tables *tables, uint16_t first, uint16_t family)
{
    for (uint32_t i = 0; i < EPIC_ENTRIES; i++) {
        // Testing for a free slot before comparing names is sound because slots fill in order: the
        // name cannot stand behind the first free one.
        if (tables->count[i] == 0) {
            tables->first[i] = first;
            tables->family[i] = family;
        } else if (tables->first[i] != first || tables->family[i] != family) {
            continue;
        }
        // The count stops at 65535. Wrapping to 0 would make the slot look free, so the next name
        // would overwrite it and the sort would end there.
        if (tables->count[i] < UINT16_MAX)
            tables->count[i]++;
        return;
    }
}

// Whether b holds, somewhere, j instructions in a row whose code bytes are those of a somewhere.
bool shares_block(const uint8_t *a, const uint8_t *b, int32_t j)
{
    // Instructions are 3 bytes long, and this bound keeps a block of j of them inside 128 bytes.
    // For j = 3 the end is 119, the last start is 117 and the last byte compared is 123; for j = 8
    // the end is 104, the last start is 102 and the last byte compared is again 123.
    const int32_t end = 128 - 3 * j;
    for (int32_t k = 0; k < end; k += 3) {
        for (int32_t l = 0; l < end; l += 3) {
            int32_t m = 0;
            // Only the first byte of each 3-byte instruction is compared, so blocks match even
            // when their other two bytes differ. The two start positions are independent, so the
            // same sequence is found wherever it stands in either code.
            while (m < j && a[k + 3 * m] == b[l + 3 * m])
                m++;
            if (m == j)
                return true;
        }
    }
    return false;
}

// One row of the layout listing: the printed field expression and its byte offset from the start
// of a being.
struct debug_field {
    const char *name;
    size_t offset;
};

// Arrays are named by their first element.
#define BEING_FIELD(path)                                                                                              \
    {                                                                                                                  \
        "&here." #path, offsetof(being, path)                                                                          \
    }
// The path is used twice, once as printed text and once inside offsetof, so the label cannot drift
// from the field it measures. An array's offset is that of its element 0, hence the "[0]" in the
// label.
#define BEING_ARRAY(path)                                                                                              \
    {                                                                                                                  \
        "&here." #path "[0]", offsetof(being, path)                                                                    \
    }
// Adds the offset of the social array within a being to the field's offset within one entry, which
// gives the position in entry 0. Entry n lies n times sizeof(social_entry) further on.
#define SOCIAL_FIELD(path)                                                                                             \
    {                                                                                                                  \
        "&here.events.social[0]." #path, offsetof(being, events.social) + offsetof(social_entry, path)                 \
    }
#define SOCIAL_ARRAY(path)                                                                                             \
    {                                                                                                                  \
        "&here.events.social[0]." #path "[0]", offsetof(being, events.social) + offsetof(social_entry, path)           \
    }
// Same sum as for the social entries, with the episodic array and its own entry type.
#define EPISODIC_FIELD(path)                                                                                           \
    {                                                                                                                  \
        "&here.events.episodic[0]." #path, offsetof(being, events.episodic) + offsetof(episodic_entry, path)           \
    }
#define EPISODIC_ARRAY(path)                                                                                           \
    {                                                                                                                  \
        "&here.events.episodic[0]." #path "[0]", offsetof(being, events.episodic) + offsetof(episodic_entry, path)     \
    }

// The row order is the order command_debug prints. A field added to the being record appears in
// the listing only when a row is added here; offsets of existing rows follow the record by
// themselves.
const debug_field debug_fields[] = {
    BEING_ARRAY(delta.location),
    BEING_FIELD(delta.direction_facing),
    BEING_ARRAY(delta.velocity),
    BEING_FIELD(delta.stored_energy),
    BEING_ARRAY(delta.random_seed),
    BEING_FIELD(delta.macro_state),
    BEING_FIELD(delta.parasites),
    BEING_FIELD(delta.honor),
    BEING_FIELD(delta.crowding),
    BEING_FIELD(delta.height),
    BEING_FIELD(delta.mass),
    BEING_FIELD(delta.posture),
    BEING_ARRAY(delta.goal),
    BEING_FIELD(delta.social_coord_x),
    BEING_FIELD(delta.social_coord_y),
    BEING_FIELD(delta.social_coord_nx),
    BEING_FIELD(delta.social_coord_ny),
    BEING_FIELD(delta.awake),
    BEING_FIELD(constant.date_of_birth),
    BEING_FIELD(constant.generation_min),
    BEING_FIELD(constant.generation_max),
    BEING_FIELD(constant.first_name),
    BEING_ARRAY(constant.family_name),
    BEING_ARRAY(constant.genetics),
    BEING_ARRAY(events.social),
    BEING_ARRAY(events.episodic),
    BEING_ARRAY(events.territory),
    BEING_ARRAY(braindata.braincode_register),
    BEING_ARRAY(braindata.brainprobe),
    BEING_ARRAY(braindata.brain),
    BEING_ARRAY(braindata.brain_state),
    BEING_FIELD(braindata.script_overrides),
    BEING_ARRAY(braindata.attention),
    BEING_ARRAY(changes.drives),
    BEING_ARRAY(changes.shout),
    BEING_ARRAY(changes.inventory),
    BEING_ARRAY(changes.learned_preference),
    BEING_FIELD(changes.date_of_conception),
    BEING_ARRAY(changes.fetal_genetics),
    BEING_ARRAY(changes.father_name),
    BEING_FIELD(changes.child_generation_min),
    BEING_FIELD(changes.child_generation_max),
    BEING_ARRAY(immune_system.antigens),
    BEING_ARRAY(immune_system.shape_antigen),
    BEING_ARRAY(immune_system.antibodies),
    BEING_ARRAY(immune_system.shape_antibody),
    BEING_ARRAY(immune_system.random_seed),
    SOCIAL_FIELD(space_time.date),
    SOCIAL_ARRAY(space_time.location),
    SOCIAL_FIELD(space_time.time),
    SOCIAL_ARRAY(first_name),
    SOCIAL_ARRAY(family_name),
    SOCIAL_FIELD(attraction),
    SOCIAL_FIELD(friend_foe),
    SOCIAL_FIELD(belief),
    SOCIAL_FIELD(familiarity),
    SOCIAL_FIELD(relationship),
    SOCIAL_FIELD(entity_type),
    SOCIAL_FIELD(classification),
    SOCIAL_ARRAY(braincode),
    EPISODIC_FIELD(space_time.date),
    EPISODIC_ARRAY(space_time.location),
    EPISODIC_FIELD(space_time.time),
    EPISODIC_ARRAY(first_name),
    EPISODIC_ARRAY(family_name),
    EPISODIC_FIELD(event),
    EPISODIC_FIELD(food),
    EPISODIC_FIELD(affect),
    EPISODIC_FIELD(arg),
};

#undef BEING_FIELD
#undef BEING_ARRAY
#undef SOCIAL_FIELD
#undef SOCIAL_ARRAY
#undef EPISODIC_FIELD
#undef EPISODIC_ARRAY

} // namespace

int32_t command_sim(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    char text[TEXT_LINE_SIZE];
    char line[TEXT_LINE_SIZE];
    text[0] = 0;
    auto add_line = [&](bool line_end, const char *format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        text_join(text, text, line, nullptr, line_end);
    };
    const random_seed *seed = &group->land.genetics;
    uint32_t adults = 0;
    uint32_t females = 0;
    for (uint32_t i = 0; i < group->being_count; i++) {
        const being *local = &group->beings[i];
        adults += age_days(&group->land, local) >= JUVENILE_DAYS;
        females += being_female(local) != 0;
    }
    const uint32_t count = group->being_count;
    add_line(true, "Map dimension: %d", land_map_size());
    add_line(true, "Land seed: %u %u", static_cast<unsigned>((*seed)[0]), static_cast<unsigned>((*seed)[1]));
    add_line(true, "Population: %u", count);
    add_line(true, "Adults: %u   Juveniles: %u", adults, count - adults);
    if (count != 0)
        add_line(true, "Females: %u (%u%%)   Males: %u (%u%%)", females, females * 100 / count, count - females,
                 (count - females) * 100 / count);
    add_line(true, "Tide level: %u", static_cast<unsigned>(land_tide_level(&group->land)));
    add_line(true, "Threads: %u", static_cast<unsigned>(sim_threads(group)));
    // The console has no interface clock, so it shows no brain timing line.
    char stamp[TIME_STAMP_SIZE];
    time_stamp_text(&group->land, stamp, sizeof stamp);
    add_line(false, "%s%s", stamp, command_state_get(group)->busy ? " Simulation running" : " Simulation not running");
    command_write(output, text);
    return 0;
}

int32_t command_memory(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    command_write_format(output, "maximum memory %ld\nallocated memory %ld\nmaximum apes %ld",
                         static_cast<long>(SIM_MEMORY_SIZE), static_cast<long>(sizeof(Simulation)),
                         static_cast<long>(group->being_max));
    return 0;
}

int32_t command_list(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    if (group->being_count == 0) {
        command_write(output, "No apes present. Trying (re)running the Simulation");
        return 0;
    }
    char line[TEXT_LINE_SIZE];
    size_t length = 0;
    line[0] = 0;
    for (uint32_t i = 0; i < group->being_count; i++) {
        char name[BEING_NAME_SIZE];
        char padded[TEXT_LINE_SIZE];
        being_name_text(&group->beings[i], name, sizeof name);
        std::snprintf(padded, sizeof padded, "%-24s", name);
        text_append(line, padded, &length);
        if (i % 3 == 2) {
            command_write(output, line);
            length = 0;
            line[0] = 0;
        }
    }
    if (length != 0)
        command_write(output, line);
    return 0;
}

int32_t command_top(Simulation *group, const char *argument, command_output output)
{
    const sex_filter filter = filter_from(argument);
    command_write(output, "Honor Name                     Sex\tAge");
    command_write(output, "-----------------------------------------------------------------");
    std::array<bool, BEING_MAX> taken{};
    for (uint32_t listed = 0; listed < TOP_COUNT; listed++) {
        const being *best = nullptr;
        uint32_t best_index = 0;
        for (uint32_t i = 0; i < group->being_count; i++) {
            const being *local = &group->beings[i];
            if (taken[i] || !filter_passes(&group->land, filter, local))
                continue;
            // Among equals the later one wins.
            if (best == nullptr || local->delta.honor >= best->delta.honor) {
                best = local;
                best_index = i;
            }
        }
        if (best == nullptr)
            break;
        taken[best_index] = true;

        char name[BEING_NAME_SIZE];
        being_name_text(best, name, sizeof name);
        char line[TEXT_LINE_SIZE];
        int used = std::snprintf(line, sizeof line, "%03d   %-25s%s", best->delta.honor, name,
                                 being_female(best) ? "Female\t" : "Male\t");
        const int64_t age = age_days(&group->land, best);
        const int64_t years = age / 364;
        const int64_t rest = age - years * 364;
        const int64_t months = rest / 30;
        const int64_t days = rest % 30;
        if (years != 0 && used >= 0 && static_cast<size_t>(used) < sizeof line)
            used += std::snprintf(line + used, sizeof line - used, "%lld yrs ", static_cast<long long>(years));
        if (months != 0 && used >= 0 && static_cast<size_t>(used) < sizeof line)
            used += std::snprintf(line + used, sizeof line - used, "%lld mnths ", static_cast<long long>(months));
        if (used >= 0 && static_cast<size_t>(used) < sizeof line)
            std::snprintf(line + used, sizeof line - used, "%lld  days", static_cast<long long>(days));
        command_write(output, line);
    }
    return 0;
}

int32_t command_epic(Simulation *group, const char *argument, command_output output)
{
    const sex_filter filter = filter_from(argument);
    epic_tables tables{};
    for (uint32_t b = 0; b < group->being_count; b++) {
        const being *owner = &group->beings[b];
        for (const episodic_entry &entry : owner->events.episodic) {
            if (entry.event == 0)
                continue;
            for (int32_t i = 0; i < 2; i++) {
                const uint16_t first = entry.first_name[i];
                const uint16_t family = entry.family_name[i];
                if (first + family == 0)
                    continue;
                if (!epic_name_passes(group, filter, first, family))
                    continue;
                if (being_name_matches(owner, first, family) == 0)
                    continue;
                if (i == 1 && (entry.event == 1 || entry.event == 15))
                    continue;
                epic_count(&tables, first, family);
            }
        }
    }
    for (uint32_t j = 0; j < EPIC_COUNT; j++) {
        for (uint32_t k = j + 1; k < EPIC_ENTRIES && tables.count[k] != 0; k++) {
            if (tables.count[j] < tables.count[k]) {
                std::swap(tables.first[j], tables.first[k]);
                std::swap(tables.family[j], tables.family[k]);
                std::swap(tables.count[j], tables.count[k]);
            }
        }
        if (tables.count[j] == 0)
            continue;
        char name[BEING_NAME_SIZE];
        name_text_from_codes(tables.first[j], tables.family[j], name, sizeof name);
        command_write_format(output, "%06d %s", tables.count[j], name);
    }
    return 0;
}

int32_t command_idea(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    if (group->selected == nullptr || group->being_count < 2)
        return 0;
    constexpr int32_t SHORTEST = 3;
    constexpr int32_t LONGEST = 8;
    std::array<uint64_t, LONGEST + 1> counts{};
    uint64_t total = 0;
    uint64_t denominator = 0;
    for (uint32_t a = 0; a < group->being_count; a++) {
        const uint8_t *first = group->beings[a].events.social[0].braincode.data();
        for (uint32_t b = a + 1; b < group->being_count; b++) {
            const uint8_t *second = group->beings[b].events.social[0].braincode.data();
            for (int32_t j = SHORTEST; j <= LONGEST; j++) {
                if (shares_block(first, second, j)) {
                    counts[j]++;
                    total++;
                }
            }
            denominator += LONGEST - SHORTEST + 1;
        }
    }
    command_write_format(output, "Matches %03u.%04u percent\n", static_cast<unsigned>(total * 100 / denominator),
                         static_cast<unsigned>((total * 1000000 / denominator) % 10000));
    command_write(output, "Block Percent   Instances");
    command_write(output, "-------------------------");
    for (int32_t j = SHORTEST; j <= LONGEST; j++) {
        const uint64_t c = counts[j];
        command_write_format(output, "%02u    %03u.%04u  %04u", static_cast<unsigned>(j),
                             static_cast<unsigned>(c * 100 / denominator),
                             static_cast<unsigned>((c * 1000000 / denominator) % 10000), static_cast<unsigned>(c));
    }
    return 0;
}

int32_t command_ape(Simulation *group, const char *argument, command_output output)
{
    (void)argument;
    char name[BEING_NAME_SIZE];
    selected_name_text(group, name, sizeof name);
    command_write(output, name);
    return 0;
}

int32_t command_debug(Simulation *group, const char *argument, command_output output)
{
    (void)group;
    (void)argument;
    (void)output;
    // Goes to standard output through printf, so a caller that captures text through output
    // receives nothing from this operation.
    for (const debug_field &row : debug_fields)
        std::printf("%s %ld\n", row.name, static_cast<long>(row.offset));
    std::fflush(stdout);
    return 0;
}

int32_t command_file(Simulation *group, const char *argument, command_output output)
{
    (void)group;
    (void)output;
    packed_describe(&group->errors, simulation_token_table(),
                    text_length(argument, TEXT_BOUND) > 0 ? argument : nullptr);
    std::fflush(stdout);
    return 0;
}

int32_t command_speak(Simulation *group, const char *argument, command_output output)
{
    (void)output;
    if (text_length(argument, TEXT_BOUND) <= 0)
        return error_report(&group->errors, "No file name given, example: speak speech.aiff", COMMAND_LIST_UNIT,
                            __LINE__) +
               1;
    if (group->selected == nullptr)
        return error_report(&group->errors, "No being was specified", COMMAND_LIST_UNIT, __LINE__) + 1;
    char text[SPEECH_TEXT_SIZE];
    speech_text(group->selected, text, sizeof text);
    (void)speak_to_file(&group->errors, argument, text); // reported by the writer; the console goes on
    return 0;
}

int32_t command_alpha(Simulation *group, const char *argument, command_output output)
{
    (void)group;
    (void)output;
    if (text_length(argument, TEXT_BOUND) <= 0)
        return error_report(&group->errors, "No file name given, example: alpha alphabet.aiff", COMMAND_LIST_UNIT,
                            __LINE__) +
               1;
    (void)speak_to_file(&group->errors, argument, COMMAND_ALPHABET_TEXT); // reported by the writer; the console goes on
    return 0;
}
