#include "support/land.h"
#include "toolkit/error.h"
#include "entity/braincode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/food.h"
#include "entity/population.h"
#include "entity/social.h"
#include "land/land.h"
#include "land/time.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace braincode_test {

namespace {

using program_bytes = std::array<uint8_t, BRAINCODE_SIZE>;

constexpr uint8_t I = BRAINCODE_FLAG_I;
constexpr uint8_t J = BRAINCODE_FLAG_J;

// Two awake beings at a fixed place. A run of two different beings with a
// chat preference of 0 executes exactly 8 instructions (bytes 0 .. 21 when
// nothing jumps), so one instruction at byte 0 followed by zeros is tested
// on its own; a run of one being executes 85.
struct braincode_fixture : ::testing::Test {
    land_record *land = support::new_land();
    error_log log{};
    population pop{{}, nullptr, land, nullptr, &log};
    std::unique_ptr<being> local = std::make_unique<being>();
    std::unique_ptr<being> other = std::make_unique<being>();
    program_bytes program{};
    program_bytes second{};

    void SetUp() override
    {
        for (being *b : {local.get(), other.get()}) {
            b->delta.awake = 2;
            b->delta.stored_energy = BEING_START_ENERGY;
            b->delta.location = {5000, 7000};
            b->delta.random_seed = {0x1234, 0x5678};
            b->changes.learned_preference.fill(PREFERENCE_NEUTRAL);
            b->changes.learned_preference[PREFERENCE_CHAT] = 0;
            for (social_entry &entry : b->events.social) {
                entry.friend_foe = FRIEND_FOE_NEUTRAL;
            }
            b->events.social[0].relationship = 1;
            for (episodic_entry &entry : b->events.episodic) {
                entry.affect = AFFECT_NEUTRAL;
            }
        }
        local->constant.genetics = {0x0000A5C3u, 0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu};
        other->constant.genetics = {0x00005A52u, 0x87654321u, 0x0FEDCBA9u, 0xC3D2E1F0u};
        local->constant.family_name = {11, 12};
        other->constant.family_name = {21, 22};
        local->constant.first_name = 5;
        other->constant.first_name = 6;
        land_set_date(land, 40);
        land_set_time(land, 600);
    }

    // Maps an address of the 256-byte space to its array: 130 is second[2], 127 is program[127].
    // The address is not wrapped here, so callers must keep it within 0 to 255.
    uint8_t &cell(int32_t address) { return address < 128 ? program[address] : second[address - 128]; }

    // Writes the three bytes of an instruction, wrapping inside the program as the run itself
    // does: at ip 126 the operands land in bytes 127 and 0. The operands are raw bytes relative to
    // ip, so the same cell needs a different operand at each place.
    void place(int32_t ip, uint8_t code, uint8_t a, uint8_t b)
    {
        program[ip & 127] = code;
        program[(ip + 1) & 127] = a;
        program[(ip + 2) & 127] = b;
    }

    // MOV of the value a into second[slot], as seen from an instruction at ip.
    void marker(int32_t ip, int32_t slot, uint8_t value)
    {
        // An operand is added to ip modulo 256, so ip is subtracted here to reach a fixed cell.
        // For ip 30 and slot 11 the operand is 128 + 11 - 30 = 109, and 30 + 109 = 139 is
        // second[11].
        place(ip, BRAINCODE_MOV | I, value, static_cast<uint8_t>((128 + slot - ip) & 255));
    }

