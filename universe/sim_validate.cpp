#include "universe/sim_validate.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/social.h"
#include "entity/universal.h"
#include "toolkit/error.h"
#include "universe/sim.h"

namespace {

constexpr const char *SIM_VALIDATE_UNIT = "universe/sim";
constexpr size_t VALIDATE_TEXT_SIZE = 160;

// Every activity bit of delta.macro_state, Awake (1) to No Food (2048).
constexpr uint32_t VALIDATE_STATES_ALL = (uint32_t{BEING_STATE_NO_FOOD} << 1) - 1;

// Which beings a bound holds for. A being loaded from a packed file keeps
// whatever the file gave the fields it names (speed, state, crowding ...)
// until the cycle happens to set them; only the beings the simulation made
// itself, whose social entry 0 is themselves, are held to those.
enum validate_scope : uint8_t {
    VALIDATE_ALL,
    VALIDATE_OWN,
};

// lowest to highest; left out of a row, a range holds nothing.
struct validate_range {
    uint32_t lowest = 1;
    uint32_t highest = 0;
};

// One field of the being record and the values the simulation gives it; the
// field is an array when count is above 1 (delta.velocity[3]), or an array of
// entries with a member in each (events.social[3].entity_type).
struct validate_field {
    const char *field;
    const char *member;
    uint32_t count;
    validate_scope scope;
    std::array<validate_range, 3> ranges;
    uint32_t (*value)(const being &local, uint32_t index);
};

// Each bound is what every writer of the field keeps to: the creation of a
// being, the cycle's passes, the braincode, the script bindings and the
// packed file loader (whose beings start with no social graph and no
// memories). Facing, honor, drives, posture, goals and the like take every
// value of their width somewhere, and are not listed.
// clang-format off
constexpr std::array<validate_field, 10> VALIDATE_FIELDS = {{
    // Removed at the end of the cycle in which it reached 0.
    {"delta.stored_energy", "", 1, VALIDATE_ALL, {{{1, 65535}}},
     [](const being &b, uint32_t) -> uint32_t { return b.delta.stored_energy; }},
    // Every move masks it.
    {"delta.location", "", 2, VALIDATE_ALL, {{{0, LOCATION_MASK}}},
     [](const being &b, uint32_t i) -> uint32_t { return b.delta.location[i]; }},
    // The awake check of every cycle.
    {"delta.awake", "", 1, VALIDATE_ALL, {{{AWAKE_ASLEEP, AWAKE_FULLY}}},
     [](const being &b, uint32_t) -> uint32_t { return b.delta.awake; }},
    // Meeting makes only beings; gossip copies an entry that is one.
    {"events.social", ".entity_type", SOCIAL_SIZE, VALIDATE_ALL, {{{ENTITY_BEING, ENTITY_BEING}}},
     [](const being &b, uint32_t i) -> uint32_t { return b.events.social[i].entity_type; }},
    // Self, the relatives of a birth (2-13) and those learned by gossip (14-25).
    {"events.social", ".relationship", SOCIAL_SIZE, VALIDATE_ALL, {{{RELATIONSHIP_ASSOCIATE, RELATIONSHIP_COUNT - 1}}},
     [](const being &b, uint32_t i) -> uint32_t { return b.events.social[i].relationship; }},
    // A feature is added only while there are fewer than 16.
    {"events.social", ".classification.feature_count", SOCIAL_SIZE, VALIDATE_ALL, {{{0, CLASSIFICATION_FEATURES}}},
     [](const being &b, uint32_t i) -> uint32_t { return b.events.social[i].classification.feature_count; }},
    // The kinds of events, and the two that become intentions.
    {"events.episodic", ".event", EPISODIC_SIZE, VALIDATE_ALL,
     {{{EVENT_NONE, EVENTS - 1},
       {EPISODIC_INTENTION + EVENT_GROOM, EPISODIC_INTENTION + EVENT_GROOM},
       {EPISODIC_INTENTION + EVENT_CHAT, EPISODIC_INTENTION + EVENT_CHAT}}},
     [](const being &b, uint32_t i) -> uint32_t { return b.events.episodic[i].event; }},
    // The drives pass moves it one step at a time between 1 and 3.
    {"delta.crowding", "", 1, VALIDATE_OWN, {{{1, 3}}},
     [](const being &b, uint32_t) -> uint32_t { return b.delta.crowding; }},
    // Each speed of the history was once the speed; a fight sets 20, grooming 0.
    {"delta.velocity", "", VELOCITY_HISTORY, VALIDATE_OWN, {{{0, BEING_SPEED_MAX}}},
     [](const being &b, uint32_t i) -> uint32_t { return b.delta.velocity[i]; }},
    {"delta.macro_state", "", 1, VALIDATE_OWN, {{{0, VALIDATE_STATES_ALL}}},
     [](const being &b, uint32_t) -> uint32_t { return b.delta.macro_state; }},
}};
// clang-format on

bool validate_within(const validate_field &row, uint32_t value)
{
    for (const validate_range &range : row.ranges)
        if (value >= range.lowest && value <= range.highest)
            return true;
    return false;
}

// "slot 3: delta.velocity[0] is 255, outside 0-39"
void validate_field_text(const validate_field &row, uint32_t slot, uint32_t index, uint32_t value, char *text,
                         size_t size)
{
    char name[64];
    if (row.count > 1)
        std::snprintf(name, sizeof name, "%s[%u]%s", row.field, index, row.member);
    else
        std::snprintf(name, sizeof name, "%s%s", row.field, row.member);
    int32_t used = std::snprintf(text, size, "slot %u: %s is %u, outside ", slot, name, value);
    const char *separator = "";
    for (const validate_range &range : row.ranges) {
        if (range.lowest > range.highest || used < 0 || static_cast<size_t>(used) >= size)
            continue;
        if (range.lowest == range.highest)
            used += std::snprintf(text + used, size - static_cast<size_t>(used), "%s%u", separator, range.lowest);
        else
            used += std::snprintf(text + used, size - static_cast<size_t>(used), "%s%u-%u", separator, range.lowest,
                                  range.highest);
        separator = ", ";
    }
}

// Every being the simulation made has itself in entry 0 ("Self"); a being
// loaded from a packed file starts with an empty graph, entry 0 included, and
// nothing ever writes that entry again.
bool validate_own(const being &local)
{
    return local.events.social[0].relationship == RELATIONSHIP_SELF;
}

bool validate_entry_empty(const social_entry &entry)
{
    return entry.relationship == RELATIONSHIP_ASSOCIATE && entry.first_name[1] == 0 && entry.family_name[1] == 0;
}

// The first broken bound of local, written to text; false when all hold.
bool validate_being(const being &local, uint32_t slot, char *text, size_t size)
{
    const bool own = validate_own(local);
    if (!own && !validate_entry_empty(local.events.social[0])) {
        std::snprintf(text, size, "slot %u: events.social[0] is neither the being itself nor empty", slot);
        return true;
    }
    for (const validate_field &row : VALIDATE_FIELDS) {
        if (row.scope == VALIDATE_OWN && !own)
            continue;
        for (uint32_t i = 0; i < row.count; i++) {
            const uint32_t value = row.value(local, i);
            if (!validate_within(row, value)) {
                validate_field_text(row, slot, i, value, text, size);
                return true;
            }
        }
    }
    return false;
}

// Genomes and names may repeat: the first population's genomes are drawn at
// random, and a child's genome and a name are made unique only as far as a
// fixed number of tries goes.
bool validate_find(const Simulation *group, char *text, size_t size)
{
    const uint32_t count = group->being_count;
    if (count > group->being_max || count > BEING_MAX) {
        std::snprintf(text, size, "more beings than slots (%u)", count);
        return true;
    }
    for (uint32_t i = 0; i < count; i++)
        if (validate_being(group->beings[i], i, text, size))
            return true;
    // Compared as addresses: a stale selection need not point into the slots at all.
    const std::less<const being *> before;
    const being *selected = group->selected;
    if (selected != nullptr &&
        (before(selected, group->beings.data()) || !before(selected, group->beings.data() + count))) {
        std::snprintf(text, size, "selection is not a live being (%u live)", count);
        return true;
    }
    const sim_recent_deaths &deaths = group->recent_deaths;
    if (deaths.count > SIM_RECENT_DEATHS || deaths.next >= SIM_RECENT_DEATHS) {
        std::snprintf(text, size, "recent deaths beyond their count (%u, next %u)", deaths.count, deaths.next);
        return true;
    }
    return false;
}

} // namespace

bool sim_validate_broken(const Simulation *group, char *text, size_t size)
{
    return validate_find(group, text, size);
}

int32_t sim_validate(error_log *log, const Simulation *group)
{
    char broken[VALIDATE_TEXT_SIZE];
    if (!validate_find(group, broken, sizeof broken))
        return 0;
    char message[VALIDATE_TEXT_SIZE + 32];
    std::snprintf(message, sizeof message, "Invariant broken: %s", broken);
    return error_report(log, message, SIM_VALIDATE_UNIT, __LINE__);
}

void sim_validate_cycle(const Simulation *group)
{
    char broken[VALIDATE_TEXT_SIZE];
    if (!validate_find(group, broken, sizeof broken))
        return;
    std::fprintf(stderr, "Invariant broken: %s\n", broken);
    std::abort();
}
