#include "entity/speak.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <utility>

#include "toolkit/error.h"
#include "toolkit/write.h"

namespace {

// A letter's position here is its index into the tone and envelope tables, with the vowels first,
// so reordering the string changes the sounds.
constexpr char SPEAK_LETTERS[] = "aeiovfstpbjm";
constexpr int32_t SPEAK_VOWELS = 4;

constexpr std::array<int32_t, 24> speak_tone_table = {175, 178, 180, 183, 185, 188, 191, 193, 196, 199, 202, 205,
                                                      208, 211, 214, 217, 220, 223, 227, 229, 233, 237, 240, 244};
// The largest value may be 15: consonants add 8 to it, and 8 + 15 = 23 is the last entry of the
// tone table.
constexpr std::array<int32_t, 24> speak_index_table = {4, 7,  0, 2,  1, 6,  3, 5,  6, 13, 3, 7,
                                                       0, 14, 1, 12, 9, 11, 2, 15, 4, 10, 5, 8};
// Thirteen values serve twelve letters, because each letter takes its own value and the one after
// it.
constexpr std::array<int32_t, 13> speak_envelope_table = {60000, 45000, 30000, 55000, 30000, 40000, 35000,
                                                          60000, 40000, 20000, 65000, 40000, 30000};

// The frequency is a bin number of the full 32768-sample transform; speak_character divides both
// fields down for shorter characters.
struct speak_tone_entry {
    int32_t frequency;
    int32_t amplitude;
};

using speak_tones = std::array<speak_tone_entry, 4>;

// The four tones of letter i, in the order they are set (a later one on the same bin wins).
constexpr speak_tones speak_letter_tones(int32_t i)
{
    const auto &t = speak_tone_table;
    const auto &x = speak_index_table;
    // For 'a' (i = 0) the bins are 185, 193, 180 and 185 again, so the last tone leaves 50000 in
    // bin 185 in place of 600000.
    if (i < SPEAK_VOWELS)
        return {{{t[x[i]], 600000}, {t[x[i + 1]], 300000}, {t[2 + x[i + 2]], 200000}, {t[3 + x[i + 4]], 50000}}};
    return {{{t[x[i + 4]], 600000}, {t[3 + x[i + 6]], 400000}, {t[8 + x[i + 9]], 100000}, {t[8 + x[i + 11]], 50000}}};
}

int32_t speak_letter_index(uint8_t character)
{
    for (int32_t i = 0; SPEAK_LETTERS[i] != 0; i++)
        if (static_cast<uint8_t>(SPEAK_LETTERS[i]) == character)
            return i;
    return -1;
}

// Lengths are 1, 2 or 4 units, so the sample count stays a power of two, as the transform
// requires.
constexpr uint32_t speak_units(uint8_t character)
{
    switch (character) {
    case 'a':
    case 'e':
    case 'i':
    case 'o': return 2;
    case 'b':
    case 'j':
    case 'p':
    case 't': return 1;
    default: return 4;
    }
}

bool speak_text_end(char c)
{
    return c == 0 || c == '\n' || c == '\r';
}

// exp(2 pi i k / 32768) for k < 16384; smaller transforms take every (32768 / N)th entry.
struct speak_twiddles {
    std::array<double, SPEAK_MAX_SAMPLES / 2> re;
    std::array<double, SPEAK_MAX_SAMPLES / 2> im;
};

// Built on the first call and kept, so later transforms do no trigonometry.
const speak_twiddles &speak_twiddle_table()
{
    static const speak_twiddles table = [] {
        speak_twiddles made{};
        const double step = 2.0 * std::numbers::pi / static_cast<double>(SPEAK_MAX_SAMPLES);
        for (uint32_t k = 0; k < SPEAK_MAX_SAMPLES / 2; k++) {
            made.re[k] = std::cos(step * static_cast<double>(k));
            made.im[k] = std::sin(step * static_cast<double>(k));
        }
        return made;
    }();
    return table;
}

// In-place inverse transform of size n (a power of two up to 32768) with 1/n scaling.
void speak_inverse_fft(double *re, double *im, uint32_t n)
{
    // Puts the entries in bit-reversed order. j counts with the carry running down from the top
    // bit: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from
    // being swapped back.
    for (uint32_t i = 1, j = 0; i < n; i++) {
        uint32_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    const speak_twiddles &twiddle = speak_twiddle_table();
    for (uint32_t length = 2; length <= n; length <<= 1) {
        const uint32_t half = length >> 1;
        // The table holds angles for the largest size, so a shorter stage skips through it: length
        // 2 has stride 16384 and uses only entry 0.
        const uint32_t stride = SPEAK_MAX_SAMPLES / length;
        for (uint32_t start = 0; start < n; start += length) {
            for (uint32_t k = 0; k < half; k++) {
                const double wr = twiddle.re[k * stride];
                const double wi = twiddle.im[k * stride];
                const uint32_t a = start + k;
                const uint32_t b = a + half;
                const double tr = re[b] * wr - im[b] * wi;
                const double ti = re[b] * wi + im[b] * wr;
                // Entry b is written first because it needs the old value of entry a, which the
                // next lines overwrite.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    // Only the real part is scaled, since the callers read nothing else.
    const double scale = 1.0 / static_cast<double>(n);
    for (uint32_t i = 0; i < n; i++)
        re[i] *= scale;
}

void speak_clear(speak_work &work, uint32_t n)
{
    std::memset(work.re.data(), 0, n * sizeof(double));
    std::memset(work.im.data(), 0, n * sizeof(double));
}

void speak_put_u32(uint8_t *out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

void speak_header(uint8_t *header, uint32_t samples)
{
    std::memset(header, 0, SPEAK_HEADER_SIZE);
    std::memcpy(header, "FORM", 4);
    // The FORM size leaves out the first 8 bytes of the file: 54 + 2 * samples - 8.
    speak_put_u32(header + 4, 2 * samples + 46);
    std::memcpy(header + 8, "AIFF", 4);
    std::memcpy(header + 12, "COMM", 4);
    speak_put_u32(header + 16, 18);
    // AIFF numbers are big-endian, so the low byte of each two-byte field is set here: one channel
    // at 21 and 16 bits per sample at 27. The high bytes stay zero from the memset.
    header[21] = 1;
    speak_put_u32(header + 22, samples);
    header[27] = 16;
    // 44100 as an 80-bit extended float: exponent 0x400E is 15 above the bias of 16383, and the
    // mantissa starts with 0xAC44, which is 44100.
    constexpr uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    std::memcpy(header + 28, rate, sizeof(rate));
    std::memcpy(header + 38, "SSND", 4);
    // The extra 8 bytes are the chunk's offset and block size fields, both left zero.
    speak_put_u32(header + 42, 2 * samples + 8);
}

} // namespace

uint32_t speak_character_samples(uint8_t character)
{
    return speak_units(character) * SPEAK_UNIT_SAMPLES;
}

uint32_t speak_character(speak_work &work, uint8_t character, int16_t *samples, int16_t *tone)
{
    const uint32_t n = speak_character_samples(character);
    const int32_t d = static_cast<int32_t>(SPEAK_MAX_SAMPLES / n);
    if (character == ' ' || character == '.') {
        std::memset(samples, 0, n * sizeof(int16_t));
        if (tone)
            std::memset(tone, 0, n * sizeof(int16_t));
        return n;
    }
    // Unknown characters synthesise silence the long way, as letters of all-zero tones.
    const int32_t letter = speak_letter_index(character);
    speak_tones tones{};
    int32_t envelope_first = 0;
    int32_t envelope_second = 0;
    if (letter >= 0) {
        tones = speak_letter_tones(letter);
        envelope_first = speak_envelope_table[static_cast<size_t>(letter)];
        envelope_second = speak_envelope_table[static_cast<size_t>(letter) + 1];
    }
    speak_clear(work, n);
    // A later tone on the same bin replaces the earlier one.
    for (const speak_tone_entry &entry : tones)
        work.re[static_cast<size_t>(entry.frequency / d)] = static_cast<double>(entry.amplitude / d);
    speak_inverse_fft(work.re.data(), work.im.data(), n);
    for (uint32_t i = 0; i < n; i++)
        samples[i] = static_cast<int16_t>(work.re[i]);
    if (tone)
        std::memcpy(tone, samples, n * sizeof(int16_t));

    speak_clear(work, n);
    work.re[1] = static_cast<double>(envelope_first / d);
    work.re[2] = static_cast<double>(envelope_second / d);
    speak_inverse_fft(work.re.data(), work.im.data(), n);
    for (uint32_t i = 0; i < n; i++)
        samples[i] = static_cast<int16_t>(static_cast<double>(samples[i]) * work.re[i]);
    return n;
}

int32_t speak_to_file(error_log *log, const char *file_name, const char *text)
{
    if (text == nullptr)
        text = "";
    uint64_t units = 0;
    for (const char *c = text; !speak_text_end(*c); c++)
        units += speak_units(static_cast<uint8_t>(*c));
    const uint64_t total = units * SPEAK_UNIT_SAMPLES;
    if (static_cast<uint32_t>(total) == 0)
        return error_report(log, "Speaking length is less than one", "entity/speak", __LINE__);
    // The chunk sizes are 32-bit: a longer text could only write a header that lies.
    if (2 * total + 46 > UINT32_MAX)
        return error_report(log, "Speaking length is too long", "entity/speak", __LINE__);
    const uint32_t samples_total = static_cast<uint32_t>(total);
    if (file_name == nullptr)
        return error_report(log, "Failed create speak file!", "entity/speak", __LINE__);

    // The whole file is made in memory first: the writer takes it complete or not at all.
    const size_t file_size = SPEAK_HEADER_SIZE + 2 * static_cast<size_t>(samples_total);
    auto *bytes = static_cast<uint8_t *>(std::malloc(file_size));
    auto *work = static_cast<speak_work *>(std::malloc(sizeof(speak_work)));
    if (bytes == nullptr || work == nullptr) {
        std::free(bytes);
        std::free(work);
        return error_report(log, "Failed create speak file!", "entity/speak", __LINE__);
    }
    speak_header(bytes, samples_total);
    uint8_t *at = bytes + SPEAK_HEADER_SIZE;
    for (const char *c = text; !speak_text_end(*c); c++) {
        const uint32_t n = speak_character(*work, static_cast<uint8_t>(*c), work->samples.data(), nullptr);
        for (uint32_t i = 0; i < n; i++) {
            const auto value = static_cast<uint16_t>(work->samples[i]);
            *at++ = static_cast<uint8_t>(value >> 8);
            *at++ = static_cast<uint8_t>(value);
        }
    }
    const int32_t written = write_file(log, file_name, std::span<const uint8_t>(bytes, file_size));
    std::free(bytes);
    std::free(work);
    if (written != 0)
        return error_report(log, "Failed create speak file!", "entity/speak", __LINE__);
    return 0;
}
