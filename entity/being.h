// The being record: one ape, a fixed record without pointers, copied whole
// when the dead are squeezed out and named field by field by the file formats.
// Every field has its natural alignment and the gaps are spelt out as
// `unused_*` bytes, so the record has no hidden padding: two records with the
// same values are the same bytes, which is what save, load and the
// determinism checks compare.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "toolkit/math.h"

constexpr uint32_t BEING_MAX = 256;
constexpr uint32_t SOCIAL_SIZE = 12;
constexpr uint32_t EPISODIC_SIZE = 12;
constexpr uint32_t BRAINCODE_SIZE = 128;
constexpr uint32_t BRAINCODE_PROBES = 16;
constexpr uint32_t BRAINCODE_REGISTERS = 3;
constexpr uint32_t TERRITORY_CELLS = 256; // 16 x 16 cells of 2048 location units
constexpr uint32_t BRAIN_LAYER = 32 * 32 * 32; // cell (x, y, z) is x + 32 y + 1024 z
constexpr uint32_t BRAIN_SIZE = 2 * BRAIN_LAYER; // current layer, then the previous one
constexpr uint32_t CLASSIFICATION_FEATURES = 16;
constexpr uint32_t IMMUNE_ANTIGENS = 8;
constexpr uint32_t IMMUNE_ANTIBODIES = 16;
constexpr uint32_t GENETICS_WORDS = 4;
constexpr uint32_t DRIVES = 4;
constexpr uint32_t INVENTORY_SIZE = 8;
constexpr uint32_t PREFERENCES = 14;
constexpr uint32_t ATTENTION_SIZE = 6;
constexpr uint32_t SHOUT_SIZE = 6;
constexpr uint32_t VELOCITY_HISTORY = 10;

constexpr uint16_t BEING_START_ENERGY = 3840;
// The fastest a being goes: the universal cycle aims no higher and a script
// is held to it, so no being the simulation made is ever faster.
constexpr uint8_t BEING_SPEED_MAX = 39;
constexpr uint8_t PREFERENCE_NEUTRAL = 127;
constexpr uint8_t FRIEND_FOE_NEUTRAL = 127;
constexpr uint16_t AFFECT_NEUTRAL = 16384;
constexpr uint16_t LOCATION_MASK = 0x7FFF;

// Activity bits of delta.macro_state; 0 is asleep.
constexpr uint16_t BEING_STATE_ASLEEP = 0;
constexpr uint16_t BEING_STATE_AWAKE = 1;
constexpr uint16_t BEING_STATE_HUNGRY = 2;
constexpr uint16_t BEING_STATE_SWIMMING = 4;
constexpr uint16_t BEING_STATE_EATING = 8;
constexpr uint16_t BEING_STATE_MOVING = 16;
constexpr uint16_t BEING_STATE_SPEAKING = 32;
constexpr uint16_t BEING_STATE_SHOUTING = 64;
constexpr uint16_t BEING_STATE_GROOMING = 128;
constexpr uint16_t BEING_STATE_SUCKLING = 256;
constexpr uint16_t BEING_STATE_SHOWFORCE = 512;
constexpr uint16_t BEING_STATE_ATTACK = 1024;
constexpr uint16_t BEING_STATE_NO_FOOD = 2048;

// changes.drives
constexpr int32_t DRIVE_HUNGER = 0;
constexpr int32_t DRIVE_SOCIAL = 1;
constexpr int32_t DRIVE_FATIGUE = 2;
constexpr int32_t DRIVE_SEX = 3;

// delta.goal [0]
constexpr uint16_t GOAL_NONE = 0;
constexpr uint16_t GOAL_LOCATION = 1;
constexpr uint16_t GOAL_MATE = 2;

// braindata.attention
constexpr int32_t ATTENTION_ACTOR = 1;
constexpr int32_t ATTENTION_EPISODE = 2;
constexpr int32_t ATTENTION_BODY = 3;
constexpr int32_t ATTENTION_RELATIONSHIP = 4;
constexpr int32_t ATTENTION_TERRITORY = 5;

