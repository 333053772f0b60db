/*
 * Reads and changes single being records: movement, energy, state, names, genome, drives, memory
 * tables and carried objects. The functions keep no state of their own; every change lands in the
 * record passed in, and the pointers and references handed out point into that record. Range rules
 * sit here too: some values wrap, others stop at their limits. Name texts are built from the same
 * packed codes that name matching compares, and genes are read through genetics_base. Index
 * arguments are mostly checked by assert alone, so callers must keep them in range.
 */
#include "entity/being.h"

#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>

void being_location(const being *local, vector2 *out)
{
    out->x = local->delta.location[0];
    out->y = local->delta.location[1];
}

int32_t being_location_x(const being *local)
{
    return local->delta.location[0];
}

int32_t being_location_y(const being *local)
{
    return local->delta.location[1];
}

void being_location_eighths(const being *local, vector2 *out)
{
    out->x = local->delta.location[0] / 8;
    out->y = local->delta.location[1] / 8;
}

void being_location_delta(const being *a, const being *b, vector2 *out)
{
    // Signed arithmetic keeps the direction: x of 100 against 300 gives -200. The difference is a
    // plain one and takes no short way across the map edge, although being_set_location wraps
    // there.
    out->x = int32_t(a->delta.location[0]) - int32_t(b->delta.location[0]);
    out->y = int32_t(a->delta.location[1]) - int32_t(b->delta.location[1]);
}

uint32_t being_distance_squared(const being *a, const being *b)
{
    // With coordinates up to 32767 the largest sum is 2 * 32767 * 32767 = 2147352578, so the cast
    // to 32 bits loses nothing.
    const int64_t dx = static_cast<int64_t>(a->delta.location[0]) - b->delta.location[0];
    const int64_t dy = static_cast<int64_t>(a->delta.location[1]) - b->delta.location[1];
    return static_cast<uint32_t>(dx * dx + dy * dy);
}

void being_set_location(being *local, const location_pair *pair)
{
    // The mask wraps instead of clamping: 32768 becomes 0, and -1 stored as 65535 becomes 32767,
    // so a step over one edge comes in at the opposite one.
    local->delta.location[0] = (*pair)[0] & LOCATION_MASK;
    local->delta.location[1] = (*pair)[1] & LOCATION_MASK;
}

uint8_t being_facing(const being *local)
{
    return local->delta.direction_facing;
}

void being_turn(being *local, int32_t d)
{
    // The mask also handles negative turns: heading 10 with d = -20 gives -10, which becomes 246.
    local->delta.direction_facing = uint8_t((local->delta.direction_facing + d) & 255);
}

void being_face_vector(being *local, const vector2 *v)
{
    local->delta.direction_facing = uint8_t(vector_to_direction(v) & 255);
}

void being_facing_vector(const being *local, vector2 *out, int32_t n)
{
    assert(n > 0);
    vector_direction(out, local->delta.direction_facing, 32 * n);
}

uint8_t being_speed(const being *local)
{
    return local->delta.velocity[0];
}

void being_set_speed(being *local, uint8_t speed)
{
    // Only the current entry changes; the older ones move through being_shift_velocity.
    local->delta.velocity[0] = speed;
}

int32_t being_speed_total(const being *local)
{
    int32_t total = 0;
    for (uint8_t v : local->delta.velocity)
        total += v;
    return total;
}

void being_shift_velocity(being *local)
{
    // Runs from the oldest entry down, so each value is copied before it is overwritten; going
    // upward would spread entry 0 over the whole history. Entry 0 stays, so [0] and [1] are equal
    // until a new speed is set.
    for (uint32_t k = VELOCITY_HISTORY - 1; k > 0; k--)
        local->delta.velocity[k] = local->delta.velocity[k - 1];
}

uint16_t being_energy(const being *local)
{
    return local->delta.stored_energy;
}

uint16_t being_energy_delta(being *local, int32_t d)
{
    // The two ends differ: 100 with d = -150 stops at 0, but 65530 with d = 10 wraps to 4. A
    // caller adding energy must keep the sum within 65535.
    int32_t energy = int32_t(local->delta.stored_energy) + d;
    local->delta.stored_energy = energy < 0 ? 0 : uint16_t(energy & 0xFFFF);
    return local->delta.stored_energy;
}

int32_t being_energy_less(const being *local, int32_t v)
{
    return int32_t(local->delta.stored_energy) < v;
}

