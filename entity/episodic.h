// Episodic memory: twelve remembered events per being (what, with whom,
// where, when, how it felt). New events replace weaker ones, feelings fade
// toward neutral every awake cycle, groom and chat memories can become
// intentions, memories can be told to another being with distortion, and
// each can be described as a sentence with how long ago it happened.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entity/being.h"

struct error_log;
struct land_record;
struct population;

// EPISODIC_SIZE entries per being (entity/being.h); AFFECT_NEUTRAL is a neutral feeling.
constexpr uint8_t EPISODIC_INTENTION = 128; // added to a kind to mark an intention
constexpr size_t EPISODIC_TEXT_SIZE = 4096; // a description fits in this

// Event kinds 1..42; 0 is an empty entry.
enum episodic_event : uint8_t {
    EVENT_NONE = 0,
    EVENT_EAT = 1,
    EVENT_MATE = 2,
    EVENT_HIT = 3,
    EVENT_HIT_BY = 4,
    EVENT_SWIM = 5,
    EVENT_GROOM = 6,
    EVENT_GROOMED = 7,
    EVENT_CHAT = 8,
    EVENT_SHOUT = 9,
    EVENT_BIRTH = 10,
    EVENT_CARRIED = 11,
    EVENT_CARRIED_BY = 12,
    EVENT_SUCKLED = 13,
    EVENT_SUCKLED_BY = 14,
    EVENT_SEEK_MATE = 15,
    EVENT_WHACKED = 16,
    EVENT_WHACKED_BY = 17,
    EVENT_HURLED = 18,
    EVENT_HURLED_BY = 19,
    EVENT_HUGGED = 20,
    EVENT_HUGGED_BY = 21,
    EVENT_PRODDED = 22,
    EVENT_PRODDED_BY = 23,
    EVENT_DRAG = 24,
    EVENT_BRANDISH = 25,
    EVENT_DROP = 26,
    EVENT_PICKEDUP = 27,
    EVENT_GIVEN = 28,
    EVENT_GIVEN_BY = 29,
    EVENT_CHEW = 30,
    EVENT_BASH_OBJECTS = 31,
    EVENT_FISH = 32,
    EVENT_SMILED = 33,
    EVENT_SMILED_BY = 34,
    EVENT_GLOWERED = 35,
    EVENT_GLOWERED_BY = 36,
    EVENT_PATTED = 37,
    EVENT_PATTED_BY = 38,
    EVENT_POINT = 39,
    EVENT_POINTED_BY = 40,
    EVENT_TICKLED = 41,
    EVENT_TICKLED_BY = 42,
    EVENTS = 43
};

// Stores an event in the being's memory unless it is asleep. affect is the
// signed feeling (stored + 16384); names of index 0 are the subject's, of
// index 1 the other being's (or 0). Returns the entry index, or -1 when the
// being is asleep or every fitting entry holds a stronger memory. A kind of 0
// or 43 and more is reported ("Event outside scope") but still stored.
// The entry is stamped with the clock of pop's land, and a changed entry is
// told to pop's event receiver.
int32_t episodic_remember(const population &pop, being *local, uint8_t kind, int32_t affect, uint16_t first_name0,
                          uint16_t family_name0, uint16_t first_name1, uint16_t family_name1, uint16_t arg,
                          uint8_t food);
// The being itself as subject, other's names as index 1 (0 and 0 when other is null).
int32_t episodic_interaction(const population &pop, being *local, const being *other, uint8_t kind, int32_t affect,
                             uint16_t arg);
// The being itself as subject, nobody else involved.
int32_t episodic_self(const population &pop, being *local, uint8_t kind, int32_t affect, uint16_t arg);
// "Was eating": affect = energy gained, the food kind kept with it.
int32_t episodic_food(const population &pop, being *local, int32_t energy, uint8_t food);

// Entry index 0..11 a memory of kind, affect and subject names would take, or -1
// when it would be dropped.
int32_t episodic_choose_slot(uint8_t kind, int32_t affect, uint16_t first_name0, uint16_t family_name0,
                             const being *local);

// Per-being pass of the cycle (before the universal cycle); acts on awake
// beings only: own intentions expire when their time has passed, standing
// groom and chat intentions move the matching learned preference, and every
// feeling fades one step toward neutral, by the clock of pop's land; data is not used.
void episodic_cycle(const population &pop, being *local, void *data);

// Turns the groom or chat memory at index (0..11) into an intention with arg,
// or refreshes it if it already is one, stamped with the clock of pop's land.
// True when an intention was made or refreshed.
bool episodic_make_intention(const population &pop, being *local, int32_t index, uint16_t arg);

// The teller passes its attended memory (attention index 2) to the listener,
// perhaps changing its kind and strength. True when it was stored.
bool episodic_tell_memory(being *teller, being *listener);

// Sentence for the memory at index (0..11) into text (size bytes, NUL included),
// with how long ago it was by the land's clock; empty for an empty entry or
// one about another subject. True when the sentence names another being.
bool episodic_describe(error_log *log, const land_record *land, const being *local, int32_t index, char *text,
                       size_t size);

// How long ago (day, minute) was, seen from now: " now", " a minute ago",
// " a few minutes ago", " 5 minutes ago", " an hour ago", " 2 hours ago",
// " yesterday", " 3 days ago". Returns the length written.
size_t episodic_time_text(uint32_t date, uint32_t time, uint32_t date_now, uint32_t time_now, char *text, size_t size);

// Gene values 0..15 of the genes that set how fast bad feelings recover and good ones fade.
uint8_t episodic_recovery_gene(const being *local);
uint8_t episodic_fading_gene(const being *local);
