// The watch text of one being and its parts.
#include "universe/watch.h"

#include <array>
#include <cassert>
#include <cstdarg>
#include <cstdio>

#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/social.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "universe/command.h"
#include "universe/loop.h"
#include "universe/sim.h"

namespace {

constexpr const char *WATCH_UNIT = "universe/command";
// Size of one scratch text, held on the stack. Under watch_write, watch_social_lines and
// watch_relationship about seven such parts are live at once, some 28 KB, so raising it costs
// sevenfold.
constexpr size_t WATCH_PART_SIZE = 4096;

constexpr std::array<const char *, 16> compass_points = {"E  ", "ESE", "SE ", "SSE", "S  ", "SSW", "SW ", "WSW",
                                                         "W  ", "WNW", "NW ", "NNW", "N  ", "NNE", "NE ", "ENE"};

// Appends formatted text at *length, cut at the end of text; *length stays within size - 1.
void watch_append(char *text, size_t size, size_t *length, const char *format, ...)
{
    // One character and the NUL must both fit, or nothing is added. A null text returns here
    // before length is read.
    if (text == nullptr || size == 0 || *length + 1 >= size)
        return;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text + *length, size - *length, format, arguments);
    va_end(arguments);
    if (written < 0)
        return;
    // vsnprintf returns the length the whole text would have had. With size 10 and *length 4, room
    // is 5: a text of 8 is cut and *length becomes 9, the index of the NUL.
    const size_t room = size - *length - 1;
    *length += static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room;
}

void watch_relationship(error_log *log, const being *local, int32_t index, char *text, size_t size)
{
    const uint8_t relationship = local->events.social[index].relationship;
    char name[WATCH_PART_SIZE];
    social_relationship_text(relationship, name, sizeof(name));
    if (relationship <= RELATIONSHIP_SELF) {
        std::snprintf(text, size, " ");
    } else if (relationship >= RELATIONSHIP_OTHERS + RELATIONSHIP_MOTHER && relationship < RELATIONSHIP_COUNT) {
        // Learned by gossip: whose relative it is.
        char owner[WATCH_PART_SIZE];
        social_describe(log, local, index, 0, owner, sizeof(owner));
        std::snprintf(text, size, " %s of *%s*", name, owner);
    } else {
        std::snprintf(text, size, " (%s)", name);
    }
}

} // namespace

const char *watch_compass_text(uint8_t facing)
{
    // Adding 7 rounds to the nearest point: 8 gives 15 >> 4 = 0, east, and 9 gives 16 >> 4 = 1,
    // ESE. The sum is an int, so 249 gives 16, which the mask brings back to east.
    return compass_points[((facing + 7) >> 4) & 15];
}

const char *watch_drive_text(const being *local)
{
    if (local == nullptr)
        return "No Drive";
    const auto &drives = local->changes.drives;
    // If every drive is zero, this stays -1 and ends as "No Drive". On a tie the first stays
    // strongest and the second makes the drives mixed.
    int32_t strongest = -1;
    int32_t value = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(DRIVES); i++) {
        if (drives[i] > value) {
            strongest = i;
            value = drives[i];
        }
    }
    // Beside a strongest drive of 100, another of 50 is ignored, while 51 gives "Mixed drives".
    const int32_t half = value / 2;
    for (int32_t i = 0; i < static_cast<int32_t>(DRIVES); i++) {
        if (i != strongest && drives[i] > half)
            return "Mixed drives";
    }
    switch (strongest) {
    case DRIVE_HUNGER: return "Find food";
    case DRIVE_SOCIAL: return "Find friends";
    case DRIVE_FATIGUE: return "Find rest";
    case DRIVE_SEX: return "Find mate";
    default: return "No Drive";
    }
}

void watch_social_lines(Simulation *group, const being *local, int32_t list, const char *prefix, char *text,
                        size_t size, size_t *length)
{
    assert(list == WATCH_LIST_FRIENDS || list == WATCH_LIST_ENEMIES);
    watch_list &kept = group->watch_lists[list == WATCH_LIST_ENEMIES ? 1 : 0];
    kept.count = 0;
    if (local == nullptr)
        return;
    const int32_t mean = social_mean_friendliness(local);
    const int32_t attended = local->braindata.attention[ATTENTION_ACTOR];
    bool first = true;
    for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
        const social_entry &entry = local->events.social[i];
        if (!social_names_being(&entry))
            continue;
        const bool friendly = entry.friend_foe >= mean;
        if (friendly != (list == WATCH_LIST_FRIENDS))
            continue;
        char name[WATCH_PART_SIZE];
        char relationship[2 * WATCH_PART_SIZE + 16];
        social_describe(&group->errors, local, i, 1, name, sizeof(name));
        watch_relationship(&group->errors, local, i, relationship, sizeof(relationship));
        const long mark = (entry.entity_type == ENTITY_BEING && entry.attraction > 0) ? 1 : 0;
        const bool is_attended = i == attended;
        if (first) {
            watch_append(text, size, length, is_attended ? "%s %05d *%s*%s %ld\n" : "%s%05d  *%s*%s %ld\n",
                         prefix != nullptr ? prefix : "", entry.familiarity, name, relationship, mark);
        } else {
            watch_append(text, size, length, is_attended ? "    %05d *%s*%s %ld\n" : "    %05d  *%s*%s %ld\n",
                         entry.familiarity, name, relationship, mark);
        }
        first = false;
        if (entry.entity_type == ENTITY_BEING && kept.count < WATCH_LIST_MAX)
            kept.entries[kept.count++] = {entry.first_name[1], entry.family_name[1]};
    }
}