    void run_pair() { braincode_run(pop, 1, local.get(), other.get(), program.data(), second.data(), 1); }
    void run_alone(uint8_t awake = 1)
    {
        braincode_run(pop, awake, local.get(), local.get(), program.data(), second.data(), 0);
    }
};

// ---- instruction effects ----

struct opcode_case {
    const char *name;
    std::array<uint8_t, 3> instruction; // placed at byte 0
    // These bytes are written after the instruction, over arrays of zeros. An address that is not
    // listed therefore starts at 0, which decodes as DAT0 and does nothing when the run reaches
    // it.
    std::vector<std::pair<int32_t, uint8_t>> before; // address, value
    std::array<uint8_t, 3> registers;
    // Only the bytes worth stating are listed. All others must keep the value they had before the
    // run, so each case also proves that the instruction wrote nowhere else.
    std::vector<std::pair<int32_t, uint8_t>> after; // address, value
    // Compared in every case, so an instruction that is not meant to touch the registers has to
    // repeat the starting values here.
    std::array<uint8_t, 3> registers_after;
};

// Operand A is address a, B is address b (ip 0); 128 and up is the second program.
const std::vector<opcode_case> opcode_cases = {
    {"DAT0 does nothing", {BRAINCODE_DAT0, 130, 131}, {{130, 7}, {131, 9}}, {1, 2, 3}, {{130, 7}, {131, 9}}, {1, 2, 3}},
    {"DAT1 does nothing",
     {BRAINCODE_DAT1 | I | J, 130, 131},
     {{130, 7}, {131, 9}},
     {1, 2, 3},
     {{130, 7}, {131, 9}},
     {1, 2, 3}},
    {"ADD adds [A] to [B], wrapping",
     {BRAINCODE_ADD, 130, 131},
     {{130, 200}, {131, 100}},
     {},
     {{130, 200}, {131, 44}},
     {}},
    {"ADD with flag J adds a itself", {BRAINCODE_ADD | J, 5, 131}, {{131, 100}}, {}, {{131, 105}}, {}},
    {"SUB subtracts, wrapping", {BRAINCODE_SUB, 130, 131}, {{130, 3}, {131, 1}}, {}, {{131, 254}}, {}},
    {"SUB with flag I subtracts a", {BRAINCODE_SUB | I, 10, 131}, {{131, 50}}, {}, {{131, 40}}, {}},
    {"MUL multiplies modulo 256", {BRAINCODE_MUL, 130, 131}, {{130, 20}, {131, 13}}, {}, {{131, 4}}, {}},
    {"DIV by 7 shifts by 3", {BRAINCODE_DIV, 130, 131}, {{130, 7}, {131, 200}}, {}, {{131, 25}}, {}},
    {"DIV by 4 shifts by 0", {BRAINCODE_DIV | I, 4, 131}, {{131, 200}}, {}, {{131, 200}}, {}},
    {"MOD by 7", {BRAINCODE_MOD, 130, 131}, {{130, 7}, {131, 200}}, {}, {{131, 4}}, {}},
    {"MOD by 0 leaves [B]", {BRAINCODE_MOD, 130, 131}, {{130, 0}, {131, 200}}, {}, {{131, 200}}, {}},
    {"MVB with register 1 = 0 moves one instruction",
     {BRAINCODE_MVB | I | J, 40, 50},
     {{120, 1}, {121, 2}, {122, 3}, {123, 4}},
     {0, 0, 0},
     {{150, 1}, {151, 2}, {152, 3}, {153, 0}},
     {0, 0, 0}},
    {"MOV copies [A]", {BRAINCODE_MOV, 130, 131}, {{130, 77}, {131, 1}}, {}, {{130, 77}, {131, 77}}, {}},
    {"MOV with flag I copies a", {BRAINCODE_MOV | I, 99, 131}, {{131, 1}}, {}, {{131, 99}}, {}},
    {"CTR counts up for [A] >= 128", {BRAINCODE_CTR, 130, 131}, {{130, 128}, {131, 255}}, {}, {{131, 0}}, {}},
    {"CTR counts down for [A] < 128", {BRAINCODE_CTR, 130, 131}, {{130, 127}, {131, 0}}, {}, {{131, 255}}, {}},
    {"SWP exchanges", {BRAINCODE_SWP, 130, 131}, {{130, 1}, {131, 2}}, {}, {{130, 2}, {131, 1}}, {}},
    {"INV with flag I inverts [A]",
     {BRAINCODE_INV | I, 130, 131},
     {{130, 0x0F}, {131, 0x33}},
     {},
     {{130, 0xF0}, {131, 0x33}},
     {}},
    {"INV without flag I inverts [B]",
     {BRAINCODE_INV | J, 130, 131},
     {{130, 0x0F}, {131, 0x33}},
     {},
     {{130, 0x0F}, {131, 0xCC}},
     {}},
    {"STP sets register P mod 3 to Q", {BRAINCODE_STP | I | J, 5, 66}, {}, {1, 2, 3}, {}, {1, 2, 66}},
    {"STP reads both operands through addresses",
     {BRAINCODE_STP, 130, 131},
     {{130, 3}, {131, 9}},
     {1, 2, 3},
     {},
     {9, 2, 3}},
    {"LTP loads register P mod 3 into [B]",
     {BRAINCODE_LTP | I, 4, 131},
     {{131, 0}},
     {10, 20, 30},
     {{131, 20}},
     {10, 20, 30}},
    {"AND with flag I", {BRAINCODE_AND | I, 130, 131}, {{130, 0x3C}, {131, 0x0F}}, {}, {{130, 0x0C}, {131, 0x0F}}, {}},
    {"OR with flag I", {BRAINCODE_OR | I, 130, 131}, {{130, 0x30}, {131, 0x03}}, {}, {{130, 0x33}, {131, 0x03}}, {}},
};

// The expected arrays are the starting arrays with the listed changes laid over them. Two traces:
// MUL gives 20 * 13 = 260, which is 4 modulo 256; MVB with a = 40 and b = 50 copies from 3 * 40 =
// 120 to 3 * 50 = 150, three bytes because register 1 is 0, so byte 153 stays 0.
TEST_F(braincode_fixture, every_data_instruction_has_its_effect)
{
    for (const opcode_case &c : opcode_cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its operands and results behind, and the comparison below covers
        // both arrays in full, so they are cleared first.
        program.fill(0);
        second.fill(0);
        place(0, c.instruction[0], c.instruction[1], c.instruction[2]);
        for (auto [address, value] : c.before) {
            cell(address) = value;
        }
        local->braindata.braincode_register = c.registers;
        // The copies must be taken after the instruction and its cells are in place and before the
        // run, since the run works on these same arrays.
        const program_bytes program_before = program;
        const program_bytes second_before = second;
        run_pair();
        program_bytes program_expected = program_before;
        program_bytes second_expected = second_before;
        for (auto [address, value] : c.after) {
            (address < 128 ? program_expected[address] : second_expected[address - 128]) = value;
        }
        EXPECT_EQ(program, program_expected);
        EXPECT_EQ(second, second_expected);
        EXPECT_EQ(local->braindata.braincode_register, c.registers_after);
    }
}

// Flow instructions at byte 0: does the next instruction run at byte 3, or where?
struct flow_case {
    const char *name;
    std::array<uint8_t, 3> instruction;
    std::vector<std::pair<int32_t, uint8_t>> before;
    // SEQ, SNE and SLT use this as a skip length: they pass over register 0 + 1 instructions
    // counted from the next one. With 2 the landing place is 3 + 3 * (2 + 1) = 12.
    uint8_t register0;
    // Must be a multiple of 3, because the test puts its markers only at 3, 6, 9 and so on. The
    // value 3 means that the instruction neither jumps nor skips.
    int32_t lands_at; // where execution goes on
};

// Jump distances are counted in instructions from the jump itself, so Q = 10 leads to byte 30.
// Skips are counted from the instruction after it. The threshold cases sit on both sides of the
// limit: 128 with 200 makes AND skip, 127 with 200 does not.
const std::vector<flow_case> flow_cases = {
    {"JMP goes 3 Q ahead", {BRAINCODE_JMP | J, 200, 10}, {}, 0, 30},
    {"JMP takes Q through its address", {BRAINCODE_JMP, 0, 130}, {{130, 12}}, 0, 36},
    {"JMZ jumps on P = 0", {BRAINCODE_JMZ | J, 130, 10}, {{130, 0}}, 0, 30},
    {"JMZ falls through on P != 0", {BRAINCODE_JMZ | J, 130, 10}, {{130, 1}}, 0, 3},
    {"JMN jumps on P != 0", {BRAINCODE_JMN | J, 130, 10}, {{130, 1}}, 0, 30},
    {"JMN falls through on P = 0", {BRAINCODE_JMN | J, 130, 10}, {{130, 0}}, 0, 3},
    {"AND skips when both are 128 or more", {BRAINCODE_AND, 130, 131}, {{130, 128}, {131, 200}}, 0, 6},
    {"AND goes on when one is below 128", {BRAINCODE_AND, 130, 131}, {{130, 127}, {131, 200}}, 0, 3},
    {"OR skips when one is 128 or more", {BRAINCODE_OR, 130, 131}, {{130, 5}, {131, 200}}, 0, 6},
    {"OR goes on when both are below 128", {BRAINCODE_OR, 130, 131}, {{130, 5}, {131, 127}}, 0, 3},
    {"SEQ skips register 0 + 1 on equal", {BRAINCODE_SEQ, 130, 131}, {{130, 9}, {131, 9}}, 2, 12},
    {"SEQ with a flag compares a", {BRAINCODE_SEQ | J, 9, 131}, {{131, 9}}, 0, 6},
    {"SEQ goes on when different", {BRAINCODE_SEQ, 130, 131}, {{130, 9}, {131, 8}}, 2, 3},
    {"SNE skips when different", {BRAINCODE_SNE, 130, 131}, {{130, 9}, {131, 8}}, 0, 6},
    {"SNE goes on when equal", {BRAINCODE_SNE, 130, 131}, {{130, 9}, {131, 9}}, 0, 3},
    {"SLT skips when [B] < [A]", {BRAINCODE_SLT, 130, 131}, {{130, 200}, {131, 100}}, 1, 9},
    {"SLT compares unsigned", {BRAINCODE_SLT, 130, 131}, {{130, 100}, {131, 200}}, 1, 3},
};

// Each slot from byte 3 to the landing place holds a MOV that leaves a 1 in a cell of its own, so
// the cells show afterwards which slots ran. Both halves of the check matter: the landing slot
// must have run, and no slot before it may have.
TEST_F(braincode_fixture, flow_instructions_continue_where_expected)
{
    for (const flow_case &c : flow_cases) {
        SCOPED_TRACE(c.name);
        program.fill(0);
        second.fill(0);
        place(0, c.instruction[0], c.instruction[1], c.instruction[2]);
        for (auto [address, value] : c.before) {
            cell(address) = value;
        }
        local->braindata.braincode_register = {c.register0, 0, 0};
        // Every instruction slot up to the landing place marks its own byte.
        for (int32_t ip = 3; ip <= c.lands_at; ip += 3) {
            // The marks start at second[67], well away from second[2] and second[3], where the
            // cases keep their operands. The furthest landing place, 36, marks second[100] and
            // still fits the array.
            marker(ip, 64 + ip, 1);
        }
        run_pair();
        EXPECT_EQ(second[64 + c.lands_at], 1) << "did not go on at " << c.lands_at;
        // Without this loop an instruction that fails to jump would pass too, since a run that
        // simply falls through also reaches the landing slot within its 8 instructions when the
        // jump is short.
        for (int32_t ip = 3; ip < c.lands_at; ip += 3) {
            EXPECT_EQ(second[64 + ip], 0) << "ran byte " << ip;
        }
    }
}

// Each sense is run on its own: its number goes into second[2], which operand A addresses, and the
// reading arrives in second[3] through operand B. The expected array is indexed by sense number,
// so its order is part of the test.
TEST_F(braincode_fixture, sen_reads_each_of_its_32_senses)
{
    // Own and other values are kept apart (10 against 20, 12 against 22), so a sense that reads
    // the wrong being gives a visibly wrong number.
    local->delta.honor = 10;
    other->delta.honor = 20;
    local->delta.parasites = 12;
    other->delta.parasites = 22;
    local->delta.crowding = 2;
    local->delta.direction_facing = 40;
    other->delta.direction_facing = 80;
    local->delta.velocity[0] = 7;
    // A 16-bit value is read one byte at a time: sense 17 gives the low byte 0x34 and sense 18 the
    // high byte 0x12.
    local->delta.macro_state = 0x1234;
    local->changes.drives = {50, 51, 52, 53};
    local->delta.posture = 90;
    other->delta.posture = 95;
    local->changes.inventory = {4, 4 | INVENTORY_ROCK, 2, 0, 0, 0, 0, 0};
    other->changes.inventory = {4, 4, 6, 2, 2, 2, 0, 0};
    social_entry &entry = local->events.social[1]; // the run's index
    // Wider than the one byte a sense can return, so only the low byte counts: 0x0305 reads as 5.
    entry.familiarity = 0x0305;
    entry.friend_foe = 140;
    entry.attraction = 33;
    // local's sex bits are 3 (female), other's 2 (male).
    const std::array<uint8_t, 32> expected = {
        10, 20,   12,   22, 2,  11, 12, 21,  22, 40,  80, 7,  5,  140, 33, 95,
        95, 0x34, 0x12, 50, 51, 52, 53, 255, 0,  255, 48, 32, 64, 16,  90, 95,
    };
    // Going to 63 visits each sense twice. Sense 37 must give what sense 5 gives, as 37 & 31 = 5,
    // and the second visit also shows that reading left the sensed values alone.
    for (int32_t sense = 0; sense < 64; sense++) {
        program.fill(0);
        second.fill(0);
        place(0, BRAINCODE_SEN, 130, 131);
        second[2] = static_cast<uint8_t>(sense); // only the low five bits count
        run_pair();
        EXPECT_EQ(second[3], expected[static_cast<size_t>(sense & 31)]) << "sense " << sense;
    }
    // Sex of the other seen from the other side.
    std::swap(local, other);
    program.fill(0);
    second.fill(0);
    place(0, BRAINCODE_SEN, 130, 131);
    second[2] = 24;
    run_pair();
    EXPECT_EQ(second[3], 255);
}

// The steps share one being and build on each other: registers set in one step are still in force
// in the later ones, while both programs are cleared before each new instruction.
TEST_F(braincode_fixture, sensors_and_actors_have_their_effect)
{
    // SEN 0: own honor into [B].
    local->delta.honor = 77;
    place(0, BRAINCODE_SEN, 130, 131);
    run_pair();
    EXPECT_EQ(second[3], 77);

    // SEN2 2: attention[5] = Q.
    program.fill(0);
    second.fill(0);
    // The cell holds the number of the action, while flag J makes b itself the value Q, so 201 is
    // stored and not looked up as an address.
    second[2] = 2;
    place(0, BRAINCODE_SEN2 | J, 130, 201);
    run_pair();
    EXPECT_EQ(local->braindata.attention[ATTENTION_TERRITORY], 201);

    // SEN3 14: the largest antigen count of the own being (even s).
    program.fill(0);
    second.fill(0);
    local->immune_system.antigens = {1, 9, 3, 0, 0, 4, 0, 2};
    second[2] = 14;
    place(0, BRAINCODE_SEN3, 130, 131);
    run_pair();
    EXPECT_EQ(second[3], 9);

    // ACT 5: probe (register 0 & 15) frequency = (Q & 15) + 1.
    program.fill(0);
    second.fill(0);
    // Stays set for the rest of the test. The probe steps use 19 & 15 = 3 and so change probe 3;
    // the last step uses 19 mod 14 = 5 as the preference. With Q = 0x2A the frequency is (42 & 15)
    // + 1 = 11, and the added 1 means a probe set this way never gets frequency 0.
    local->braindata.braincode_register = {19, 0, 0};
    second[2] = 5;
    place(0, BRAINCODE_ACT | J, 130, 0x2A);
    run_pair();
    EXPECT_EQ(local->braindata.brainprobe[3].frequency, 11);

    // ACT2 0, 1, 4: probe type, address and offset.
    for (auto [k, field] : std::vector<std::pair<uint8_t, int>>{{0, 0}, {1, 1}, {4, 2}}) {
        // The second number of the pair only tells the test which member to read back. Address and
        // offset take the whole byte 0x35, while the type comes back as 1.
        program.fill(0);
        second.fill(0);
        second[2] = k;
        place(0, BRAINCODE_ACT2 | J, 130, 0x35);
        run_pair();
        const brain_probe &probe = local->braindata.brainprobe[3];
        const uint8_t got = field == 0 ? probe.type : (field == 1 ? probe.address : probe.offset);
        EXPECT_EQ(got, field == 0 ? 1 : 0x35) << "ACT2 " << int(k);
    }

    // ACT2 5: posture = [B] when awake.
    program.fill(0);
    second.fill(0);
    // run_pair passes an awake value of 1, which this action needs.
    second[2] = 5;
    second[3] = 150;
    place(0, BRAINCODE_ACT2, 130, 131);
    run_pair();
    EXPECT_EQ(local->delta.posture, 150);

    // ACT3 with even [A]: probe position = Q.
    program.fill(0);
    second.fill(0);
    second[2] = 4;
    place(0, BRAINCODE_ACT3 | J, 130, 99);
    run_pair();
    EXPECT_EQ(local->braindata.brainprobe[3].position, 99);

    // ACT3 with odd [A]: [B] of 60 raises learned preference (register 0 mod 14) and is used up.
    program.fill(0);
    second.fill(0);
    // An odd [A] selects the preference form, where an even one moved the probe. The preference
    // rises by one step whatever the size of [B] suggests: 60 adds 1 here, and [B] is set to 0 so
    // that the same byte cannot pay for a second step.
    second[2] = 3;
    second[3] = 60;
    place(0, BRAINCODE_ACT3, 130, 131);
    run_pair();
    EXPECT_EQ(local->changes.learned_preference[19 % 14], PREFERENCE_NEUTRAL + 1);
    EXPECT_EQ(second[3], 0);
}

// ---- addressing and jumps ----

TEST_F(braincode_fixture, operands_address_both_programs_and_wrap)
{
    // a = 130 at ip 0 names byte 2 of the second program.
    place(0, BRAINCODE_MOV, 130, 129);
    // Operand b is 129, so B is second[1]. Source and target both lie in the second program,
    // although the instruction runs in the first.
    second[2] = 55;
    run_pair();
    EXPECT_EQ(second[1], 55);

    // An instruction at byte 126 takes its operands from bytes 127 and 0,
    // and the next instruction starts at byte 1.
    program.fill(0);
    second.fill(0);
    program[0] = BRAINCODE_JMP | J; // to 126 (3 * 42)
    // Bytes 1 and 2 serve twice: first as the operands of the jump at byte 0, later as the start
    // of the instruction at byte 1. The 42 is therefore both the jump length (3 * 42 = 126) and
    // the value that gets copied.
    program[1] = BRAINCODE_MOV | I; // the instruction at byte 1: second[5] = 42
    program[2] = 42;
    program[3] = 132; // B = 1 + 132 = 133
    program[126] = BRAINCODE_MOV | I;
    program[127] = 60; // a, a harmless code byte when run
    // b is byte 0 (137): B = (126 + 137) mod 256 = 7
    run_pair();
    EXPECT_EQ(program[7], 60);
    EXPECT_EQ(second[5], 42);

    // At byte 127 both operands wrap: a is byte 0, b byte 1.
    program.fill(0);
    second.fill(0);
    program[0] = BRAINCODE_JMP | J; // a (byte 1) and b (byte 2): to 127 (3 * 85)
    program[1] = 10; // b of byte 127: B = 127 + 10 = 137
    program[2] = 85;
    program[127] = BRAINCODE_MOV | I;
    second[0] = 5;
    run_pair();
    EXPECT_EQ(second[9], BRAINCODE_JMP | J);
}

// A target is where execution really goes on, after wrapping and stretching, and not the plain sum
// of from and 3 * q.
struct jump_case {
    int32_t from;
    uint8_t q;
    int32_t target;
};

// A jump that would land less than 24 bytes back is moved to exactly 24 back. From 60 with Q = 124
// the sum 60 + 372 = 432 wraps to 48, only 12 back, so the run goes on at 36. Q = 100 wraps to
// 104, which lies ahead, and is left as it is.
TEST_F(braincode_fixture, short_backward_jumps_are_stretched)
{
    const std::vector<jump_case> cases = {
        {60, 124, 36}, // 48 is 12 back
        {60, 80, 36}, // 44 is 16 back
        {60, 120, 36}, // exactly 24 back stays
        {60, 100, 104}, // forward stays
        {10, 125, 114}, // 1 is 9 back: 10 - 24 wraps to 114
    };
    for (const jump_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " Q " << int(c.q));
        program.fill(0);
        second.fill(0);
        // Byte 0 jumps forward to the jump under test.
        const uint8_t to_from = static_cast<uint8_t>(c.from == 60 ? 20 : 46);
        // A run begins at byte 0, so a first jump has to carry it to the one under test: 3 * 20 =
        // 60, or 3 * 46 = 138, which wraps to 10. Both lead forward and are not stretched
        // themselves.
        place(0, BRAINCODE_JMP | J, 0, to_from);
        place(c.from, BRAINCODE_JMP | J, 0, c.q);
        marker(c.target, 0, 1);
        run_pair();
        EXPECT_EQ(second[0], 1);
    }
}

