// The sensors: SEN reads the body and the social entry of the run, SEN2
// moves the attention over actors and memories and reads the world, SEN3
// reads genes, the immune state, the mood of the memories and a heard shout.
#include <array>

#include "entity/being.h"
#include "entity/braincode_run.h"
#include "entity/social.h"
#include "land/time.h"
#include "land/weather.h"

namespace {

uint8_t sex_bits(const being *subject)
{
    return static_cast<uint8_t>(subject->constant.genetics[0] & 3);
}

// 16 for each of the eight body places carrying the mark.
uint8_t marked_places(const being *subject, uint16_t mark)
{
    // Eight marked places give 128, so the product fits the byte.
    int32_t count = 0;
    for (uint16_t slot : subject->changes.inventory) {
        if (slot & mark) {
            count++;
        }
    }
    return static_cast<uint8_t>(count * 16);
}

// The operands are unsigned, so the larger must come first; otherwise a small negative difference
// would wrap to a huge distance.
uint64_t absolute_difference(uint64_t x, uint64_t y)
{
    return x > y ? x - y : y - x;
}

// How far memory c lies from memory e by one of the five measures (k 4..8).
uint64_t episode_distance(const episodic_entry &e, const episodic_entry &c, int32_t k)
{
    // The measure numbers are the SEN2 case numbers, passed on unchanged, so both switches must be
    // renumbered together. Results are only compared within one measure, which is why the squared
    // distance needs no root.
    switch (k) {
    case 4: {
        const uint64_t dx = absolute_difference(e.space_time.location[0], c.space_time.location[0]);
        const uint64_t dy = absolute_difference(e.space_time.location[1], c.space_time.location[1]);
        return dx * dx + dy * dy;
    }
    case 5: return absolute_difference(e.space_time.time, c.space_time.time);
    case 6: return absolute_difference(e.space_time.date, c.space_time.date);
    case 7:
        // Counts differing parts, 0 to 3: the first name, and each of the two bytes of the family
        // name on its own, so sharing one half of it brings two memories closer.
        return static_cast<uint64_t>(e.first_name[1] != c.first_name[1]) +
               static_cast<uint64_t>((e.family_name[1] >> 8) != (c.family_name[1] >> 8)) +
               static_cast<uint64_t>((e.family_name[1] & 255) != (c.family_name[1] & 255));
    default: return absolute_difference(e.affect, c.affect);
    }
}

void choose_episode(being *local, int32_t chosen)
{
    const episodic_entry &entry = local->events.episodic[static_cast<size_t>(chosen)];
    // The territory attention follows the episode. Cells lie in rows of 16, each 2048 position
    // units wide: location 5000, 9000 gives column 2 and row 4, so cell 66.
    local->braindata.attention[ATTENTION_EPISODE] = static_cast<uint8_t>(chosen);
    local->braindata.attention[ATTENTION_TERRITORY] =
        static_cast<uint8_t>((entry.space_time.location[1] >> 11) * 16 + (entry.space_time.location[0] >> 11));
}

// The nearest memory to e (other than e, not empty) by measure k, first of equals.
void choose_nearest_episode(being *local, int32_t e, int32_t k)
{
    const auto &episodic = local->events.episodic;
    int32_t best = -1;
    uint64_t best_distance = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(EPISODIC_SIZE); i++) {
        // Event 0 marks an empty slot. The starting memory is left out because its distance of 0
        // would win each time.
        if (i == e || episodic[static_cast<size_t>(i)].event == 0) {
            continue;
        }
        const uint64_t distance =
            episode_distance(episodic[static_cast<size_t>(e)], episodic[static_cast<size_t>(i)], k);
        if (best < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    // With no other memory stored, both attentions stay where they were.
    if (best >= 0) {
        choose_episode(local, best);
    }
}

uint8_t territory_scaled(const being *subject, uint8_t cell)
{
    // Starting at 1 keeps the division valid for a being whose territory is all unfamiliar.
    uint32_t largest = 1;
    for (const territory_entry &entry : subject->events.territory) {
        if (entry.familiarity > largest) {
            largest = entry.familiarity;
        }
    }
    // The being's best-known cell reads 255 and the rest scale to it: familiarity 50 against a
    // largest of 200 gives 63.
    return static_cast<uint8_t>(subject->events.territory[cell].familiarity * 255u / largest);
}

// SEN2 indexes this table with its selector byte modulo 12, so the order is part of what stored
// programs mean; a reordering would change their behaviour.
constexpr std::array<uint16_t, 12> carried_objects = {
    INVENTORY_BRANCH, INVENTORY_TWIG, INVENTORY_ROCK,        INVENTORY_SHELL,
    INVENTORY_GRASS,  INVENTORY_NUT,  INVENTORY_NUT_CRACKED, INVENTORY_SCRAPER,
    INVENTORY_SPEAR,  INVENTORY_FISH, INVENTORY_BIRD_EGGS,   INVENTORY_LIZARD_EGGS,
};

// The row number is the SEN3 selector 0 to 6, so rows must keep their order as well.
constexpr std::array<gene_address, 7> sensed_genes = {{
    {3, 0, 3, 6, 2, 0, 2, 8},
    {3, 0, 2, 12, 2, 4, 2, 12},
    {2, 4, 2, 2, 1, 14, 3, 10},
    {2, 6, 2, 8, 2, 10, 2, 14},
    {3, 6, 2, 6, 3, 10, 2, 0},
    {3, 0, 3, 2, 2, 14, 2, 6},
    {3, 0, 2, 8, 2, 14, 3, 12},
}};

uint8_t sensed_gene(const being *subject, int32_t k)
{
    return genetics_gene_at(subject->constant.genetics, sensed_genes[static_cast<size_t>(k)]);
}

} // namespace

void braincode_sense(braincode_runner &run, const braincode_step &step)
{
    const being *own = run.local;
    const being *other = run.other;
    // The entry comes from the run's index and need not describe the other being of the run.
    const social_entry &entry = own->events.social[static_cast<size_t>(run.index)];
    uint32_t value = 0;
    // The low five bits select, so all 32 cases are reachable and no selector is out of range.
    switch (braincode_byte(run, step.address_a) & 31) {
    case 0: value = own->delta.honor; break;
    case 1: value = other->delta.honor; break;
    case 2: value = own->delta.parasites; break;
    case 3: value = other->delta.parasites; break;
    case 4: value = own->delta.crowding; break;
    case 5: value = own->constant.family_name[0]; break;
    case 6: value = own->constant.family_name[1]; break;
    case 7: value = other->constant.family_name[0]; break;
    case 8: value = other->constant.family_name[1]; break;
    case 9: value = own->delta.direction_facing; break;
    case 10: value = other->delta.direction_facing; break;
    case 11: value = own->delta.velocity[0]; break;
    case 12: value = entry.familiarity; break;
    case 13: value = entry.friend_foe; break;
    case 14: value = entry.attraction; break;
    case 15:
    case 16: value = other->delta.posture; break;
    case 17: value = own->delta.macro_state; break;
    case 18: value = own->delta.macro_state >> 8; break;
    case 19: value = own->changes.drives[0]; break;
    case 20: value = own->changes.drives[1]; break;
    case 21: value = own->changes.drives[2]; break;
    case 22: value = own->changes.drives[3]; break;
    case 23: value = sex_bits(own) != sex_bits(other) ? 255 : 0; break;
    case 24: value = sex_bits(other) == SEX_FEMALE ? 255 : 0; break;
    case 25: value = sex_bits(other) != SEX_FEMALE ? 255 : 0; break;
    case 26: value = marked_places(other, INVENTORY_GROOMED); break;
    case 27: value = marked_places(own, INVENTORY_GROOMED); break;
    case 28: value = marked_places(other, INVENTORY_WOUND); break;
    case 29: value = marked_places(own, INVENTORY_WOUND); break;
    case 30: value = own->delta.posture; break;
    default: value = other->delta.posture; break;
    }
    // Wider values keep only their low byte: a familiarity of 300 reads as 44. That is why the
    // macro state has a second sensor for its next eight bits.
    braincode_byte(run, step.address_b) = static_cast<uint8_t>(value);
}

void braincode_sense_memory(braincode_runner &run, const braincode_step &step)
{
    being *local = run.local;
    auto &attention = local->braindata.attention;
    uint8_t &byte_b = braincode_byte(run, step.address_b);
    const uint8_t byte_a = braincode_byte(run, step.address_a);
    const uint8_t x = step.value_q;
    // A loaded record may point anywhere; keep the episode inside the table.
    const int32_t e = attention[ATTENTION_EPISODE] % static_cast<int32_t>(EPISODIC_SIZE);
    const episodic_entry &episode = local->events.episodic[static_cast<size_t>(e)];
    const int32_t tile_x = local->delta.location[0] >> 6;
    const int32_t tile_y = local->delta.location[1] >> 6;
    const int32_t k = byte_a % 25;

    switch (k) {
    case 0: {
        int32_t named = 0;
        while (named < static_cast<int32_t>(SOCIAL_SIZE) &&
               social_names_being(&local->events.social[static_cast<size_t>(named)])) {
            named++;
        }
        attention[ATTENTION_ACTOR] = named == 0 ? 0 : static_cast<uint8_t>((x % 12) % named);
        break;
    }
    case 1: choose_episode(local, x % 12); break;
    case 2: attention[ATTENTION_TERRITORY] = x; break;
    case 3: attention[ATTENTION_BODY] = x & 7; break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: choose_nearest_episode(local, e, k); break;
    case 9: byte_b = episode.event; break;
    case 10: byte_b = episode.food; break;
    case 11: byte_b = static_cast<uint8_t>(episode.affect); break;
    case 12: byte_b = static_cast<uint8_t>(episode.arg); break;
    case 13: byte_b = static_cast<uint8_t>(episode.space_time.location[0] * 255 / 512); break;
    case 14: byte_b = static_cast<uint8_t>(episode.space_time.location[1] * 255 / 512); break;
    case 15: {
        int32_t pressure = weather_pressure(run.pop->land, tile_x, tile_y);
        pressure = pressure < 0 ? 0 : (pressure > 100000 ? 100000 : pressure);
        byte_b = static_cast<uint8_t>(pressure >> 9);
        break;
    }
    case 16: {
        const vector2 tile{tile_x, tile_y};
        vector2 gradient{0, 0};
        weather_gradient(run.pop->land, &tile, &gradient);
        const int64_t gx = gradient.x < 0 ? -static_cast<int64_t>(gradient.x) : gradient.x;
        const int64_t gy = gradient.y < 0 ? -static_cast<int64_t>(gradient.y) : gradient.y;
        byte_b = static_cast<uint8_t>((gx + gy) >> 7);
        break;
    }
    case 17: byte_b = static_cast<uint8_t>(land_time(run.pop->land) >> 3); break;
    case 18: byte_b = static_cast<uint8_t>(attention[ATTENTION_BODY] * 30); break;
    case 19: byte_b = local->events.territory[attention[ATTENTION_TERRITORY]].name; break;
    case 20: byte_b = territory_scaled(local, attention[ATTENTION_TERRITORY]); break;
    case 21: byte_b = territory_scaled(run.other, attention[ATTENTION_TERRITORY]); break;
    case 22: {
        uint16_t items = being_carried(local, BODY_RIGHT_HAND);
        if (items == 0) {
            items = being_carried(local, BODY_LEFT_HAND);
        }
        if (items != 0) {
            byte_b = (items & carried_objects[byte_a % 12]) ? 255 : 0;
        }
        break;
    }
    case 23: {
        const int32_t found = social_find_relationship(local, attention[ATTENTION_RELATIONSHIP]);
        if (found >= 0) {
            attention[ATTENTION_ACTOR] = static_cast<uint8_t>(found);
        }
        break;
    }
    default: attention[ATTENTION_RELATIONSHIP] = static_cast<uint8_t>((byte_b % 13) + 1); break;
    }
}

void braincode_sense_inner(braincode_runner &run, const braincode_step &step)
{
    const uint8_t s = braincode_byte(run, step.address_a);
    uint8_t &byte_b = braincode_byte(run, step.address_b);
    // Bit 0 picks whose body is read and the remaining bits pick the sensor: 14 reads the antigens
    // of the running being, 15 those of the other.
    const being *subject = (s & 1) ? run.other : run.local;
    const int32_t k = (s >> 1) % 10;

    if (k < 7) {
        // The product moves the gene's low four bits into the upper half of the byte.
        byte_b = static_cast<uint8_t>(16 * sensed_gene(subject, k));
    } else if (k == 7) {
        uint8_t largest = 0;
        for (uint8_t count : subject->immune_system.antigens) {
            largest = count > largest ? count : largest;
        }
        byte_b = largest;
    } else if (k == 8) {
        // The mood is always that of the running being, even when bit 0 names the other. Distances
        // from neutral are summed separately for each side, and neutral memories add to neither.
        uint32_t pleasant = 0;
        uint32_t unpleasant = 0;
        for (const episodic_entry &entry : run.local->events.episodic) {
            if (entry.affect > AFFECT_NEUTRAL) {
                pleasant += entry.affect - AFFECT_NEUTRAL;
            } else if (entry.affect < AFFECT_NEUTRAL) {
                unpleasant += AFFECT_NEUTRAL - entry.affect;
            }
        }
        // Selector 16 alone reads the pleasant side; the others that reach this sensor, such as 17
        // or 36, read the unpleasant one. The scales differ widely: one memory 16384 above neutral
        // gives 128, while one only 100 below gives 50.
        const uint32_t mood = (s == 16) ? (pleasant >> 7) : (unpleasant >> 1);
        byte_b = static_cast<uint8_t>(mood > 255 ? 255 : mood);
    } else {
        const being *local = run.local;
        const bool voiced = (local->delta.macro_state & (BEING_STATE_SHOUTING | BEING_STATE_SPEAKING)) != 0;
        // A shout is heard only in a run with itself and while the being is not voicing anything.
        // Otherwise, or with nothing heard, the byte at B keeps its old value.
        if (braincode_alone(run) && !voiced && local->changes.shout[SHOUT_HEARD] != 0) {
            byte_b = local->changes.shout[SHOUT_HEARD];
        }
    }
}