// changes.shout
constexpr int32_t SHOUT_CONTENT = 0;
constexpr int32_t SHOUT_HEARD = 1;
constexpr int32_t SHOUT_COUNTER = 2;
constexpr int32_t SHOUT_VOLUME = 3;
constexpr int32_t SHOUT_FAMILY_FIRST = 4;
constexpr int32_t SHOUT_FAMILY_LAST = 5;

// changes.learned_preference (13 has no name)
constexpr int32_t PREFERENCE_MATE_HEIGHT_MALE = 0;
constexpr int32_t PREFERENCE_MATE_HEIGHT_FEMALE = 1;
constexpr int32_t PREFERENCE_MATE_PIGMENT_MALE = 2;
constexpr int32_t PREFERENCE_MATE_PIGMENT_FEMALE = 3;
constexpr int32_t PREFERENCE_MATE_HAIR_MALE = 4;
constexpr int32_t PREFERENCE_MATE_HAIR_FEMALE = 5;
constexpr int32_t PREFERENCE_MATE_FRAME_MALE = 6;
constexpr int32_t PREFERENCE_MATE_FRAME_FEMALE = 7;
constexpr int32_t PREFERENCE_GROOM_MALE = 8;
constexpr int32_t PREFERENCE_GROOM_FEMALE = 9;
constexpr int32_t PREFERENCE_ANECDOTE_EVENT = 10;
constexpr int32_t PREFERENCE_ANECDOTE_AFFECT = 11;
constexpr int32_t PREFERENCE_CHAT = 12;

// changes.inventory slots (body places)
constexpr int32_t BODY_HEAD = 0;
constexpr int32_t BODY_TEETH = 1;
constexpr int32_t BODY_BACK = 2;
constexpr int32_t BODY_FRONT = 3;
constexpr int32_t BODY_LEFT_HAND = 4;
constexpr int32_t BODY_RIGHT_HAND = 5;
constexpr int32_t BODY_LEFT_FOOT = 6;
constexpr int32_t BODY_RIGHT_FOOT = 7;

// Low three bits of a slot are body marks, the bits above the object carried.
constexpr uint16_t INVENTORY_MARKS = 7;
constexpr uint16_t INVENTORY_CHILD = 1; // a young one is carried here
constexpr uint16_t INVENTORY_WOUND = 2; // an attack struck here
constexpr uint16_t INVENTORY_GROOMED = 4;
constexpr uint16_t INVENTORY_BRANCH = 8;
constexpr uint16_t INVENTORY_ROCK = 16;
constexpr uint16_t INVENTORY_SHELL = 32;
constexpr uint16_t INVENTORY_TWIG = 64;
constexpr uint16_t INVENTORY_NUT = 128; // uncracked; cracking makes INVENTORY_NUT_CRACKED
constexpr uint16_t INVENTORY_NUT_CRACKED = 256;
constexpr uint16_t INVENTORY_GRASS = 512;
constexpr uint16_t INVENTORY_SCRAPER = 1024;
constexpr uint16_t INVENTORY_SPEAR = 2048;
constexpr uint16_t INVENTORY_FISH = 4096;
constexpr uint16_t INVENTORY_BIRD_EGGS = 8192;
constexpr uint16_t INVENTORY_LIZARD_EGGS = 16384;

// Four 32-bit words of 2-bit bases; low 16 bits strand 0, high 16 strand 1.
// The two lowest bits of word 0 are the sex: 3 female, 2 male.
using genome = std::array<uint32_t, GENETICS_WORDS>;
constexpr uint32_t SEX_FEMALE = 3;
constexpr uint32_t SEX_MALE = 2;

// When and where: shared head of social and episodic entries.
struct space_time_stamp {
    uint32_t date;
    location_pair location;
    uint32_t time;
};

struct social_feature {
    uint16_t value;
    uint16_t frequency;
    uint16_t type;
};

struct social_classification {
    uint16_t feature_count;
    std::array<social_feature, CLASSIFICATION_FEATURES> features;
    uint16_t observations;
};

