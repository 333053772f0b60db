#include "entity/immune.h"

#include <bit>

#include "entity/being.h"
#include "entity/brain.h"
#include "entity/population.h"

namespace {

constexpr uint16_t IMMUNE_DECAY_CHANCE = 100;
constexpr uint16_t IMMUNE_MUTATION_CHANCE = 100;
constexpr uint16_t IMMUNE_FOOD_CHANCE = 100;
constexpr uint16_t IMMUNE_SPONTANEOUS_CHANCE = 100;
constexpr uint16_t IMMUNE_PASSING_CHANCE = 1000;
constexpr int32_t IMMUNE_GOOD_RECOGNITION = 6;
constexpr uint8_t IMMUNE_ANTIBODY_FLOOR = 16;

// Three draws; afterwards the pair's words are what each step reads.
struct immune_words {
    uint16_t first;
    uint16_t second;
};

immune_words immune_advance(immune_record *immune)
{
    random_next3(immune->random_seed);
    return {immune->random_seed[0], immune->random_seed[1]};
}

uint8_t immune_add_one(uint8_t count)
{
    return count == 255 ? count : static_cast<uint8_t>(count + 1);
}

} // namespace

void immune_init(immune_record *immune, const random_seed &seed)
{
    immune->random_seed = seed;
    for (uint32_t i = 0; i < IMMUNE_ANTIGENS; i += 2) {
        const immune_words words = immune_advance(immune);
        immune->antigens[i] = 0;
        immune->antigens[i + 1] = 0;
        immune->shape_antigen[i] = static_cast<uint8_t>(words.first);
        immune->shape_antigen[i + 1] = static_cast<uint8_t>(words.second);
    }
    for (uint32_t i = 0; i < IMMUNE_ANTIBODIES; i += 2) {
        const immune_words words = immune_advance(immune);
        immune->antibodies[i] = 0;
        immune->antibodies[i + 1] = 0;
        immune->shape_antibody[i] = static_cast<uint8_t>(words.first);
        immune->shape_antibody[i + 1] = static_cast<uint8_t>(words.second);
    }
}

int32_t immune_response(immune_record *immune, int32_t strength, int32_t energy)
{
    immune_words words = immune_advance(immune);
    if (words.first < IMMUNE_DECAY_CHANCE) {
        uint8_t &count = immune->antibodies[words.second & 15];
        if (count > 0)
            count--;
    }

    words = immune_advance(immune);
    const uint32_t i = words.first & 7;
    if (immune->antigens[i] != 0) {
        if (words.second < IMMUNE_MUTATION_CHANCE) {
            words = immune_advance(immune);
            immune->shape_antigen[i] ^= static_cast<uint8_t>(1u << (words.first & 7));
        }
        const uint8_t shape = immune->shape_antigen[i];
        uint32_t best = 0;
        int32_t matched = 0;
        uint32_t weakest = 0;
        for (uint32_t j = 0; j < IMMUNE_ANTIBODIES; j++) {
            const int32_t equal = 8 - std::popcount(static_cast<uint8_t>(immune->shape_antibody[j] ^ shape));
            if (equal > matched) {
                matched = equal;
                best = j;
            }
            if (immune->antibodies[j] < immune->antibodies[weakest])
                weakest = j;
        }
        if (matched < IMMUNE_GOOD_RECOGNITION) {
            immune->antigens[i] = immune_add_one(immune->antigens[i]);
            words = immune_advance(immune);
            // Only a being with energy to spare makes a new antibody kind.
            if (words.first < energy) {
                words = immune_advance(immune);
                immune->shape_antibody[weakest] = static_cast<uint8_t>(words.first);
                immune->antibodies[weakest] = static_cast<uint8_t>(words.second & 7);
            }
        } else {
            uint8_t &count = immune->antibodies[best];
            if (count < 255 - matched) {
                count = static_cast<uint8_t>(count + matched);
                if (count < IMMUNE_ANTIBODY_FLOOR)
                    count = IMMUNE_ANTIBODY_FLOOR;
            }
            immune->antigens[i] =
                strength >= immune->antigens[i] ? 0 : static_cast<uint8_t>(immune->antigens[i] - strength);
            if (best != weakest) {
                immune->antibodies[weakest] = 1;
                words = immune_advance(immune);
                immune->shape_antibody[weakest] =
                    static_cast<uint8_t>(immune->shape_antibody[best] ^ (1u << (words.first & 7)));
            }
        }
    }

    int32_t total = 0;
    int32_t largest = 0;
    for (uint32_t j = 0; j < IMMUNE_ANTIGENS; j++) {
        total += immune->antigens[j];
        if (immune->shape_antigen[j] > largest)
            largest = immune->shape_antigen[j];
    }
    words = immune_advance(immune);
    if (words.first < (total >> 2) && energy >= 1)
        return (largest * largest) >> 11;
    return 0;
}