void being_kill(being *local)
{
    // Death is just zero energy; the record keeps its place and all its other fields.
    local->delta.stored_energy = 0;
}

uint16_t being_random(being *local)
{
    // The seeds are part of the record, so a being's sequence does not depend on how often other
    // beings draw.
    return random_next(local->delta.random_seed);
}

uint16_t being_state(const being *local)
{
    return local->delta.macro_state;
}

void being_set_state(being *local, uint16_t state)
{
    local->delta.macro_state = state;
}

void being_add_state(being *local, uint16_t bits)
{
    local->delta.macro_state |= bits;
}

int32_t being_speaking(const being *local)
{
    uint16_t state = local->delta.macro_state;
    return (state & BEING_STATE_AWAKE) && (state & BEING_STATE_SPEAKING);
}

uint8_t being_parasites(const being *local)
{
    return local->delta.parasites;
}

void being_set_parasites(being *local, uint8_t parasites)
{
    local->delta.parasites = parasites;
}

void being_remove_parasites(being *local, int32_t n)
{
    // Worked out in 32 bits so that going below 0 shows up before the value is narrowed. A
    // negative n adds parasites, up to 255.
    int32_t left = int32_t(local->delta.parasites) - n;
    local->delta.parasites = uint8_t(left < 0 ? 0 : left > 255 ? 255 : left);
}

uint8_t being_honor(const being *local)
{
    return local->delta.honor;
}

void being_honor_add(being *local, int32_t d)
{
    // The sum is clamped before narrowing: 250 + 10 gives 255, where a plain byte would wrap to 4.
    int32_t honor = int32_t(local->delta.honor) + d;
    local->delta.honor = uint8_t(honor < 0 ? 0 : honor > 255 ? 255 : honor);
}

uint8_t being_crowding(const being *local)
{
    return local->delta.crowding;
}

uint16_t being_height(const being *local)
{
    return local->delta.height;
}

void being_set_height(being *local, uint16_t height)
{
    local->delta.height = height;
}

uint8_t being_posture(const being *local)
{
    return local->delta.posture;
}

void being_set_posture(being *local, uint8_t posture)
{
    local->delta.posture = posture;
}

int32_t being_posture_under(const being *local, int32_t v)
{
    return int32_t(local->delta.posture) < v;
}

uint32_t being_dob(const being *local)
{
    return local->constant.date_of_birth;
}

int32_t being_female(const being *local)
{
    return (local->constant.genetics[0] & 3) == SEX_FEMALE;
}

genome &being_genetics(being *local)
{
    return local->constant.genetics;
}

const genome &being_genetics(const being *local)
{
    return local->constant.genetics;
}

int32_t being_genetic_match(const genome &g1, const genome &g2, int32_t want)
{
    uint32_t sex = g2[0] & 3;
    // Only the sex of g2 is tested. A want other than 0 or 1 rules out neither sex, and the 0
    // returned here looks the same as a genome with no equal bit.
    if ((sex == SEX_FEMALE && want == 0) || (sex == SEX_MALE && want == 1))
        return 0;
    int32_t equal = 0;
    // XOR leaves a 1 wherever the words differ, so 32 minus the count is the number of equal bits.
    // Identical genomes give 4 * 32 = 128. Bits are compared, not bases, so two bases that differ
    // in one bit still add 1.
    for (uint32_t k = 0; k < GENETICS_WORDS; k++)
        equal += 32 - std::popcount(g1[k] ^ g2[k]);
    return equal;
}

uint32_t being_conception(const being *local)
{
    return local->changes.date_of_conception;
}

genome &being_fetal_genetics(being *local)
{
    return local->changes.fetal_genetics;
}

const genome &being_fetal_genetics(const being *local)
{
    return local->changes.fetal_genetics;
}

uint16_t being_first_name_code(const being *local)
{
    // A female with first_name 5 has the code 3 * 256 + 5 = 773. The sex has to be in the code
    // because the two sexes use separate name tables.
    return uint16_t(((local->constant.genetics[0] & 3) << 8) | (local->constant.first_name & 255));
}

uint16_t being_family_name_code(const being *local)
{
    // Parts 2 and 3 give 2 + 3 * 256 = 770; name_text_from_codes takes them apart again in the
    // same order.
    return uint16_t(local->constant.family_name[0] | (local->constant.family_name[1] << 8));
}

uint8_t being_family_first(const being *local)
{
    return local ? local->constant.family_name[0] : 0;
}