// Index 0 of the name pairs is the owner, index 1 the other being.
struct social_entry {
    space_time_stamp space_time;
    std::array<uint16_t, 2> first_name;
    std::array<uint16_t, 2> family_name;
    uint8_t attraction;
    uint8_t friend_foe; // 127 neutral, above friend, below foe
    uint16_t belief; // the other's macro_state as last seen
    uint16_t familiarity; // meetings, saturating
    uint8_t relationship; // 1 is "Self"
    uint8_t entity_type; // 0 being
    social_classification classification;
    std::array<uint8_t, BRAINCODE_SIZE> braincode;
};

struct episodic_entry {
    space_time_stamp space_time;
    std::array<uint16_t, 2> first_name;
    std::array<uint16_t, 2> family_name;
    uint8_t event; // 0 empty; 128 + kind an intention
    uint8_t food;
    uint16_t affect; // 16384 neutral
    uint16_t arg;
    uint16_t unused;
};

struct territory_entry {
    uint8_t name;
    uint8_t unused;
    uint16_t familiarity;
};

// Links a brain cell and a braincode byte.
struct brain_probe {
    uint8_t type; // 0 input (brain to braincode), 1 output
    uint8_t position; // cell position * 128 of the current layer
    uint8_t address; // braincode byte, low 7 bits used
    uint8_t frequency; // fires once every frequency cycles
    uint8_t offset; // added to the byte copied
    uint8_t state; // cycle counter
};

struct immune_record {
    std::array<uint8_t, IMMUNE_ANTIGENS> antigens; // 0 is a free slot
    std::array<uint8_t, IMMUNE_ANTIGENS> shape_antigen; // low three bits the route
    std::array<uint8_t, IMMUNE_ANTIBODIES> antibodies;
    std::array<uint8_t, IMMUNE_ANTIBODIES> shape_antibody;
    std::array<uint16_t, 2> random_seed; // a random_seed pair
};

struct being_delta {
    location_pair location; // 0 ... 32767 each
    uint8_t direction_facing; // 0 along +x, 64 along +y
    std::array<uint8_t, VELOCITY_HISTORY> velocity; // [0] now, [1..9] before
    uint8_t unused_0;
    uint16_t stored_energy; // 0 is dead
    std::array<uint16_t, 2> random_seed; // a random_seed pair
    uint16_t macro_state;
    uint8_t parasites;
    uint8_t honor;
    uint8_t crowding;
    uint8_t unused_1;
    uint16_t height;
    uint16_t mass;
    uint8_t posture;
    uint8_t unused_2;
    std::array<uint16_t, 4> goal; // type, x / first, y / family, minutes
    uint16_t social_coord_x;
    uint16_t social_coord_y;
    uint16_t social_coord_nx;
    uint16_t social_coord_ny;
    uint8_t awake; // 0 asleep, 1 night, 2 awake
    uint8_t unused_3;
};

struct being_constant {
    uint32_t date_of_birth;
    uint16_t generation_min;
    uint16_t generation_max;
    uint16_t first_name; // index into the table of the sex
    std::array<uint8_t, 2> family_name; // [0] first part, [1] second
    genome genetics;
};

struct being_events {
    std::array<social_entry, SOCIAL_SIZE> social; // [0] is the being itself
    std::array<episodic_entry, EPISODIC_SIZE> episodic;
    std::array<territory_entry, TERRITORY_CELLS> territory;
};

struct being_braindata {
    std::array<uint8_t, BRAINCODE_REGISTERS> braincode_register;
    std::array<brain_probe, BRAINCODE_PROBES> brainprobe;
    std::array<uint8_t, BRAIN_SIZE> brain;
    uint8_t unused;
    std::array<uint16_t, 6> brain_state; // asleep a, b, c; awake a, b, c
    uint16_t script_overrides;
    std::array<uint8_t, ATTENTION_SIZE> attention;
};

