// Speech as sound: every letter of a speech text becomes a short tone under a
// slow envelope, made by additive synthesis through an inverse FFT, and the
// whole text is written as a mono 16-bit 44100 Hz AIFF file.
#pragma once

#include <array>
#include <cstdint>

struct error_log;

constexpr uint32_t SPEAK_HEADER_SIZE = 54;
constexpr uint32_t SPEAK_UNIT_SAMPLES = 8192;
constexpr uint32_t SPEAK_MAX_SAMPLES = 32768;

// The working arrays of a synthesis (about 0.5 MB): each caller has its own,
// so two syntheses never share them.
struct speak_work {
    std::array<double, SPEAK_MAX_SAMPLES> re;
    std::array<double, SPEAK_MAX_SAMPLES> im;
    std::array<int16_t, SPEAK_MAX_SAMPLES> samples;
};

// Samples of one character: 16384 for a e i o, 8192 for b j p t, 32768 for anything else.
uint32_t speak_character_samples(uint8_t character);
// Synthesises one character into samples (room for SPEAK_MAX_SAMPLES); when tone is not
// null it also gets the tone before the envelope, working in work. Returns
// the number of samples written.
uint32_t speak_character(speak_work &work, uint8_t character, int16_t *samples, int16_t *tone);
// Writes text (up to its first zero byte or line break) to file_name through
// write_file, whole or not at all. 0, or -1 after a report to log.
[[nodiscard]] int32_t speak_to_file(error_log *log, const char *file_name, const char *text);
