#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "support/land.h"
#include "entity/being.h"
#include "entity/speech.h"
#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace speech_test {

namespace {

std::string phrase(uint8_t code, uint8_t a, uint8_t b)
{
    const uint8_t instruction[3] = {code, a, b};
    // The longest phrase expected here, "favos vovvov", needs 12 characters and a NUL, so 16 bytes
    // cut no case short.
    char text[16];
    const size_t length = speech_instruction(text, sizeof text, instruction);
    EXPECT_EQ(length, std::strlen(text));
    return text;
}

std::string syllable(uint8_t x)
{
    char text[4];
    EXPECT_EQ(speech_syllable(text, sizeof text, x), 3u);
    return text;
}

} // namespace

TEST(SpeechSyllable, LowBitsConsonantMiddleVowelHighConsonant)
{
    EXPECT_EQ(syllable(0), "vov");
    EXPECT_EQ(syllable(255), "mam");
    EXPECT_EQ(syllable(7), "mov");
    EXPECT_EQ(syllable(8), "vev");
    // From the low end, 011 gives t, 10 gives i and 101 gives b, so the letters run opposite to
    // the written bits.
    EXPECT_EQ(syllable(0xB3), "tib"); // 101 10 011
    EXPECT_EQ(syllable(0x20), "vof");
}

TEST(SpeechSyllable, ShortBufferStaysTerminated)
{
    char text[2] = {'x', 'x'};
    // Room for one letter and the NUL: the result counts letters written, not the three wanted.
    EXPECT_EQ(speech_syllable(text, sizeof text, 255), 1u);
    EXPECT_STREQ(text, "m");
    char untouched = 'x';
    EXPECT_EQ(speech_syllable(&untouched, 0, 255), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST(SpeechInstruction, Phrases)
{
    // The low six bits modulo 30 choose the word. Adding 64 (flag I) or 128 (flag J) leaves the
    // word as it is.
    struct {
        uint8_t code, a, b;
        const char *expected;
    } const cases[] = {
        {0, 0, 0, "a vovvov"},
        {76, 255, 0, "ova mam"}, // INV with flag I speaks a only
        {12, 255, 7, "ova mov"}, // INV without flag I speaks b only
        {12 + 128, 0, 255, "ova mam"}, // flag J does not choose for INV
        {15, 1, 8, "om fovvev"},
        {63, 0, 255, "vos vovmam"}, // (63 & 63) mod 30 = 3
        {30, 0, 0, "a vovvov"}, // opcodes wrap at 30
        {2 + 64 + 128, 7, 0, "mam movvov"},
        {29, 0, 0, "ovma vovvov"},
        {23, 0, 0, "favos vovvov"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(phrase(c.code, c.a, c.b), c.expected) << "code " << int(c.code);
}

TEST(SpeechText, AllZeroProgram)
{
    std::array<uint8_t, 128> program{};
    char text[SPEECH_TEXT_SIZE];
    const size_t length = speech_program_text(program.data(), text, sizeof text);

    std::string expected;
    // 128 bytes hold 42 whole instructions, and the two bytes left over are not spoken. Four
    // phrases make a sentence: ten full ones, then one of two phrases.
    for (int i = 0; i < 10; i++)
        expected += "a vovvov a vovvov a vovvov a vovvov. ";
    expected += "a vovvov a vovvov.\n";
    EXPECT_EQ(std::string(text), expected);
    EXPECT_EQ(length, expected.size());
}

TEST(SpeechText, OnlyTheTwelveLettersSpacesAndStops)
{
    random_seed seed = {0x1234, 0xBEEF};
    for (int round = 0; round < 20; round++) {
        std::array<uint8_t, 128> program;
        for (auto &byte : program)
            byte = static_cast<uint8_t>(random_next(seed));
        char text[SPEECH_TEXT_SIZE];
        const size_t length = speech_program_text(program.data(), text, sizeof text);
        ASSERT_GT(length, 2u);
        ASSERT_EQ(text[length - 1], '\n');
        ASSERT_EQ(text[length - 2], '.');
        int spaces = 0;
        int stops = 0;
        for (size_t i = 0; i + 1 < length; i++) {
            const char c = text[i];
            if (c == ' ')
                spaces++;
            else if (c == '.')
                stops++;
            else
                ASSERT_NE(std::strchr(SPEECH_LETTERS, c), nullptr) << "letter " << c;
        }
        // one space inside each phrase and one between phrases
        EXPECT_EQ(spaces, 42 + 41);
        EXPECT_EQ(stops, 11);
    }
}

TEST(SpeechText, SmallBufferIsCutNotOverrun)
{
    std::array<uint8_t, 128> program{};
    char text[12];
    std::memset(text, 'x', sizeof text);
    // Only 10 of the 12 bytes are offered: nine characters and the NUL end at text[9], so text[10]
    // shows any overrun.
    EXPECT_EQ(speech_program_text(program.data(), text, 10), 9u);
    EXPECT_STREQ(text, "a vovvov ");
    EXPECT_EQ(text[10], 'x');
}

TEST(SpeechText, SpeaksTheOwnProgramNotTheAttendedOne)
{
    auto local = std::make_unique<being>();
    *local = being{};
    // Speaking this slot would begin with "vos mammam" (63 mod 30 = 3), so the opening characters
    // tell which program was read.
    local->events.social[1].braincode.fill(255);
    local->braindata.attention[1] = 1;
    char text[SPEECH_TEXT_SIZE];
    speech_text(local.get(), text, sizeof text);
    EXPECT_EQ(std::string(text, 9), "a vovvov ");
    local->events.social[0].braincode[0] = 76;
    local->events.social[0].braincode[1] = 255;
    speech_text(local.get(), text, sizeof text);
    EXPECT_EQ(std::string(text, 8), "ova mam ");
}

} // namespace speech_test
