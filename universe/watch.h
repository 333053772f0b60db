// The watch text: the description of one being that the Control view shows
// and the console's stats view prints, with its parts (compass, drive
// summary, friend and enemy lines, memories) for the other views. Building
// the friend and enemy lines also rebuilds the friend and enemy lists that
// the drawing marks on the map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Simulation;
struct being;

constexpr size_t WATCH_TEXT_SIZE = 4096;
// Entries 1-5 of the social graph can be listed.
constexpr uint32_t WATCH_LIST_MAX = 5;

struct watch_name_codes {
    uint16_t first_name;
    uint16_t family_name;
};

// The beings of one friend or enemy list as the last lines named them.
struct watch_list {
    std::array<watch_name_codes, WATCH_LIST_MAX> entries;
    uint32_t count;
};
// The two lists the friend and enemy lines keep (the watch kinds, WATCH_NONE
// ..., are what a watch shows: universe/command_info.h).
constexpr int32_t WATCH_LIST_FRIENDS = 0;
constexpr int32_t WATCH_LIST_ENEMIES = 1;

// Three characters of the sixteen-point compass: "E  " for 0 (east), "S  " for 64.
const char *watch_compass_text(uint8_t facing);
// "Mixed drives", "Find food", "Find friends", "Find rest", "Find mate" or "No Drive".
const char *watch_drive_text(const being *local);

// Writes the watch text of local, named name, into text (size bytes, from its
// start; cut rather than overrun). The command state's watch_length ends as
// the length written. A null being reports "No being for stats" and writes nothing.
void watch_write(Simulation *group, const char *name, being *local, char *text, size_t size);

// Appends the friend (list WATCH_LIST_FRIENDS) or enemy lines of local at *length,
// the first line with prefix before its number, and refills that list of group.
void watch_social_lines(Simulation *group, const being *local, int32_t list, const char *prefix, char *text,
                        size_t size, size_t *length);
// Appends "  description\n" for each episodic memory with a description.
void watch_episodic_lines(Simulation *group, const being *local, char *text, size_t size, size_t *length);

// Entries of group's friend or enemy list kept by the last watch_social_lines.
uint32_t watch_list_count(const Simulation *group, int32_t list);
// The being of group named by entry k of the list, or null when none has those codes.
being *watch_list_being(Simulation *group, int32_t list, uint32_t k);