uint8_t being_family_second(const being *local)
{
    return local ? local->constant.family_name[1] : 0;
}

void being_set_family_name(being *local, uint8_t first, uint8_t second)
{
    local->constant.family_name[0] = first;
    local->constant.family_name[1] = second;
}

int32_t being_name_matches(const being *local, uint16_t first_code, uint16_t family_code)
{
    // A null being matches only the codes 0 and 0. A being with its sex bits set never has a first
    // code of 0, so it can't be taken for nobody.
    uint16_t first = local ? being_first_name_code(local) : 0;
    uint16_t family = local ? being_family_name_code(local) : 0;
    return first == first_code && family == family_code;
}

void name_text_from_codes(uint16_t first_code, uint16_t family_code, char *text, size_t size)
{
    if (size == 0)
        return;
    // Any high byte other than 3 reads the male table, including the 0 of an empty code.
    const char *first =
        (first_code >> 8) == SEX_FEMALE ? name_first_female(first_code & 255) : name_first_male(first_code & 255);
    std::snprintf(text, size, "%s %s-%s", first, name_family(family_code & 255), name_family(family_code >> 8));
}

void being_name_text(const being *local, char *text, size_t size)
{
    if (size == 0)
        return;
    if (!local) {
        std::snprintf(text, size, "Unknown");
        return;
    }
    name_text_from_codes(being_first_name_code(local), being_family_name_code(local), text, size);
}

namespace {

// Bit 2 upward; bit 1 ("Awake") is never written.
constexpr const char *state_names[] = {"Hungry",   "Swimming", "Eating",        "Moving",    "Speaking", "Shouting",
                                       "Grooming", "Suckling", "Showing Force", "Attacking", "No Food"};

} // namespace

void being_state_text(uint16_t state, char *text, size_t size)
{
    if (size == 0)
        return;
    text[0] = 0;
    // Only the exact value 0 is sleep. A state with just the Awake bit goes through the loop
    // without a match and gives an empty text.
    if (state == BEING_STATE_ASLEEP) {
        std::snprintf(text, size, "Sleeping");
        return;
    }
    size_t used = 0;
    for (uint32_t k = 0; k < std::size(state_names); k++) {
        // Name k belongs to the bit 2 << k, from Hungry at 2 to No Food at 2048, so the order of
        // the table must follow the state bits. State 17 (Awake and Moving) gives "Moving".
        if (!(state & (2u << k)))
            continue;
        // used is still 0 before the first name, which therefore gets no comma.
        int written = std::snprintf(text + used, size - used, "%s%s", used ? ", " : "", state_names[k]);
        // snprintf returns the length it wanted, not what it wrote; adding that after a cut would
        // push used past the end and make size - used wrap.
        if (written < 0 || size_t(written) >= size - used)
            return; // truncated, still terminated
        used += size_t(written);
    }
}

uint8_t genetics_base(const genome &genetics, int32_t n)
{
    assert(n >= 0 && n <= 16);
    // Base 9 is in word 1 at shift 2. The shift never exceeds 14, so only the low half of a word,
    // strand 0, is read.
    return uint8_t((genetics[uint32_t(n) / 8] >> ((n % 8) * 2)) & 3);
}

uint8_t genetics_gene(const genome &genetics, int32_t a, int32_t b)
{
    // Masking and then adding 1 turns any address into a base number from 1 to 16, within the
    // range genetics_base asserts. The first base gives the high two bits of a result from 0 to
    // 15.
    return uint8_t(genetics_base(genetics, (a & 15) + 1) * 4 + genetics_base(genetics, (b & 15) + 1));
}

uint8_t genetics_gene_at(const genome &genetics, const gene_address &at)
{
    // Each read yields 0 to 3, so a pair makes an address from 0 to 15. Reads of 2 and 1 make
    // address 9, which is base 10: word 1, shift 4. The genome thus chooses which of its own bases
    // form the gene.
    const auto f = [&genetics](uint8_t word, uint8_t shift) {
        return static_cast<int32_t>((genetics[word] >> shift) & 3);
    };
    return genetics_gene(genetics, f(at.w1, at.s1) * 4 + f(at.w2, at.s2), f(at.w3, at.s3) * 4 + f(at.w4, at.s4));
}