void immune_food_exposure(immune_record *immune, int32_t food_kind)
{
    immune_words words = immune_advance(immune);
    if (words.first >= IMMUNE_FOOD_CHANCE)
        return;
    const uint32_t j = words.second & 7;
    if (immune->antigens[j] != 0)
        return;
    words = immune_advance(immune);
    immune->antigens[j] = static_cast<uint8_t>(words.first & 7);
    immune->shape_antigen[j] = static_cast<uint8_t>((words.second % 31) * 8 + 4 + food_kind);
}

void immune_contact(immune_record *source, immune_record *destination, int32_t mode)
{
    immune_words words = immune_advance(source);
    if (words.first < IMMUNE_SPONTANEOUS_CHANCE) {
        const uint32_t j = words.second & 7;
        if (source->antigens[j] == 0) {
            words = immune_advance(source);
            source->antigens[j] = static_cast<uint8_t>(words.first & 7);
            source->shape_antigen[j] = static_cast<uint8_t>((words.second % 31) * 8 + mode);
        }
    }
    words = immune_advance(source);
    if (words.first >= IMMUNE_PASSING_CHANCE)
        return;
    words = immune_advance(source);
    const uint32_t k = words.first & 7;
    const uint8_t shape = source->shape_antigen[k];
    if (source->antigens[k] == 0 || (shape & 7) != mode)
        return;
    for (uint32_t j = 0; j < IMMUNE_ANTIGENS; j++) {
        if (destination->shape_antigen[j] == shape) {
            destination->antigens[j] = immune_add_one(destination->antigens[j]);
            return;
        }
    }
    const uint32_t j = words.second & 7;
    if (destination->antigens[j] <= 8)
        destination->shape_antigen[j] = shape;
}

void immune_pass_antibodies(const immune_record *mother, immune_record *child)
{
    child->antibodies = mother->antibodies;
    child->shape_antibody = mother->shape_antibody;
}

int32_t immune_response_strength(const being *local)
{
    const uint8_t honor = local->delta.honor;
    return honor >= 250 ? 2 : (honor >> 6) + 1;
}

void immune_pass(const population &, being *local, void *)
{
    const int32_t cost =
        immune_response(&local->immune_system, immune_response_strength(local), local->delta.stored_energy);
    if (cost > 0)
        being_energy_delta(local, -cost);
    brain_probe_cycle(local);
    if (local->delta.awake == 0) {
        being_set_state(local, BEING_STATE_ASLEEP);
        being_drive_clear(local, DRIVE_FATIGUE);
    }
}

namespace {

// The probes of local and what picks its braincode, for the fetch after.
void immune_probes_prefetch_record(const being *local)
{
    const auto &probes = local->braindata.brainprobe;
    __builtin_prefetch(&probes.front());
    __builtin_prefetch(&probes.back());
    __builtin_prefetch(&local->braindata.attention);
}

// What the probes of local will touch: the brain cells lie far apart in the
// large record and long out of the cache since the last brain cycle.
void immune_probes_prefetch(const being *local)
{
    const uint8_t *cells = being_brain(local);
    for (const brain_probe &probe : local->braindata.brainprobe)
        __builtin_prefetch(cells + static_cast<uint32_t>(probe.position) * 128, 1);
    const uint32_t actor = local->braindata.attention[ATTENTION_ACTOR];
    const auto *code = local->events.social[actor < SOCIAL_SIZE ? actor : 0].braincode.data();
    __builtin_prefetch(code, 1);
    __builtin_prefetch(code + 64, 1);
}

} // namespace

void immune_beings(std::span<being> living, uint32_t first, uint32_t end)
{
    // One being's work is too short to wait out the memory: the probes are
    // fetched four beings ahead, what they touch two ahead.
    constexpr uint32_t AHEAD = 2;
    for (uint32_t i = first; i < end && i < first + 2 * AHEAD; i++)
        immune_probes_prefetch_record(&living[i]);
    for (uint32_t i = first; i < end && i < first + AHEAD; i++)
        immune_probes_prefetch(&living[i]);
    for (uint32_t i = first; i < end; i++) {
        if (i + 2 * AHEAD < end)
            immune_probes_prefetch_record(&living[i + 2 * AHEAD]);
        if (i + AHEAD < end)
            immune_probes_prefetch(&living[i + AHEAD]);
        immune_pass(population{}, &living[i], nullptr);
    }
}