// A counter of 1 is the end of a loop: DJN leaves it at 1 and falls through. One marker at byte 3
// and one at byte 30 show which way the run went.
TEST_F(braincode_fixture, djn_stops_a_counter_at_one)
{
    // [A] = 1: no decrement, no jump.
    place(0, BRAINCODE_DJN | J, 130, 10);
    second[2] = 1;
    marker(3, 10, 1);
    marker(30, 11, 1);
    run_pair();
    EXPECT_EQ(second[2], 1);
    EXPECT_EQ(second[10], 1);
    EXPECT_EQ(second[11], 0);

    // [A] = 0 becomes 255 and jumps.
    second.fill(0);
    // The program is kept, so the same DJN and markers run again with a counter of 0. It is not
    // treated as finished: it wraps to 255 and the jump to 3 * 10 = 30 is taken.
    run_pair();
    EXPECT_EQ(second[2], 255);
    EXPECT_EQ(second[10], 0);
    EXPECT_EQ(second[11], 1);
}

// Register 0 = 2 skips 2 + 1 instructions, those at 3, 6 and 9, and goes on at 12. Only the last
// of the four markers may have written its cell.
TEST_F(braincode_fixture, seq_with_register_two_skips_three_instructions)
{
    place(0, BRAINCODE_SEQ, 130, 131);
    second[2] = 4;
    second[3] = 4;
    local->braindata.braincode_register = {2, 0, 0};
    for (int32_t ip : {3, 6, 9, 12}) {
        marker(ip, 10 + ip, 1);
    }
    run_pair();
    EXPECT_EQ(second[13], 0);
    EXPECT_EQ(second[16], 0);
    EXPECT_EQ(second[19], 0);
    EXPECT_EQ(second[22], 1);
}

