// Instruction texts: the mnemonic and the two operand bytes, each operand
// marked "*" when the instruction reads the byte itself rather than the
// byte it addresses.
#include "entity/braincode.h"

#include <cstring>

// Indexed by opcode. Each entry is padded to four characters because the text builder copies
// exactly four bytes; a shorter name would put its terminator into the middle of the line.
const std::array<const char *, BRAINCODE_OPCODES> braincode_mnemonics = {
    "DAT0", "DAT1", "ADD ", "SUB ", "MUL ", "DIV ", "MOD ", "MVB ", "MOV ", "JMP ",
    "CTR ", "SWP ", "INV ", "STP ", "LTP ", "JMZ ", "JMN ", "DJN ", "AND ", "OR  ",
    "SEQ ", "SNE ", "SLT ", "SEN ", "SEN2", "SEN3", "ACT ", "ACT2", "ACT3", "ANE ",
};

// The result says how the operands print: 0 marks neither, 1 both, 2 the second, 3 the first. 4
// prints dashes for the second operand and 5 for the first.
int32_t braincode_instruction_class(uint8_t code)
{
    const bool flag_i = (code & BRAINCODE_FLAG_I) != 0;
    const bool flag_j = (code & BRAINCODE_FLAG_J) != 0;
    const bool either = flag_i || flag_j;
    switch (braincode_opcode_of(code)) {
    case BRAINCODE_DAT0:
    case BRAINCODE_DAT1:
    case BRAINCODE_JMP: return 1;
    case BRAINCODE_ADD:
    case BRAINCODE_SUB:
    case BRAINCODE_MUL:
    case BRAINCODE_MOD:
    case BRAINCODE_MOV:
    case BRAINCODE_AND:
    case BRAINCODE_OR: return either ? 1 : 0;
    case BRAINCODE_SEQ:
    case BRAINCODE_SNE:
    case BRAINCODE_SLT: return either ? 3 : 0;
    case BRAINCODE_STP:
    case BRAINCODE_LTP:
        // Here each flag marks its own operand: flag_i alone gives 3, flag_j alone 2.
        if (flag_i) {
            return flag_j ? 1 : 3;
        }
        return flag_j ? 2 : 0;
    case BRAINCODE_JMZ:
    case BRAINCODE_JMN:
    case BRAINCODE_DJN: return 2;
    case BRAINCODE_INV: return flag_i ? 4 : 5;
    default: return 0;
    }
}

// Three digits, a leading zero (and a zero tens digit after it) as spaces.
static void operand_digits(char *out, uint8_t value)
{
    // For example 7 gives "  7", 40 gives " 40" and 105 gives "105".
    const int hundreds = value / 100;
    const int tens = (value / 10) % 10;
    out[0] = hundreds == 0 ? ' ' : static_cast<char>('0' + hundreds);
    out[1] = (hundreds == 0 && tens == 0) ? ' ' : static_cast<char>('0' + tens);
    out[2] = static_cast<char>('0' + value % 10);
}

void braincode_instruction_text(char *text, size_t size, const uint8_t *instruction)
{
    if (text == nullptr || size == 0) {
        return;
    }
    // Offsets 0 to 14 are written, so BRAINCODE_TEXT_SIZE must be at least 15.
    char full[BRAINCODE_TEXT_SIZE];
    const uint8_t code = instruction[0];
    const int32_t kind = braincode_instruction_class(code);
    const char first_mark = (kind == 1 || kind == 3) ? '*' : ' ';
    const char second_mark = (kind == 1 || kind == 2) ? '*' : ' ';

    full[0] = ' ';
    std::memcpy(full + 1, braincode_mnemonics[braincode_opcode_of(code)], 4);
    full[5] = ' ';
    full[6] = first_mark;
    operand_digits(full + 7, instruction[1]);
    full[10] = second_mark;
    operand_digits(full + 11, instruction[2]);
    // The dashes overwrite a mark and its three digits, so this must follow both operand writes.
    if (kind == 4) {
        std::memcpy(full + 10, " ---", 4);
    } else if (kind == 5) {
        std::memcpy(full + 6, " ---", 4);
    }
    full[14] = 0;

    // A short buffer gets a cut but terminated text: size 8 holds seven characters and the zero.
    const size_t length = size < BRAINCODE_TEXT_SIZE ? size - 1 : BRAINCODE_TEXT_SIZE - 1;
    std::memcpy(text, full, length);
    text[length] = 0;
}

void braincode_instruction_text_at(char *text, size_t size, const uint8_t *program, int32_t ip)
{
    // The mask wraps at the program's end: ip 127 reads bytes 127, 0 and 1.
    const uint8_t instruction[3] = {
        program[ip & 127],
        program[(ip + 1) & 127],
        program[(ip + 2) & 127],
    };
    braincode_instruction_text(text, size, instruction);
}