void genetics_text(const genome &genetics, int32_t strand, char *text, size_t size)
{
    constexpr char letters[] = "ATCG";
    if (size == 0)
        return;
    size_t at = 0;
    for (uint32_t word = 0; word < GENETICS_WORDS; word++) {
        for (int32_t base = 0; base < 8; base++) {
            // Keeps the last byte for the NUL. The break leaves only the inner loop, but the later
            // words stop at this same test.
            if (at + 1 >= size)
                break;
            text[at++] = letters[(genetics[word] >> ((strand & 1) * 16 + base * 2)) & 3];
        }
    }
    text[at] = 0;
}

social_entry *being_social(being *local)
{
    return local->events.social.data();
}

const social_entry *being_social(const being *local)
{
    return local->events.social.data();
}

episodic_entry *being_episodic(being *local)
{
    return local->events.episodic.data();
}

const episodic_entry *being_episodic(const being *local)
{
    return local->events.episodic.data();
}

uint8_t *being_brain(being *local)
{
    return local->braindata.brain.data();
}

const uint8_t *being_brain(const being *local)
{
    return local->braindata.brain.data();
}

uint8_t *being_braincode(being *local)
{
    return local->events.social[0].braincode.data();
}

// The result is a writable pointer into the being's own social table, not into the record of the
// being attended to.
uint8_t *being_attended_braincode(being *local)
{
    // A loaded file can hold any actor index; stay inside the table.
    uint32_t actor = local->braindata.attention[ATTENTION_ACTOR];
    if (actor >= SOCIAL_SIZE)
        actor = 0;
    return local->events.social[actor].braincode.data();
}

int32_t being_brain_state(const being *local, int32_t asleep, uint16_t out[3])
{
    // The asleep triple is stored first and the awake triple right after it, hence the start at 0
    // or 3.
    uint32_t from = asleep ? 0 : 3;
    for (uint32_t k = 0; k < 3; k++)
        out[k] = local->braindata.brain_state[from + k];
    return !(out[0] == 0 && out[1] == 1024 && out[2] == 0);
}

uint8_t being_attention(const being *local, int32_t index)
{
    assert(index >= 0 && uint32_t(index) < ATTENTION_SIZE);
    return local->braindata.attention[uint32_t(index)];
}

void being_set_attention(being *local, int32_t index, uint8_t value)
{
    assert(index >= 0 && uint32_t(index) < ATTENTION_SIZE);
    local->braindata.attention[uint32_t(index)] = value;
}

uint8_t being_drive(const being *local, int32_t drive)
{
    assert(drive >= 0 && uint32_t(drive) < DRIVES);
    return local->changes.drives[uint32_t(drive)];
}

void being_drive_up(being *local, int32_t drive)
{
    assert(drive >= 0 && uint32_t(drive) < DRIVES);
    uint8_t &value = local->changes.drives[uint32_t(drive)];
    // Without the test a byte at 255 would wrap to 0, and the strongest drive would read as none.
    if (value < 255)
        value++;
}

void being_drive_down(being *local, int32_t drive)
{
    assert(drive >= 0 && uint32_t(drive) < DRIVES);
    uint8_t &value = local->changes.drives[uint32_t(drive)];
    if (value > 0)
        value--;
}

void being_drive_clear(being *local, int32_t drive)
{
    assert(drive >= 0 && uint32_t(drive) < DRIVES);
    local->changes.drives[uint32_t(drive)] = 0;
}

uint16_t being_carried(const being *local, int32_t slot)
{
    assert(slot >= 0 && uint32_t(slot) < INVENTORY_SIZE);
    // A slot holding 18, a rock (16) with a wound mark (2), reads as 16.
    return local->changes.inventory[uint32_t(slot)] & uint16_t(~INVENTORY_MARKS);
}

void being_drop(being *local, int32_t slot)
{
    assert(slot >= 0 && uint32_t(slot) < INVENTORY_SIZE);
    // The marks describe the body place, not the object, so a wound or a carried child stays when
    // the object goes.
    local->changes.inventory[uint32_t(slot)] &= INVENTORY_MARKS;
    local->braindata.attention[ATTENTION_BODY] = uint8_t(slot);
}

void being_take(being *local, int32_t slot, uint16_t object)
{
    assert(slot >= 0 && uint32_t(slot) < INVENTORY_SIZE);
    // OR does not replace what is there: taking a rock (16) into a slot with a branch (8) leaves
    // 24, both at once. To swap objects, call being_drop on the slot first.
    local->changes.inventory[uint32_t(slot)] |= object;
    local->braindata.attention[ATTENTION_BODY] = uint8_t(slot);
}