// Register 1 = 15 asks for 15 + 1 instructions, which is 48 bytes. Source and destination each
// cross an edge between the two programs, but they do not overlap, so the copied bytes can be
// compared with a snapshot of the source.
TEST_F(braincode_fixture, block_move_of_sixteen_instructions_wraps)
{
    // Source 3 * 80 = 240: second[112 .. 127], then over 255 into program[0 .. 31].
    // Destination 3 * 30 = 90: program[90 .. 127], then over 127 into second[0 .. 9].
    place(0, BRAINCODE_MVB | I | J, 80, 30);
    for (int32_t i = 0; i < 16; i++) {
        second[112 + i] = static_cast<uint8_t>(200 + i);
    }
    // These bytes make the wrapped part of the source recognisable. They start at 24 because the 8
    // instructions of the run use bytes 0 to 23, and so the values are moved without being
    // executed.
    for (int32_t i = 24; i < 32; i++) {
        program[i] = static_cast<uint8_t>(i);
    }
    local->braindata.braincode_register = {0, 15, 0};
    // Taken before the run and indexed by address, so the check below can follow both wraps with a
    // plain & 255.
    std::array<uint8_t, 256> before{};
    for (int32_t address = 0; address < 256; address++) {
        before[address] = cell(address);
    }
    run_pair();
    for (int32_t i = 0; i < 48; i++) {
        EXPECT_EQ(cell((90 + i) & 255), before[(240 + i) & 255]) << "byte " << i;
    }
    // Address 138, right after the last copied byte 137. Together with program[89], right before
    // the first, it shows that neither end of the block is off by one.
    EXPECT_EQ(second[10], 0); // one past the 48 bytes
    EXPECT_EQ(program[89], 0);
}

// ---- sensors over memory and attention ----

TEST_F(braincode_fixture, nearest_episode_moves_the_attention)
{
    // Distances are measured from the attended episode, entry 0. By place, entry 7 is 100 away on
    // each axis and entry 3 far off; by feeling, entry 3 differs by 10 and entry 7 by 4000. The
    // two searches must therefore give different answers.
    auto &episodic = local->events.episodic;
    episodic[0].event = 5;
    episodic[0].space_time.location = {1000, 1000};
    episodic[0].affect = 16000;
    episodic[3].event = 8;
    episodic[3].space_time.location = {9000, 30000}; // far
    episodic[3].affect = 16010; // but the closest feeling
    episodic[7].event = 1;
    episodic[7].space_time.location = {1100, 900}; // nearest place
    episodic[7].affect = 20000;
    // Its place equals that of the attended episode, so it would win at once if entries without an
    // event were considered.
    episodic[9].space_time.location = {1000, 1000}; // empty: never chosen
    episodic[10] = episodic[7]; // as near: the first of equals wins
    episodic[10].affect = 20001;
    local->braindata.attention[ATTENTION_EPISODE] = 0;

    place(0, BRAINCODE_SEN2, 130, 131);
    second[2] = 4; // nearest by place
    run_pair();
    EXPECT_EQ(local->braindata.attention[ATTENTION_EPISODE], 7);
    EXPECT_EQ(local->braindata.attention[ATTENTION_TERRITORY], 0); // cell of (1100, 900)

    // The first search moved the attention to entry 7. It has to go back to 0, because the next
    // search would otherwise measure from there.
    local->braindata.attention[ATTENTION_EPISODE] = 0;
    second[2] = 8; // nearest by feeling
    run_pair();
    EXPECT_EQ(local->braindata.attention[ATTENTION_EPISODE], 3);
    // The territory follows the chosen episode: 30000 >> 11 = 14 and 9000 >> 11 = 4 give cell 14 *
    // 16 + 4 = 228.
    EXPECT_EQ(local->braindata.attention[ATTENTION_TERRITORY], (30000 >> 11) * 16 + (9000 >> 11));

    // With no other memory there is nothing to choose.
    episodic[3].event = 0;
    episodic[7].event = 0;
    episodic[10].event = 0;
    local->braindata.attention[ATTENTION_EPISODE] = 0;
    // A value that no search in this test produces, so it shows that a search without a result
    // leaves the territory alone as well as the episode.
    local->braindata.attention[ATTENTION_TERRITORY] = 33;
    run_pair();
    EXPECT_EQ(local->braindata.attention[ATTENTION_EPISODE], 0);
    EXPECT_EQ(local->braindata.attention[ATTENTION_TERRITORY], 33);
}

// SEN2 with [A] from second[2] and [B] at second[3] (Q is [B] too).
TEST_F(braincode_fixture, sen2_reads_the_attended_memory_and_the_territory)
{
    episodic_entry &episode = local->events.episodic[3];
    episode.event = 7;
    episode.food = 2;
    episode.affect = 0x4321;
    episode.arg = 0x0456;
    episode.space_time.location = {1024, 2048};
    auto &attention = local->braindata.attention;
    local->events.territory[0x21].name = 99;
    // Familiarity is scaled to the largest value in the same being's table. Cell 7 makes that 200,
    // so the attended cell reads 100 * 255 / 200 = 127. The other being's largest is the attended
    // cell itself, so it reads the full 255.
    local->events.territory[0x21].familiarity = 100;
    local->events.territory[7].familiarity = 200;
    other->events.territory[0x21].familiarity = 50;

    struct read_case {
        // The action is this value modulo 25, so the inventory cases 122, 72 and 197 all come down
        // to 22. The same value modulo 12 then picks the object to look for: 122 gives 2, a rock.
        uint8_t a;
        // Starts at 1 so that three results can be told apart: 255 for a match, 0 for a different
        // object, and 1 when the cell was not written.
        uint8_t b;
        // A mark such as INVENTORY_WOUND does not make a hand full. A right hand with only a wound
        // counts as empty, and the left hand is looked at instead.
        uint16_t right; // right-hand slot, marks included
        uint16_t left;
        uint8_t expected;
    };
    const std::vector<read_case> cases = {
        {9, 1, 0, 0, 7}, // event
        {10, 1, 0, 0, 2}, // food
        {11, 1, 0, 0, 0x21}, // affect, low byte
        {12, 1, 0, 0, 0x56}, // arg, low byte
        {13, 1, 0, 0, 254}, // 1024 * 255 / 512 = 510
        {39, 1, 0, 0, 252}, // 39 mod 25 = 14: 2048 * 255 / 512 = 1020
        {17, 1, 0, 0, 75}, // time 600 >> 3
        {18, 1, 0, 0, 150}, // body attention 5 * 30
        {19, 1, 0, 0, 99}, // name of cell 0x21
        {20, 1, 0, 0, 127}, // 100 * 255 / 200
        {21, 1, 0, 0, 255}, // the other's cell: 50 of at most 50
        {122, 1, INVENTORY_ROCK | INVENTORY_WOUND, 0, 255}, // 122 mod 12 = 2: rock
        {72, 1, INVENTORY_ROCK, 0, 0}, // 72 mod 12 = 0: branch
        {22, 1, INVENTORY_WOUND, INVENTORY_BIRD_EGGS, 255}, // right empty: the left counts
        {197, 1, INVENTORY_NUT, INVENTORY_BIRD_EGGS, 255}, // 197 mod 12 = 5: object 128
        {22, 1, 0, 0, 1}, // both empty: [B] stays
    };
    for (const read_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "[A] " << int(c.a));
        program.fill(0);
        second.fill(0);
        // Attention and hands are set again for each case, so no case depends on what an earlier
        // instruction moved or on its place in the table.
        attention[ATTENTION_EPISODE] = 3;
        attention[ATTENTION_BODY] = 5;
        attention[ATTENTION_TERRITORY] = 0x21;
        local->changes.inventory.fill(0);
        local->changes.inventory[BODY_RIGHT_HAND] = c.right;
        local->changes.inventory[BODY_LEFT_HAND] = c.left;
        place(0, BRAINCODE_SEN2, 130, 131);
        second[2] = c.a;
        second[3] = c.b;
        run_pair();
        EXPECT_EQ(second[3], c.expected);
    }
}