struct being_changes {
    std::array<uint8_t, DRIVES> drives;
    std::array<uint8_t, SHOUT_SIZE> shout;
    std::array<uint16_t, INVENTORY_SIZE> inventory;
    std::array<uint8_t, PREFERENCES> learned_preference;
    uint32_t date_of_conception; // 0 when not pregnant
    genome fetal_genetics;
    std::array<uint16_t, 4> father_name; // first code, family code, 0, 0
    uint16_t child_generation_min;
    uint16_t child_generation_max;
};

struct being {
    being_delta delta;
    being_constant constant;
    being_events events;
    being_braindata braindata;
    being_changes changes;
    immune_record immune_system;
};

static_assert(std::is_trivially_copyable_v<being>);
static_assert(std::is_standard_layout_v<being>);
static_assert(std::has_unique_object_representations_v<being>, "the record must have no padding");
static_assert(sizeof(space_time_stamp) == 12);
static_assert(sizeof(social_classification) == 100);
static_assert(sizeof(social_entry) == 256);
static_assert(sizeof(episodic_entry) == 28);
static_assert(sizeof(territory_entry) == 4); // the file gives 512 16-bit values
static_assert(sizeof(brain_probe) == 6);
static_assert(sizeof(immune_record) == 52);
static_assert(sizeof(being_braindata::brainprobe) == 96);
static_assert(sizeof(being_events::territory) == 1024);

// ---- location and movement ----
// x and y as 32-bit values.
void being_location(const being *local, vector2 *out);
int32_t being_location_x(const being *local);
int32_t being_location_y(const being *local);
// x / 8 and y / 8: eighth-tile units.
void being_location_eighths(const being *local, vector2 *out);
// a's location minus b's, per coordinate.
void being_location_delta(const being *a, const being *b, vector2 *out);
// The square of the straight distance from a to b, not wrapped: below 2^31.
uint32_t being_distance_squared(const being *a, const being *b);
// Sets both coordinates, masked into 0 ... 32767.
void being_set_location(being *local, const location_pair *pair);
uint8_t being_facing(const being *local);
// Adds d to the heading, modulo 256.
void being_turn(being *local, int32_t d);
// Heads along v.
void being_face_vector(being *local, const vector2 *v);
// out = the heading's direction vector divided by 32 * n (n > 0).
void being_facing_vector(const being *local, vector2 *out, int32_t n);
uint8_t being_speed(const being *local);
void being_set_speed(being *local, uint8_t speed);
// Sum of the ten velocity entries, 0 ... 2550.
int32_t being_speed_total(const being *local);
// velocity [k] = velocity [k - 1] for k = 9 ... 1.
void being_shift_velocity(being *local);

// ---- energy, state and body ----
uint16_t being_energy(const being *local);
// Adds d; a negative result is 0, otherwise the low 16 bits are kept. Returns the new energy.
uint16_t being_energy_delta(being *local, int32_t d);
// 1 when the energy is below v.
int32_t being_energy_less(const being *local, int32_t v);
void being_kill(being *local);
// Next number of the being's own generator.
uint16_t being_random(being *local);
uint16_t being_state(const being *local);
void being_set_state(being *local, uint16_t state);
void being_add_state(being *local, uint16_t bits);
// 1 when the Awake and Speaking bits are both set.
int32_t being_speaking(const being *local);
uint8_t being_parasites(const being *local);
void being_set_parasites(being *local, uint8_t parasites);
// Takes n away, stopping at 0.
void being_remove_parasites(being *local, int32_t n);
uint8_t being_honor(const being *local);
// Adds d, kept within 0 ... 255.
void being_honor_add(being *local, int32_t d);
uint8_t being_crowding(const being *local);
uint16_t being_height(const being *local);
void being_set_height(being *local, uint16_t height);
uint8_t being_posture(const being *local);
void being_set_posture(being *local, uint8_t posture);
// 1 when the posture is below v.
int32_t being_posture_under(const being *local, int32_t v);
uint32_t being_dob(const being *local);
// 1 when the sex bits are 3.
int32_t being_female(const being *local);
genome &being_genetics(being *local);
const genome &being_genetics(const being *local);
// 0 when g2 is female and want is 0, or male and want is 1; else the equal bits (0 ... 128).
int32_t being_genetic_match(const genome &g1, const genome &g2, int32_t want);
uint32_t being_conception(const being *local);
genome &being_fetal_genetics(being *local);
const genome &being_fetal_genetics(const being *local);

