// Speech as sound: every letter of a speech text becomes a short tone under a
// slow envelope, made by additive synthesis through an inverse FFT, and the
// whole text is written as a mono 16-bit 44100 Hz AIFF file.
#pragma once

#include <cstdint>

constexpr uint32_t SPEAK_HEADER_SIZE = 54;
constexpr uint32_t SPEAK_UNIT_SAMPLES = 8192;
constexpr uint32_t SPEAK_MAX_SAMPLES = 32768;

// Samples of one character: 16384 for a e i o, 8192 for b j p t, 32768 for anything else.
uint32_t speak_character_samples(uint8_t character);
// Synthesises one character into samples (room for SPEAK_MAX_SAMPLES); when tone is not
// null it also gets the tone before the envelope. Returns the number of samples written.
// Not reentrant: one set of working arrays serves every call.
uint32_t speak_character(uint8_t character, int16_t *samples, int16_t *tone);
// Writes text (up to its first zero byte or line break) to file_name through
// write_file, whole or not at all. 0, or -1 after a report.
[[nodiscard]] int32_t speak_to_file(const char *file_name, const char *text);