void watch_episodic_lines(Simulation *group, const being *local, char *text, size_t size, size_t *length)
{
    if (local == nullptr)
        return;
    for (int32_t i = 0; i < static_cast<int32_t>(EPISODIC_SIZE); i++) {
        char description[EPISODIC_TEXT_SIZE];
        description[0] = 0;
        episodic_describe(&group->errors, &group->land, local, i, description, sizeof(description));
        if (description[0] != 0)
            watch_append(text, size, length, "  %s\n", description);
    }
}

void watch_write(Simulation *group, const char *name, being *local, char *text, size_t size)
{
    command_state *state = command_state_get(group);
    state->watch_length = 0;
    if (local == nullptr) {
        error_report(&group->errors, "No being for stats", WATCH_UNIT, __LINE__);
        return;
    }
    if (text == nullptr || size == 0)
        return;
    text[0] = 0;
    size_t length = 0;

    char state_text[WATCH_PART_SIZE];
    being_state_text(being_state(local), state_text, sizeof(state_text));
    const uint32_t today = land_date(&group->land);
    watch_append(text, size, &length,
                 "%s (%ld %ld) %s\n%s: %s\nGen %lu:%lu  %s  ERG:%ld SPD:%ld\nHonor:%d  HEI:%ld  Days Old:%ld\n",
                 name != nullptr ? name : "", static_cast<long>(local->delta.location[0] / 16),
                 static_cast<long>(local->delta.location[1] / 16), watch_compass_text(local->delta.direction_facing),
                 watch_drive_text(local), state_text, static_cast<unsigned long>(local->constant.generation_min),
                 static_cast<unsigned long>(local->constant.generation_max), being_female(local) ? "Female" : "Male  ",
                 static_cast<long>(local->delta.stored_energy), static_cast<long>(being_speed_total(local)),
                 static_cast<int>(local->delta.honor), static_cast<long>(local->delta.height * 2000 / 65535),
                 static_cast<long>(static_cast<int64_t>(today) - static_cast<int64_t>(local->constant.date_of_birth)));

    const uint32_t conception = local->changes.date_of_conception;
    if (conception != 0)
        watch_append(text, size, &length, "Days Preg: %ld\n",
                     static_cast<long>(static_cast<int64_t>(today) - static_cast<int64_t>(conception)));

    char link[WATCH_PART_SIZE];
    social_relationship_text(local->braindata.attention[ATTENTION_RELATIONSHIP], link, sizeof(link));
    watch_append(text, size, &length, "Aware Body: %s Link: %s\n",
                 social_body_text(local->braindata.attention[ATTENTION_BODY]), link);

    watch_append(text, size, &length, "Friend\n");
    watch_social_lines(group, local, WATCH_LIST_FRIENDS, "    ", text, size, &length);
    watch_append(text, size, &length, "Enemy\n");
    watch_social_lines(group, local, WATCH_LIST_ENEMIES, "    ", text, size, &length);
    watch_append(text, size, &length, "\n");
    watch_episodic_lines(group, local, text, size, &length);
    state->watch_length = static_cast<uint32_t>(length);
}

uint32_t watch_list_count(const Simulation *group, int32_t list)
{
    if (list != WATCH_LIST_FRIENDS && list != WATCH_LIST_ENEMIES)
        return 0;
    return group->watch_lists[list == WATCH_LIST_ENEMIES ? 1 : 0].count;
}

being *watch_list_being(Simulation *group, int32_t list, uint32_t k)
{
    if (group == nullptr || k >= watch_list_count(group, list))
        return nullptr;
    const watch_name_codes &codes = group->watch_lists[list == WATCH_LIST_ENEMIES ? 1 : 0].entries[k];
    return being_find_by_codes(group, codes.first_name, codes.family_name);
}