// ---- names ----
// (sex bits << 8) + first_name.
uint16_t being_first_name_code(const being *local);
// family_name [0] + 256 * family_name [1].
uint16_t being_family_name_code(const being *local);
// family_name [0] and [1]; 0 for no being (null).
uint8_t being_family_first(const being *local);
uint8_t being_family_second(const being *local);
void being_set_family_name(being *local, uint8_t first, uint8_t second);
// 1 when both codes are the being's; a null being has the codes 0 and 0.
int32_t being_name_matches(const being *local, uint16_t first_code, uint16_t family_code);
// Room for any being's name text, NUL included (the longest is 22 letters).
constexpr size_t BEING_NAME_SIZE = 64;
// "First Family-Second" into text (size bytes, NUL included); "Unknown" for a null being.
void being_name_text(const being *local, char *text, size_t size);
// The same from codes: female first names when the first code's high byte is 3.
void name_text_from_codes(uint16_t first_code, uint16_t family_code, char *text, size_t size);
// Entries 0 ... 255 of the three name tables; the index wraps at 256.
const char *name_family(uint32_t index);
const char *name_first_female(uint32_t index);
const char *name_first_male(uint32_t index);

// "Sleeping" for 0, else the names of the set bits from 2 up, joined by ", ".
void being_state_text(uint16_t state, char *text, size_t size);

// ---- genome read-out ----
// Base n (1 ... 16): (word [n / 8] >> ((n % 8) * 2)) & 3; strand 0 of words 0 ... 2.
uint8_t genetics_base(const genome &genetics, int32_t n);
// A 4-bit gene: base (a + 1) * 4 + base (b + 1), addresses a and b in 0 ... 15.
uint8_t genetics_gene(const genome &genetics, int32_t a, int32_t b);
// Where a gene's two addresses lie in the genome: a = f(w1, s1) * 4 + f(w2, s2)
// and b = f(w3, s3) * 4 + f(w4, s4), f(w, s) being the two bits at s of word w.
struct gene_address {
    uint8_t w1, s1, w2, s2, w3, s3, w4, s4;
};
// genetics_gene at the two addresses that at reads.
uint8_t genetics_gene_at(const genome &genetics, const gene_address &at);
// 32 letters of "ATCG": bases 0 ... 7 of strand s (0 or 1) of each word in order.
void genetics_text(const genome &genetics, int32_t strand, char *text, size_t size);

// ---- tables and attention ----
social_entry *being_social(being *local);
const social_entry *being_social(const being *local);
episodic_entry *being_episodic(being *local);
const episodic_entry *being_episodic(const being *local);
// The two brain layers, BRAIN_SIZE bytes.
uint8_t *being_brain(being *local);
const uint8_t *being_brain(const being *local);
// The own braincode: social [0].braincode.
uint8_t *being_braincode(being *local);
// social [attention [1]].braincode; the own braincode when the actor index is out of range.
uint8_t *being_attended_braincode(being *local);
// Copies brain_state [0..2] when asleep, else [3..5]; 0 when they are 0, 1024, 0, else 1.
int32_t being_brain_state(const being *local, int32_t asleep, uint16_t out[3]);
uint8_t being_attention(const being *local, int32_t index);
void being_set_attention(being *local, int32_t index, uint8_t value);
uint8_t being_drive(const being *local, int32_t drive);
// Up stops at 255, down at 0.
void being_drive_up(being *local, int32_t drive);
void being_drive_down(being *local, int32_t drive);
void being_drive_clear(being *local, int32_t drive);
// inventory [slot] without its marks.
uint16_t being_carried(const being *local, int32_t slot);
// Keeps only the marks of the slot; attention [3] = slot.
void being_drop(being *local, int32_t slot);
// ORs object into the slot; attention [3] = slot.
void being_take(being *local, int32_t slot, uint16_t object);
