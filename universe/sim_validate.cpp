#include "universe/sim_validate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "entity/being.h"
#include "entity/social.h"
#include "toolkit/error.h"
#include "universe/sim.h"

namespace {

constexpr const char *SIM_VALIDATE_UNIT = "universe/sim";
constexpr uint8_t CROWDING_LOWEST = 1;
constexpr uint8_t CROWDING_HIGHEST = 3;

struct broken_invariant {
    const char *what; // null when every invariant holds
    uint32_t slot;
};

broken_invariant validate_broken(const char *what, uint32_t slot)
{
    return {what, slot};
}

// A being loaded from a file starts with an empty social graph, entry 0
// included, and keeps the crowding and genome the file gave it: only beings
// whose entry 0 is themselves (every being the simulation made) promise those.
bool validate_own(const being &local)
{
    return local.events.social[0].relationship == RELATIONSHIP_SELF;
}

bool validate_entry_empty(const social_entry &entry)
{
    return entry.relationship == RELATIONSHIP_ASSOCIATE && entry.first_name[1] == 0 && entry.family_name[1] == 0;
}

struct genome_slot {
    genome genetics;
    uint32_t slot;
    bool operator<(const genome_slot &other) const { return genetics < other.genetics; }
};

broken_invariant validate_find(const Simulation *group)
{
    const uint32_t count = group->being_count;
    if (count > group->being_max || count > BEING_MAX)
        return validate_broken("more beings than slots", count);
    std::array<genome_slot, BEING_MAX> genomes;
    for (uint32_t i = 0; i < count; i++) {
        const being &local = group->beings[i];
        if (local.delta.stored_energy == 0)
            return validate_broken("live being without energy", i);
        if (local.delta.location[0] > LOCATION_MASK || local.delta.location[1] > LOCATION_MASK)
            return validate_broken("location off the island", i);
        if (!validate_own(local) && !validate_entry_empty(local.events.social[0]))
            return validate_broken("social entry 0 is not the being itself", i);
        if (validate_own(local) && (local.delta.crowding < CROWDING_LOWEST || local.delta.crowding > CROWDING_HIGHEST))
            return validate_broken("crowding outside 1-3", i);
        genomes[i] = {local.constant.genetics, i};
    }
    // Names may repeat (naming gives up after its tries); genomes may not,
    // unless every holder of one came from a file.
    std::sort(genomes.begin(), genomes.begin() + count);
    for (uint32_t i = 1; i < count; i++) {
        if (genomes[i].genetics != genomes[i - 1].genetics)
            continue;
        for (const uint32_t slot : {genomes[i].slot, genomes[i - 1].slot})
            if (validate_own(group->beings[slot]))
                return validate_broken("two live beings share a genome", slot);
    }

    // Compared as addresses: a stale selection need not point into the slots at all.
    const std::less<const being *> before;
    const being *selected = group->selected;
    if (selected != nullptr &&
        (before(selected, group->beings.data()) || !before(selected, group->beings.data() + count)))
        return validate_broken("selection is not a live being", count);
    if (group->recent_deaths.count > SIM_RECENT_DEATHS || group->recent_deaths.next >= SIM_RECENT_DEATHS)
        return validate_broken("recent deaths beyond their count", group->recent_deaths.count);
    return validate_broken(nullptr, 0);
}

void validate_message(const broken_invariant &broken, char *text, size_t size)
{
    std::snprintf(text, size, "Invariant broken: %s (slot %u)", broken.what, broken.slot);
}

} // namespace

int32_t sim_validate(error_log *log, const Simulation *group)
{
    const broken_invariant broken = validate_find(group);
    if (broken.what == nullptr)
        return 0;
    char message[128];
    validate_message(broken, message, sizeof message);
    return error_report(log, message, SIM_VALIDATE_UNIT, __LINE__);
}

void sim_validate_cycle(const Simulation *group)
{
    const broken_invariant broken = validate_find(group);
    if (broken.what == nullptr)
        return;
    char message[128];
    validate_message(broken, message, sizeof message);
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}