TEST_F(braincode_fixture, sen2_moves_the_attention)
{
    auto &attention = local->braindata.attention;
    auto &social = local->events.social;
    // Entries 0 .. 2 name a being, 3 does not: the actor count is 3.
    social[0].first_name[1] = 5;
    // A name is not the only thing that makes an entry count. Entry 1 gets a relationship and
    // entry 2 a family name, and both are included in the 3.
    social[1].relationship = 3;
    social[2].family_name[1] = 7;
    // This entry lies behind the gap at entry 3 and is not part of the actor count, yet the search
    // by relationship must still find it.
    social[4].relationship = 9;
    local->events.episodic[2].space_time.location = {5000, 9000};

    struct move_case {
        uint8_t a;
        uint8_t b;
        // Index into the attention array. Only this one field is compared, which is why the action
        // that moves both episode and territory appears as two cases: (9000 >> 11) * 16 + (5000 >>
        // 11) = 4 * 16 + 2 = 66 for the second.
        int32_t field;
        uint8_t expected;
    };
    const std::vector<move_case> cases = {
        {0, 11, ATTENTION_ACTOR, 2}, // (11 mod 12) mod 3
        {25, 13, ATTENTION_ACTOR, 1}, // (13 mod 12) mod 3
        {1, 14, ATTENTION_EPISODE, 2}, // episode 14 mod 12
        {1, 14, ATTENTION_TERRITORY, (9000 >> 11) * 16 + (5000 >> 11)},
        {2, 201, ATTENTION_TERRITORY, 201},
        {3, 13, ATTENTION_BODY, 5}, // 13 & 7
        {24, 30, ATTENTION_RELATIONSHIP, 5}, // (30 mod 13) + 1
        {23, 0, ATTENTION_ACTOR, 4}, // the entry of relationship 9
    };
    for (const move_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "[A] " << int(c.a) << " field " << c.field);
        program.fill(0);
        second.fill(0);
        // The 9 is the attended relationship that the search for an entry uses. Resetting it
        // matters, since the case before the search changes the attended relationship to (30 mod
        // 13) + 1 = 5.
        attention = {0, 0, 0, 0, 9, 0};
        place(0, BRAINCODE_SEN2, 130, 131);
        second[2] = c.a;
        second[3] = c.b;
        run_pair();
        EXPECT_EQ(attention[static_cast<size_t>(c.field)], c.expected);
    }

    // Without a single named entry the actor becomes 0.
    for (social_entry &entry : social) {
        // All three fields must go, including the relationship that SetUp gives entry 0, because
        // one of them is enough to keep an entry counted. With a count of 0 there is nothing to
        // divide by, and the actor falls back to 0.
        entry.first_name[1] = 0;
        entry.family_name[1] = 0;
        entry.relationship = 0;
    }
    program.fill(0);
    second.fill(0);
    attention[ATTENTION_ACTOR] = 4;
    place(0, BRAINCODE_SEN2, 130, 131);
    second[3] = 11;
    run_pair();
    EXPECT_EQ(attention[ATTENTION_ACTOR], 0);
}

// Pleasant and unpleasant memories are summed apart, as distances from neutral. For s = 16 the sum
// 1000 + 2000 = 3000 reads as 3000 >> 7 = 23; for s = 17 the single distance of 100 reads as 50.
TEST_F(braincode_fixture, sen3_reads_the_mood_of_the_own_memories_and_a_heard_shout)
{
    local->events.episodic[0].affect = AFFECT_NEUTRAL + 1000;
    local->events.episodic[5].affect = AFFECT_NEUTRAL + 2000;
    local->events.episodic[8].affect = AFFECT_NEUTRAL - 100;
    // The other's memories never count, even for an odd s.
    other->events.episodic[1].affect = AFFECT_NEUTRAL - 5000;
    struct mood_case {
        uint8_t s;
        uint8_t expected;
    };
    for (const mood_case &c : std::vector<mood_case>{{16, 3000 >> 7}, {17, 50}, {36, 50}}) {
        SCOPED_TRACE(testing::Message() << "s " << int(c.s));
        program.fill(0);
        second.fill(0);
        place(0, BRAINCODE_SEN3, 130, 131);
        second[2] = c.s;
        run_pair();
        EXPECT_EQ(second[3], c.expected);
    }
    // Unpleasant memories saturate at 255.
    local->events.episodic[9].affect = 0;
    program.fill(0);
    second.fill(0);
    place(0, BRAINCODE_SEN3, 130, 131);
    second[2] = 17;
    run_pair();
    EXPECT_EQ(second[3], 255);

    // s = 18 (k 9): the heard shout, only alone and while silent.
    local->changes.shout[SHOUT_HEARD] = 77;
    for (auto [alone, state, expected] :
         std::vector<std::tuple<bool, uint16_t, uint8_t>>{{true, BEING_STATE_AWAKE, 77},
                                                          {true, BEING_STATE_AWAKE | BEING_STATE_SPEAKING, 3},
                                                          {false, BEING_STATE_AWAKE, 3}}) {
        program.fill(0);
        second.fill(0);
        place(0, BRAINCODE_SEN3, 130, 131);
        second[2] = 18;
        // A starting value that differs from the heard shout, so an instruction that does nothing
        // leaves 3 and cannot be mistaken for a reading of 77.
        second[3] = 3;
        local->delta.macro_state = state;
        if (alone) {
            run_alone();
        } else {
            run_pair();
        }
        EXPECT_EQ(second[3], expected) << "alone " << alone << " state " << state;
    }
}

// Each case sets up one social field, runs one ACT and checks both the field and [B]. Raising and
// lowering friend_foe are two separate tests within one instruction, so both can apply: 128 goes
// to 129 and back to 128 in the third case.
TEST_F(braincode_fixture, act_steers_the_social_entry_of_the_run)
{
    struct steer_case {
        const char *name;
        uint8_t k;
        // Compared with [B] for friend_foe and attraction, with opposite results: 200 against 10
        // raises friend_foe but lowers attraction. The familiarity cases leave it at 0.
        uint8_t r0;
        uint8_t b;
        // Sixteen bits wide because familiarity is, and its case at 65535 checks that a count at
        // the top is not pushed over to 0. Values for the other two fields must fit a byte.
        uint16_t start;
        uint16_t expected;
        // For familiarity [B] is a price: it drops to 0 only when the count really moved. At a
        // limit, or with a [B] of 150 that asks for no change, it keeps its value.
        uint8_t b_after;
    };
    const std::vector<steer_case> cases = {
        {"friend_foe up", 2, 200, 10, 128, 129, 10},
        {"friend_foe down", 2, 10, 200, 128, 127, 200},
        {"friend_foe up then down again", 2, 200, 100, 128, 128, 100},
        {"friend_foe not up from 170", 2, 200, 10, 170, 170, 10},
        {"friend_foe not down from 85", 2, 10, 200, 85, 85, 200},
        {"attraction up", 3, 10, 200, 33, 34, 200},
        {"attraction down", 3, 200, 10, 33, 32, 10},
        {"attraction not down from 16", 3, 200, 10, 16, 16, 10},
        {"familiarity up uses [B]", 4, 0, 120, 20, 21, 0},
        {"familiarity at 150 stays", 4, 0, 150, 20, 20, 150},
        {"familiarity down uses [B]", 4, 0, 180, 20, 19, 0},
        {"familiarity not down from 10", 4, 0, 180, 10, 10, 180},
        {"familiarity not up from 65535", 4, 0, 120, 65535, 65535, 120},
    };
    for (const steer_case &c : cases) {
        SCOPED_TRACE(c.name);
        program.fill(0);
        second.fill(0);
        social_entry &entry = local->events.social[1]; // the run's index
        entry.friend_foe = 128;
        entry.attraction = 33;
        entry.familiarity = 20;
        place(0, BRAINCODE_ACT, 130, 131);
        second[2] = c.k;
        second[3] = c.b;
        local->braindata.braincode_register = {c.r0, 0, 0};
        if (c.k == 2) {
            entry.friend_foe = static_cast<uint8_t>(c.start);
        } else if (c.k == 3) {
            entry.attraction = static_cast<uint8_t>(c.start);
        } else {
            entry.familiarity = c.start;
        }
        run_pair();
        const uint16_t got = c.k == 2 ? entry.friend_foe : (c.k == 3 ? entry.attraction : entry.familiarity);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(second[3], c.b_after);
    }
}

TEST_F(braincode_fixture, goal_and_intention_use_the_episode_attended_when_the_run_began)
{
    // The two episodes share event and affect and differ only in place, so the goal's coordinates
    // tell which of them was used.
    auto &episodic = local->events.episodic;
    episodic[2].event = EVENT_CHAT;
    episodic[2].affect = AFFECT_NEUTRAL + 500;
    episodic[2].space_time.location = {3000, 4000};
    episodic[5].event = EVENT_CHAT;
    episodic[5].affect = AFFECT_NEUTRAL + 500;
    episodic[5].space_time.location = {9000, 9000};
    local->braindata.attention[ATTENTION_EPISODE] = 2;
    // Action numbers shared by the instructions below. The operands shrink as ip grows because
    // they are relative: 0 + 228 and 3 + 225 both reach second[100], 6 + 223 and 9 + 220 both
    // reach second[101].
    second[100] = 1;
    second[101] = 3;
    place(0, BRAINCODE_SEN2 | J, 228, 5); // k 1: attend episode 5 from now on
    place(3, BRAINCODE_ACT, 225, 0); // k 1: location goal
    place(6, BRAINCODE_ACT2 | J, 223, 40); // k 3: intention with arg 40
    place(9, BRAINCODE_ACT2 | J, 220, 41); // once per run: nothing
    run_pair();
    EXPECT_EQ(local->braindata.attention[ATTENTION_EPISODE], 5);
    EXPECT_EQ(local->delta.goal[0], GOAL_LOCATION);
    EXPECT_EQ(local->delta.goal[1], 3000);
    EXPECT_EQ(local->delta.goal[2], 4000);
    // The intention is added to the same table of episodes, under the event number of the
    // remembered one plus an offset. Counting them shows that the second ACT2, with arg 41, added
    // nothing.
    int32_t intentions = 0;
    for (const episodic_entry &entry : episodic) {
        if (entry.event == EPISODIC_INTENTION + EVENT_CHAT) {
            intentions++;
            EXPECT_EQ(entry.arg, 40);
        }
    }
    EXPECT_EQ(intentions, 1);

    // A script that holds the goal keeps it.
    local->delta.goal = {};
    local->braindata.script_overrides = 1;
    // The first run left episode 5 attended. Going back to 2 makes the second run the same as the
    // first except for the script flag.
    local->braindata.attention[ATTENTION_EPISODE] = 2;
    run_pair();
    EXPECT_EQ(local->delta.goal[0], GOAL_NONE);
}

