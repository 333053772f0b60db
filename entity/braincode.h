// The braincode machine: every being carries 128-byte programs of three-byte
// instructions (its own in social entry 0, one per acquaintance in the other
// entries) and runs one against a second, so the two read and overwrite each
// other. Instructions compute on bytes, jump, read the senses and act on the
// body, the attention, the social graph, the memories and the probes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct being;
struct population;

// Programs are BRAINCODE_SIZE (128, entity/being.h) bytes.
constexpr int32_t BRAINCODE_ADDRESSES = 256; // 0..127 running program, 128..255 second program
constexpr int32_t BRAINCODE_OPCODES = 30;
constexpr int32_t BRAINCODE_SELF_INSTRUCTIONS = 85; // a run of one being with itself
constexpr size_t BRAINCODE_TEXT_SIZE = 15; // 14 characters and the NUL

enum braincode_opcode : uint8_t {
    BRAINCODE_DAT0 = 0,
    BRAINCODE_DAT1,
    BRAINCODE_ADD,
    BRAINCODE_SUB,
    BRAINCODE_MUL,
    BRAINCODE_DIV,
    BRAINCODE_MOD,
    BRAINCODE_MVB,
    BRAINCODE_MOV,
    BRAINCODE_JMP,
    BRAINCODE_CTR,
    BRAINCODE_SWP,
    BRAINCODE_INV,
    BRAINCODE_STP,
    BRAINCODE_LTP,
    BRAINCODE_JMZ,
    BRAINCODE_JMN,
    BRAINCODE_DJN,
    BRAINCODE_AND,
    BRAINCODE_OR,
    BRAINCODE_SEQ,
    BRAINCODE_SNE,
    BRAINCODE_SLT,
    BRAINCODE_SEN,
    BRAINCODE_SEN2,
    BRAINCODE_SEN3,
    BRAINCODE_ACT,
    BRAINCODE_ACT2,
    BRAINCODE_ACT3,
    BRAINCODE_ANE,
};

constexpr uint8_t BRAINCODE_FLAG_I = 64; // first operand is the byte a itself
constexpr uint8_t BRAINCODE_FLAG_J = 128; // second operand is the byte b itself

// Opcode 0..29 of a code byte: (c & 63) mod 30.
constexpr uint8_t braincode_opcode_of(uint8_t code)
{
    return static_cast<uint8_t>((code & 63) % BRAINCODE_OPCODES);
}

// Four-character mnemonics in opcode order ("DAT0", "ADD ", "SEN2", ...).
extern const std::array<const char *, BRAINCODE_OPCODES> braincode_mnemonics;

// One run: executes program against second for local (meeter) and other
// (met, the same being in the even-minute pass). awake is the awake flag of
// the run (non-zero lets body actions and posture happen); index is the
// social entry the social sensors and actors use (negative: attention[1]).
// Runs 85 instructions when local == other, else learned_preference[12] + 8.
// program and second are 128 bytes each and may be the same block. An index
// or attended episode beyond the tables (a damaged record) is taken modulo 12.
// Nothing happens when a being or a program is missing. pop gives the land
// the sensors read and the receiver of the memories the actors make.
void braincode_run(const population &pop, uint8_t awake, being *local, being *other, uint8_t *program, uint8_t *second,
                   int32_t index);

// The even-minute pass: attended against own with one draw for the index,
// then own against attended with a second draw.
void braincode_pass(const population &pop, being *local, void *data);

// Class 0..5 of an instruction's code byte: which operands show as
// values ("*"), addresses (space) or are unused ("---").
int32_t braincode_instruction_class(uint8_t code);
// The 14-character text of the instruction whose bytes are instruction[0..2]
// (code, a, b) into text, which holds size bytes (at least 15 for the whole
// text; a smaller buffer gets a cut, NUL-terminated text; nothing for size 0).
void braincode_instruction_text(char *text, size_t size, const uint8_t *instruction);
// The same for the instruction starting at byte ip of a 128-byte program,
// its operand bytes wrapping over the end.
void braincode_instruction_text_at(char *text, size_t size, const uint8_t *program, int32_t ip);
