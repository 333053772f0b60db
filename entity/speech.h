// Speech: every braincode instruction spoken as a phrase of an invented
// language of twelve letters, a word for the opcode and a three-letter
// syllable per operand byte. The speech synthesiser knows only these letters.
#pragma once

#include <cstddef>
#include <cstdint>

struct being;

// The letters in the synthesiser's order: four vowels, then eight consonants.
constexpr const char SPEECH_LETTERS[] = "aeiovfstpbjm";
// Room the speech text of a whole program needs; callers pass 4096.
constexpr size_t SPEECH_TEXT_SIZE = 4096;
// Instructions spoken from a program: bytes 0 ... 125.
constexpr int32_t SPEECH_INSTRUCTIONS = 42;

// consonant(x & 7), vowel((x >> 3) & 3), consonant(x >> 5) and a NUL into text
// (size bytes; 4 hold it whole, a smaller buffer gets a cut text). Returns the letters written.
size_t speech_syllable(char *text, size_t size, uint8_t x);
// The phrase of the instruction whose bytes are instruction[0..2] (code, a, b):
// the opcode's word, a space and the syllables of the operands in use.
// Returns the length written without the NUL (at most 13; size bounds it).
size_t speech_instruction(char *text, size_t size, const uint8_t *instruction);
// The speech of a 128-byte program: 42 phrases, "." after every fourth, spaces
// between, then ".\n". Returns the length written without the NUL.
size_t speech_program_text(const uint8_t *program, char *text, size_t size);
// The same for the being's own braincode (social entry 0).
size_t speech_text(being *local, char *text, size_t size);