// ---- shouting ----

TEST_F(braincode_fixture, a_shout_starts_only_from_silence)
{
    struct shout_case {
        const char *name;
        bool alone;
        uint8_t awake;
        uint16_t state;
        std::array<uint8_t, 3> shout; // content, heard, counter
        uint8_t x;
        bool starts;
    };
    const std::vector<shout_case> cases = {
        {"silent, awake and alone", true, 1, BEING_STATE_AWAKE, {0, 0, 0}, 30, true},
        {"with another being", false, 1, BEING_STATE_AWAKE, {0, 0, 0}, 30, false},
        {"asleep", true, 0, BEING_STATE_AWAKE, {0, 0, 0}, 30, false},
        {"already shouting", true, 1, BEING_STATE_AWAKE | BEING_STATE_SHOUTING, {0, 0, 0}, 30, false},
        {"speaking", true, 1, BEING_STATE_AWAKE | BEING_STATE_SPEAKING, {0, 0, 0}, 30, false},
        {"content left over", true, 1, BEING_STATE_AWAKE, {4, 0, 0}, 30, false},
        {"heard a shout", true, 1, BEING_STATE_AWAKE, {0, 4, 0}, 30, false},
        {"counter running", true, 1, BEING_STATE_AWAKE, {0, 0, 4}, 30, false},
        {"nothing to say", true, 1, BEING_STATE_AWAKE, {0, 0, 0}, 0, false},
    };
    for (const shout_case &c : cases) {
        SCOPED_TRACE(c.name);
        program.fill(0);
        second.fill(0);
        // ACT2 with k = 2 taken from second[30]; its operand bytes run later
        // as DAT instructions (158 and 30 are opcode 0).
        place(0, BRAINCODE_ACT2 | J, 158, c.x);
        second[30] = 2;
        local->delta.macro_state = c.state;
        local->changes.shout = {c.shout[0], c.shout[1], c.shout[2], 0, 0, 0};
        local->braindata.braincode_register = {140, 0, 0};
        if (c.alone) {
            run_alone(c.awake);
        } else {
            braincode_run(pop, c.awake, local.get(), other.get(), program.data(), second.data(), 1);
        }
        if (c.starts) {
            EXPECT_EQ(local->changes.shout[SHOUT_CONTENT], c.x);
            EXPECT_EQ(local->changes.shout[SHOUT_COUNTER], 10);
            EXPECT_EQ(local->changes.shout[SHOUT_VOLUME], 140);
            EXPECT_EQ(local->delta.macro_state, c.state | BEING_STATE_SHOUTING);
        } else {
            EXPECT_EQ(local->changes.shout[SHOUT_CONTENT], c.shout[0]);
            EXPECT_EQ(local->changes.shout[SHOUT_COUNTER], c.shout[2]);
            EXPECT_EQ(local->changes.shout[SHOUT_VOLUME], 0);
            EXPECT_EQ(local->delta.macro_state, c.state);
        }
    }
}

// ---- body actions ----

struct braincode_body_fixture : braincode_fixture {
    // ACT with [A] = 132 (>= 128, k = 0) from second[30] and the action from second[31].
    void act(uint8_t action, bool alone = true)
    {
        // Each call is a fresh run, while hands, posture and memories carry over, so tests can
        // chain actions. ACT sits at byte 0, which even the 85 instructions of a run alone reach
        // only once. Operand 158 is later executed at byte 1 and decodes to opcode 0, as 158 & 63
        // = 30 and 30 mod 30 = 0.
        program.fill(0);
        second.fill(0);
        place(0, BRAINCODE_ACT, 158, 159);
        second[30] = 132;
        second[31] = action;
        if (alone) {
            run_alone();
        } else {
            run_pair();
        }
    }

    void set_tile_height(uint8_t height)
    {
        const int32_t tx = local->delta.location[0] >> 6;
        const int32_t ty = local->delta.location[1] >> 6;
        land->heights[static_cast<size_t>(ty * LAND_MAP + tx)] = height;
    }

    uint16_t hand(const being &b, int32_t slot) const { return b.changes.inventory[static_cast<size_t>(slot)]; }
};

TEST_F(braincode_body_fixture, the_act_byte_is_used_up_and_needs_the_awake_flag)
{
    set_tile_height(130);
    act(0);
    EXPECT_EQ(second[30], 0);
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), INVENTORY_ROCK);

    // The run's awake flag off: nothing, and the byte stays.
    local->changes.inventory.fill(0);
    program.fill(0);
    second.fill(0);
    place(0, BRAINCODE_ACT, 158, 159);
    second[30] = 132;
    // Only the argument of the run is 0 here; delta.awake of the being is still 2. The argument is
    // what decides, and a refused action does not use up its byte.
    run_alone(0);
    EXPECT_EQ(second[30], 132);
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), 0);

    // Below 128 the action never happens.
    second[30] = 126; // 126 mod 6 = 0
    // 126 selects the same action as 132, since both are 0 modulo 6, so the only difference from
    // the first run is that the byte is below 128. The instruction itself is still in place from
    // above.
    run_alone();
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), 0);
}

TEST_F(braincode_body_fixture, pick_up_takes_a_rock_up_to_height_138_and_plants_above)
{
    set_tile_height(128);
    act(0);
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), 0) << "nothing to pick up in the sea";

    set_tile_height(138);
    act(0);
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), INVENTORY_ROCK);
    EXPECT_EQ(local->braindata.attention[ATTENTION_BODY], BODY_RIGHT_HAND);

    // The right hand is full: with a low posture nothing, upright the left hand.
    local->delta.posture = 99;
    act(0);
    EXPECT_EQ(hand(*local, BODY_LEFT_HAND), 0);
    local->delta.posture = 100;
    act(0);
    EXPECT_EQ(hand(*local, BODY_LEFT_HAND), INVENTORY_ROCK);

    // At 139 the plants decide: the strict largest of grass, tree and bush.
    local->changes.inventory.fill(0);
    local->delta.posture = 0;
    set_tile_height(139);
    int32_t grass = 0;
    int32_t tree = 0;
    int32_t bush = 0;
    food_vegetation_values(land, local->delta.location[0], local->delta.location[1], &grass, &tree, &bush);
    uint16_t expected = 0;
    if (grass > tree && grass > bush) {
        expected = INVENTORY_GRASS;
    } else if (tree > grass && tree > bush) {
        expected = INVENTORY_BRANCH;
    } else if (bush > grass && bush > tree) {
        expected = INVENTORY_TWIG;
    }
    act(0);
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), expected);
    EXPECT_NE(hand(*local, BODY_RIGHT_HAND), INVENTORY_ROCK);
}

// Each hand's result is worked out from both hands as they were at the start. In the last case the
// left hand holds a branch as well as a rock, and it stays unchanged although the right hand has
// just become a scraper, which would turn a branch into a spear.
TEST_F(braincode_body_fixture, combining_follows_the_rules_on_the_starting_hands)
{
    struct combine_case {
        uint16_t right;
        uint16_t left;
        uint16_t right_after;
        uint16_t left_after;
    };
    const std::vector<combine_case> cases = {
        {INVENTORY_ROCK, INVENTORY_ROCK, INVENTORY_SCRAPER, INVENTORY_ROCK},
        {INVENTORY_ROCK, INVENTORY_NUT, INVENTORY_ROCK, INVENTORY_NUT_CRACKED},
        {INVENTORY_ROCK | INVENTORY_NUT, INVENTORY_NUT, INVENTORY_NUT_CRACKED, INVENTORY_NUT},
        {INVENTORY_NUT, INVENTORY_ROCK, INVENTORY_NUT_CRACKED, INVENTORY_ROCK},
        {INVENTORY_BRANCH, INVENTORY_SCRAPER, INVENTORY_SPEAR, INVENTORY_SCRAPER},
        {INVENTORY_SCRAPER, INVENTORY_BRANCH, INVENTORY_SCRAPER, INVENTORY_SPEAR},
        {INVENTORY_BRANCH, INVENTORY_NUT, INVENTORY_BRANCH, INVENTORY_NUT_CRACKED},
        {INVENTORY_NUT, INVENTORY_BRANCH, INVENTORY_NUT_CRACKED, INVENTORY_BRANCH},
        {INVENTORY_SHELL, INVENTORY_TWIG, INVENTORY_SHELL, INVENTORY_TWIG},
        // Rules look at the starting hands: the scraper just made is no tool yet.
        {INVENTORY_ROCK, INVENTORY_ROCK | INVENTORY_BRANCH, INVENTORY_SCRAPER, INVENTORY_ROCK | INVENTORY_BRANCH},
    };
    for (const combine_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "right " << c.right << " left " << c.left);
        local->changes.inventory.fill(0);
        // The groomed mark shares the value with the object. It is added to each case to show that
        // combining replaces only the object bits and keeps the mark.
        local->changes.inventory[BODY_RIGHT_HAND] = static_cast<uint16_t>(c.right | INVENTORY_GROOMED);
        local->changes.inventory[BODY_LEFT_HAND] = c.left;
        act(6);
        EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), static_cast<uint16_t>(c.right_after | INVENTORY_GROOMED));
        EXPECT_EQ(hand(*local, BODY_LEFT_HAND), c.left_after);
    }
}

