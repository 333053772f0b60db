/*
 * Spells braincode as pronounceable text. speech_text hands a being's program to
 * speech_program_text, which builds each phrase in a small local buffer and joins the phrases with
 * stops and spaces. Letters reach the caller's text through append, which carries the running
 * length and cuts at the buffer's end, so the functions return what was stored rather than what
 * was wanted.
 */
#include "entity/speech.h"

#include <array>

#include "entity/being.h"
#include "entity/braincode.h"

namespace {

constexpr std::array<char, 8> consonants = {'v', 'f', 's', 't', 'p', 'b', 'j', 'm'};
constexpr std::array<char, 4> vowels = {'o', 'e', 'i', 'a'};

// Indexed by opcode without a check, so an opcode must stay below 30. The longest word has five
// letters, which makes a phrase at most 5 + 1 + 6 = 12 characters and fits the 16-byte phrase
// buffer.
constexpr std::array<const char *, 30> words = {
    "a",  "o",  "mam", "vos", "sie", "fes", "feo", "mas", "vam",   "amo",   "sam",   "mao",  "ova",  "eef",  "fee",
    "om", "ov", "fi",  "im",  "se",  "es",  "os",  "is",  "favos", "vamos", "famov", "iema", "iova", "iafi", "ovma"};

constexpr uint8_t opcode_inv = 12;

// Appends source at *length, never past size - 1; keeps text terminated.
void append(char *text, size_t size, const char *source, size_t *length)
{
    // The + 1 reserves the terminator's byte. It needs a size above zero, which the callers check
    // first.
    while (*source != 0 && *length + 1 < size)
        text[(*length)++] = *source++;
    text[*length] = 0;
}

} // namespace

size_t speech_syllable(char *text, size_t size, uint8_t x)
{
    if (size == 0)
        return 0;
    // All eight bits are used, so different bytes give different syllables: 77 has the fields 5, 1
    // and 2 and reads "bes".
    const char syllable[4] = {consonants[x & 7], vowels[(x >> 3) & 3], consonants[x >> 5], 0};
    size_t length = 0;
    append(text, size, syllable, &length);
    return length;
}

size_t speech_instruction(char *text, size_t size, const uint8_t *instruction)
{
    if (size == 0)
        return 0;
    const uint8_t code = instruction[0];
    const uint8_t opcode = braincode_opcode_of(code);
    char syllable[4];
    size_t length = 0;
    text[0] = 0;
    append(text, size, words[opcode], &length);
    append(text, size, " ", &length);
    // INV uses only one operand, the one its flag I picks; every other
    // instruction speaks both.
    if (opcode == opcode_inv) {
        const bool first = (code & BRAINCODE_FLAG_I) != 0;
        speech_syllable(syllable, sizeof syllable, first ? instruction[1] : instruction[2]);
        append(text, size, syllable, &length);
        return length;
    }
    speech_syllable(syllable, sizeof syllable, instruction[1]);
    append(text, size, syllable, &length);
    speech_syllable(syllable, sizeof syllable, instruction[2]);
    append(text, size, syllable, &length);
    return length;
}

size_t speech_program_text(const uint8_t *program, char *text, size_t size)
{
    if (size == 0)
        return 0;
    char phrase[16];
    size_t length = 0;
    text[0] = 0;
    // 42 instructions of three bytes take 126 bytes, so the last two bytes of a 128-byte program
    // are not spoken.
    for (int32_t i = 0; i < SPEECH_INSTRUCTIONS; i++) {
        speech_instruction(phrase, sizeof phrase, program + 3 * i);
        append(text, size, phrase, &length);
        if ((i + 1) % 4 == 0)
            append(text, size, ".", &length);
        if (i + 1 < SPEECH_INSTRUCTIONS)
            append(text, size, " ", &length);
    }
    // 42 is not a multiple of 4, so the last phrase has no stop yet and this one is not doubled.
    append(text, size, ".\n", &length);
    return length;
}

size_t speech_text(being *local, char *text, size_t size)
{
    return speech_program_text(local->events.social[0].braincode.data(), text, size);
}