TEST_F(braincode_body_fixture, hands_are_dropped_and_swapped)
{
    local->changes.inventory[BODY_LEFT_HAND] = INVENTORY_SHELL | INVENTORY_WOUND;
    act(3); // swap: the left goes to the empty right
    // Only the object changes hands. The wound belongs to the hand and stays on the left, which
    // still counts as empty and can take the twig next.
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), INVENTORY_SHELL);
    EXPECT_EQ(hand(*local, BODY_LEFT_HAND), INVENTORY_WOUND);
    local->changes.inventory[BODY_LEFT_HAND] = INVENTORY_TWIG;
    act(3); // both full: nothing
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), INVENTORY_SHELL);
    EXPECT_EQ(hand(*local, BODY_LEFT_HAND), INVENTORY_TWIG);
    act(2); // drop: the right first
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), 0);
    EXPECT_EQ(hand(*local, BODY_LEFT_HAND), INVENTORY_TWIG);
    act(2);
    EXPECT_EQ(hand(*local, BODY_LEFT_HAND), 0);
    const episodic_entry *dropped = nullptr;
    // The memory is searched for and not expected at a fixed entry, as several actions have
    // already been remembered by now. The arg tells this drop from that of the shell.
    for (const episodic_entry &entry : local->events.episodic) {
        if (entry.event == 26 && entry.arg == INVENTORY_TWIG) {
            dropped = &entry;
        }
    }
    ASSERT_NE(dropped, nullptr);
}

TEST_F(braincode_body_fixture, giving_moves_the_item_to_the_other_hand)
{
    local->changes.inventory[BODY_LEFT_HAND] = INVENTORY_FISH;
    other->changes.inventory[BODY_RIGHT_HAND] = INVENTORY_ROCK;
    // With two beings the action is taken modulo 9. The giver's right hand is empty, so the left
    // one gives, and the taker's right hand is full, so the fish ends up on the left.
    act(9, false); // 9 mod 9 = 0: give
    EXPECT_EQ(hand(*local, BODY_LEFT_HAND), 0);
    EXPECT_EQ(hand(*other, BODY_LEFT_HAND), INVENTORY_FISH);
    EXPECT_EQ(hand(*other, BODY_RIGHT_HAND), INVENTORY_ROCK);
    bool given = false;
    bool given_by = false;
    for (const episodic_entry &entry : local->events.episodic) {
        given = given || (entry.event == 28 && entry.arg == INVENTORY_FISH);
    }
    for (const episodic_entry &entry : other->events.episodic) {
        given_by = given_by || (entry.event == 29 && entry.arg == INVENTORY_FISH && entry.affect == 16384 + 50);
    }
    EXPECT_TRUE(given);
    EXPECT_TRUE(given_by);

    // The other's hands are both full: nothing moves.
    local->changes.inventory[BODY_RIGHT_HAND] = INVENTORY_TWIG;
    // The other now holds a rock and a fish. The twig has nowhere to go and must stay with its
    // owner instead of being lost.
    act(0, false);
    EXPECT_EQ(hand(*local, BODY_RIGHT_HAND), INVENTORY_TWIG);
}

TEST_F(braincode_body_fixture, touches_and_gestures_set_places_memories_and_friendliness)
{
    struct touch_case {
        uint8_t action;
        uint8_t own_place;
        uint8_t other_place;
        // The memory of the one who acts. The other being remembers the same event as kind + 1, so
        // a hug is 20 for one and 21 for the other.
        uint8_t kind;
        int32_t friend_foe_change;
        int32_t other_affect; // as passed to the other's memory
    };
    const std::vector<touch_case> cases = {
        {2, 3, 3, 20, 1, 100}, // hug
        {3, 5, 3, 22, -1, -10}, // prod
        {4, 5, 5, 39, 0, 16384}, // point
        {5, 5, 3, 41, 0, 16384}, // tickle
        {6, 1, 1, 33, 1, 10}, // smile
        {7, 0, 0, 35, -1, -10}, // glower
        {17, 5, 2, 37, 0, 16384}, // 17 mod 9 = 8: pat
    };
    for (const touch_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << int(c.action));
        for (being *b : {local.get(), other.get()}) {
            for (episodic_entry &entry : b->events.episodic) {
                // Both tables are emptied for each case so that the new memory lands in entry 0,
                // where the checks look for it.
                entry = episodic_entry{};
                entry.affect = AFFECT_NEUTRAL;
            }
            // No case expects 7, so an action that fails to move the attention cannot pass by
            // chance.
            b->braindata.attention[ATTENTION_BODY] = 7;
        }
        // The other knows the local being in entry 3.
        social_entry &known = other->events.social[3];
        // The other being finds the actor by these name codes. The change in friendliness has to
        // appear in entry 3, where the names match, and not in entry 1, the index given to the
        // run.
        known.first_name[1] = being_first_name_code(local.get());
        known.family_name[1] = being_family_name_code(local.get());
        known.entity_type = ENTITY_BEING;
        known.friend_foe = 128;
        act(c.action, false);
        EXPECT_EQ(local->braindata.attention[ATTENTION_BODY], c.own_place);
        EXPECT_EQ(other->braindata.attention[ATTENTION_BODY], c.other_place);
        EXPECT_EQ(known.friend_foe, 128 + c.friend_foe_change);
        EXPECT_EQ(local->events.episodic[0].event, c.kind);
        EXPECT_EQ(other->events.episodic[0].event, c.kind + 1);
        EXPECT_EQ(other->events.episodic[0].affect, AFFECT_NEUTRAL + c.other_affect);
    }

    // friend_foe stays inside 0 .. 255.
    social_entry &known = other->events.social[3];
    // One step further would wrap a byte from 255 to 0 and turn the best friend into the worst
    // enemy; the glower below checks the same at the lower end.
    known.friend_foe = 255;
    act(2, false);
    EXPECT_EQ(known.friend_foe, 255);
    known.friend_foe = 0;
    act(7, false);
    EXPECT_EQ(known.friend_foe, 0);
}

TEST_F(braincode_body_fixture, whacking_and_hurling_hit_on_the_others_draw)
{
    // Both weapons share one action. A rock is hurled and remembered by the thrower even on a
    // miss; a branch is a whack and is remembered only when it hits.
    struct weapon_case {
        int32_t slot;
        uint16_t item;
        uint8_t own_kind; // remembered always (hurl) or on a hit (whack)
        uint8_t other_kind; // remembered on a hit
        int32_t damage;
    };
    const std::vector<weapon_case> cases = {
        {BODY_RIGHT_HAND, INVENTORY_ROCK, 18, 19, 100},
        {BODY_LEFT_HAND, INVENTORY_BRANCH, 16, 17, 50}, // the right hand is empty
    };
    for (const weapon_case &c : cases) {
        bool hit_seen = false;
        bool miss_seen = false;
        // Whether a blow hits depends on a draw, so seeds are tried until one hit and one miss
        // have been checked. The later check fails if 39 seeds did not show both.
        for (uint16_t seed = 1; seed < 40 && !(hit_seen && miss_seen); seed++) {
            SCOPED_TRACE(testing::Message() << "item " << c.item << " seed " << seed);
            for (being *b : {local.get(), other.get()}) {
                for (episodic_entry &entry : b->events.episodic) {
                    entry = episodic_entry{};
                    entry.affect = AFFECT_NEUTRAL;
                }
                b->changes.inventory.fill(0);
            }
            local->changes.inventory[static_cast<size_t>(c.slot)] = c.item;
            // The products are cut to 16 bits, which spreads small seeds over the range: for seed
            // 9, 9 * 7919 = 71271 becomes 5735.
            other->delta.random_seed = {static_cast<uint16_t>(seed * 7919), static_cast<uint16_t>(seed * 104729)};
            other->delta.stored_energy = BEING_START_ENERGY;
            social_entry &known = other->events.social[3];
            known.first_name[1] = being_first_name_code(local.get());
            known.family_name[1] = being_family_name_code(local.get());
            known.entity_type = ENTITY_BEING;
            known.friend_foe = 128;
            // A copy draws the same number the run is about to draw, which tells the outcome in
            // advance and leaves the real being's seed untouched.
            being predicted = *other;
            const bool hit = being_random(&predicted) > 32768;
            (hit ? hit_seen : miss_seen) = true;

            act(1, false);
            EXPECT_EQ(local->braindata.attention[ATTENTION_BODY], BODY_RIGHT_HAND);
            EXPECT_EQ(other->braindata.attention[ATTENTION_BODY], BODY_BACK);
            // Attacking costs 2 points of friendliness on a miss too, from 128 to 126.
            EXPECT_EQ(known.friend_foe, 126);
            // The copy drew exactly once, so equal seeds mean that the run drew from the other
            // being the same way and took nothing further.
            EXPECT_EQ(other->delta.random_seed, predicted.delta.random_seed);
            EXPECT_EQ(other->delta.stored_energy, BEING_START_ENERGY - (hit ? c.damage : 0));
            const bool own_remembers = hit || c.item == INVENTORY_ROCK;
            EXPECT_EQ(local->events.episodic[0].event, own_remembers ? c.own_kind : 0);
            EXPECT_EQ(other->events.episodic[0].event, hit ? c.other_kind : 0);
            if (hit) {
                EXPECT_EQ(other->events.episodic[0].affect, AFFECT_NEUTRAL - 100);
            }
        }
        EXPECT_TRUE(hit_seen && miss_seen) << "item " << c.item;
    }

    // Anything but a branch or a rock does nothing, not even a draw.
    local->changes.inventory.fill(0);
    local->changes.inventory[BODY_RIGHT_HAND] = INVENTORY_SHELL;
    other->events.social[3].friend_foe = 128;
    // An object that is no weapon must stop the action before the draw; otherwise the seed would
    // move on even though nothing happened.
    const random_seed before = other->delta.random_seed;
    act(1, false);
    EXPECT_EQ(other->delta.random_seed, before);
    EXPECT_EQ(other->events.social[3].friend_foe, 128);
}

// ---- telling ----

TEST_F(braincode_fixture, a_memory_is_told_once_per_run)
{
    // Telling points the teller's attention at the listener's slot (0 here),
    // so a second tell would pass on memory 0 as well.
    auto &episodic = local->events.episodic;
    // Both memories name the local being itself and differ in event and affect. Entry 4 is the one
    // attended; entry 0 is there so that a second telling would have something to pass on and be
    // noticed.
    for (int32_t i : {0, 4}) {
        episodic[static_cast<size_t>(i)].event = static_cast<uint8_t>(i == 0 ? 8 : 5);
        episodic[static_cast<size_t>(i)].affect = static_cast<uint16_t>(16384 + 300 - i);
        episodic[static_cast<size_t>(i)].first_name = {being_first_name_code(local.get()), 0};
        episodic[static_cast<size_t>(i)].family_name = {being_family_name_code(local.get()), 0};
    }
    local->braindata.attention[ATTENTION_EPISODE] = 4;
    local->changes.learned_preference[PREFERENCE_CHAT] = 10; // 18 instructions
    // ANE, then ACT3 (odd [A]), then ANE again.
    place(0, BRAINCODE_ANE, 0, 0);
    place(3, BRAINCODE_ACT3, 125, 126); // [A] = second[0], [B] = second[1]
    place(6, BRAINCODE_ANE, 0, 0);
    second[0] = 1;
    run_pair();
    int32_t told = 0;
    for (const episodic_entry &entry : other->events.episodic) {
        told += entry.event != 0 ? 1 : 0;
    }
    // Two ANE instructions run, yet one memory arrives. The attention check that follows shows
    // that the telling moved it from 4 to 0.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(local->braindata.attention[ATTENTION_EPISODE], 0);
}

TEST_F(braincode_fixture, damaged_attention_stays_inside_the_tables)
{
    // A loaded record may hold any byte: 200 is taken as entry 200 mod 12 = 8.
    local->braindata.attention[ATTENTION_ACTOR] = 200;
    local->braindata.attention[ATTENTION_EPISODE] = 200;
    local->events.social[8].friend_foe = 99;
    local->events.episodic[8].event = 17;
    place(0, BRAINCODE_SEN, 130, 131); // friend_foe of the run's entry
    place(3, BRAINCODE_SEN2, 132, 133); // event of the attended episode (A = 135, B = 136)
    second[2] = 13;
    second[7] = 9;
    braincode_run(pop, 1, local.get(), other.get(), program.data(), second.data(), -1);
    EXPECT_EQ(second[3], 99);
    EXPECT_EQ(second[8], 17);
}

// ---- whole runs ----

TEST_F(braincode_fixture, a_program_of_zeros_changes_nothing)
{
    // The whole being is compared byte by byte, which includes the random seed: a run over nothing
    // but DAT0 may not even draw a number.
    const being local_before = *local;
    run_alone();
    EXPECT_EQ(program, program_bytes{});
    EXPECT_EQ(second, program_bytes{});
    EXPECT_EQ(std::memcmp(&local_before, local.get(), sizeof(being)), 0);
}

TEST_F(braincode_fixture, the_pass_runs_the_attended_program_and_then_the_own_one)
{
    // The attended entry's program writes its mark into the own program, the
    // own program copies that mark into the attended one: only the order
    // attended-then-own carries it over in one pass.
    local->braindata.attention[ATTENTION_ACTOR] = 2;
    uint8_t *own = local->events.social[0].braincode.data();
    uint8_t *attended = local->events.social[2].braincode.data();
    std::memset(own, 0, BRAINCODE_SIZE);
    std::memset(attended, 0, BRAINCODE_SIZE);
    // Attended: own[94] = 60. Own: attended[94] = own[94]. The stray
    // operand bytes decode as DAT when the runs reach them.
    attended[0] = BRAINCODE_MOV | I;
    attended[1] = 60;
    attended[2] = 222;
    own[0] = BRAINCODE_MOV;
    own[1] = 94;
    own[2] = 222;
    const random_seed seed_before = local->delta.random_seed;
    braincode_pass(pop, local.get(), nullptr);
    EXPECT_EQ(own[94], 60);
    EXPECT_EQ(attended[94], 60);
    random_seed expected_seed = seed_before;
    random_next(expected_seed);
    random_next(expected_seed);
    EXPECT_EQ(local->delta.random_seed, expected_seed);
}

// ---- texts ----

TEST(braincode_text, every_class_lays_out_its_marks)
{
    struct text_case {
        std::array<uint8_t, 3> instruction;
        // The class depends on the opcode and its flags and decides where marks go: 0 has none, 1
        // marks both operands, 2 only the second, 3 only the first, while 4 and 5 print dashes for
        // the operand that is not used.
        int32_t kind;
        const char *text;
    };
    const std::vector<text_case> cases = {
        {{BRAINCODE_ADD, 5, 40}, 0, " ADD     5  40"},
        {{BRAINCODE_SEN2 | I | J, 100, 0}, 0, " SEN2  100   0"},
        {{BRAINCODE_STP, 1, 2}, 0, " STP     1   2"},
        {{BRAINCODE_DAT0, 255, 9}, 1, " DAT0 *255*  9"},
        {{BRAINCODE_JMP, 10, 20}, 1, " JMP  * 10* 20"},
        {{BRAINCODE_MOV | J, 7, 8}, 1, " MOV  *  7*  8"},
        {{BRAINCODE_STP | I | J, 1, 2}, 1, " STP  *  1*  2"},
        {{BRAINCODE_DJN, 1, 2}, 2, " DJN     1*  2"},
        {{BRAINCODE_LTP | J, 1, 2}, 2, " LTP     1*  2"},
        {{BRAINCODE_SEQ | I, 12, 34}, 3, " SEQ  * 12  34"},
        {{BRAINCODE_LTP | I, 1, 2}, 3, " LTP  *  1   2"},
        {{BRAINCODE_INV | I, 3, 4}, 4, " INV     3 ---"},
        {{BRAINCODE_INV, 3, 4}, 5, " INV   ---   4"},
        {{127, 0, 0}, 1, " SUB  *  0*  0"}, // (127 & 63) mod 30 = 3 with flag I
    };
    for (const text_case &c : cases) {
        char text[BRAINCODE_TEXT_SIZE];
        braincode_instruction_text(text, sizeof text, c.instruction.data());
        EXPECT_EQ(braincode_instruction_class(c.instruction[0]), c.kind) << c.text;
        EXPECT_STREQ(text, c.text);
        // Every class fills the same 14 characters, so listings stay in columns whatever the marks
        // or the size of the numbers.
        EXPECT_EQ(std::strlen(text), 14u);
    }
}

TEST(braincode_text, wraps_over_the_program_end_and_respects_small_buffers)
{
    program_bytes program{};
    program[127] = BRAINCODE_ADD;
    program[0] = 1;
    program[1] = 2;
    char text[BRAINCODE_TEXT_SIZE];
    // The instruction starts on the last byte, so its operands come from bytes 0 and 1. The three
    // bytes are not adjacent in memory and cannot simply be passed on as a pointer.
    braincode_instruction_text_at(text, sizeof text, program.data(), 127);
    EXPECT_STREQ(text, " ADD     1   2");

    char small[6];
    // Filled with a letter so that a missing terminator would show in the comparison. Six bytes
    // leave room for five characters and the closing zero, so the text is cut to " ADD ".
    std::memset(small, 'x', sizeof small);
    braincode_instruction_text_at(small, sizeof small, program.data(), 127);
    EXPECT_STREQ(small, " ADD ");
}

} // namespace

} // namespace braincode_test
