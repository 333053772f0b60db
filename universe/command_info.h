// Console operations: running for a time, stepping, the logging interval and
// the periodic watch output, listings and rankings of beings, the views of one
// named being, and the speech files. Every operation has the command shape of
// universe/command.h and writes its results through the output it is given.
#pragma once

#include <cstdint>

#include "universe/command.h"

struct being;
struct error_log;
struct Simulation;

// Time units of run and interval.
constexpr int32_t TIME_UNIT_MINUTE = 0;
constexpr int32_t TIME_UNIT_HOUR = 1;
constexpr int32_t TIME_UNIT_DAY = 2;
constexpr int32_t TIME_UNIT_MONTH = 3;
constexpr int32_t TIME_UNIT_YEAR = 4;
constexpr int32_t TIME_UNITS = 5;

// What the periodic watch output shows.
constexpr int32_t WATCH_NONE = 0;
constexpr int32_t WATCH_STATS = 1;
constexpr int32_t WATCH_GRAPH = 2;
constexpr int32_t WATCH_EPISODIC = 3;
constexpr int32_t WATCH_BRAINCODE = 4;
constexpr int32_t WATCH_PROBES = 5;
constexpr int32_t WATCH_APPEARANCE = 6;
constexpr int32_t WATCH_SPEECH = 7;
constexpr int32_t WATCH_PATHOGEN = 8;
constexpr int32_t WATCH_STATES = 9;

// Minutes between two watch outputs at start; also the length of a step.
constexpr uint32_t COMMAND_LOG_INTERVAL = 60;

struct command_info_state {
    uint32_t log_interval; // minutes
    int32_t watch_kind; // WATCH_NONE ... WATCH_STATES
    int32_t watch_busy; // a watch output is being written
};

// The watch settings of group (interval 60, nothing watched at start).
command_info_state *command_info_get(Simulation *group);

// Minutes of a unit (1, 60, 1440, 40320, 524160) and its text (" mins" ... " years").
uint32_t time_unit_minutes(int32_t unit);
const char *time_unit_text(int32_t unit);
// "COUNT [UNIT]", words separated by spaces or tabs: a whole number, then
// m, h/H, d/D, M or y/Y, or a word containing min, hour, hr, day, mon, year or
// yr in any case (days when the unit is left out). 0 with *count and *unit
// set; -1 after reporting what is accepted, for no count, a decimal point, an
// unknown unit, a third word, or more than 4294967295 minutes in all (to log).
int32_t time_parse(error_log *log, const char *text, uint32_t *count, int32_t *unit);
// time_parse without the report: null with *count and *unit set, or the
// message time_parse would report.
const char *time_read(const char *text, uint32_t *count, int32_t *unit);

// 0 for an argument containing off, 0, false or no; else 1 for on, 1, true
// or yes; else -1 (also for a null argument).
int32_t command_on_off(const char *argument);

// Called after every cycle of run and step with the minutes done and the
// length (0 for a run forever); may stop the loop with command_stop or by
// clearing the running flag. Null (the default) calls nothing. Each world
// has its own.
using command_progress = void (*)(Simulation *group, uint64_t done, uint64_t total);
void command_progress_set(Simulation *group, command_progress progress);

// The periodic output of the watched kind: the being-states table or the view
// of the selected being, handed to output. WATCH_NONE writes nothing.
void watch_output(Simulation *group, command_output output);

// ---- run control ----
// "run 2 days", "run 6 hours", "run forever": one cycle a minute, the watch
// output after minute 0, every log_interval-th minute and once at the end.
int32_t command_run(Simulation *group, const char *argument, command_output output);
// One logging interval of cycles, then the watch output.
int32_t command_step(Simulation *group, const char *argument, command_output output);
// Sets the logging interval from a time ("interval 2 hours") or shows it.
int32_t command_interval(Simulation *group, const char *argument, command_output output);
// Episodic event lines to the output: on (all), social, off.
int32_t command_event(Simulation *group, const char *argument, command_output output);
int32_t command_logging(Simulation *group, const char *argument, command_output output);
// Chooses what the periodic output shows: off, state(s), a being's name, or a view word.
int32_t command_watch(Simulation *group, const char *argument, command_output output);

// ---- listings ----
int32_t command_sim(Simulation *group, const char *argument, command_output output);
int32_t command_memory(Simulation *group, const char *argument, command_output output);
// Names three to a line, each padded to 24 characters.
int32_t command_list(Simulation *group, const char *argument, command_output output);
// The ten most honored (argument fem, male, juv or chil filters).
int32_t command_top(Simulation *group, const char *argument, command_output output);
// The ten names found most in their owners' own memories.
int32_t command_epic(Simulation *group, const char *argument, command_output output);
// How much braincode the pairs of beings share, by block length 3-8.
int32_t command_idea(Simulation *group, const char *argument, command_output output);
// The selected being's name.
int32_t command_ape(Simulation *group, const char *argument, command_output output);
// Byte offsets of the being record's fields, on standard output.
int32_t command_debug(Simulation *group, const char *argument, command_output output);
// The simulation token table (or one token of it), on standard output.
int32_t command_file(Simulation *group, const char *argument, command_output output);
// The selected being's speech into the AIFF file named by the argument.
int32_t command_speak(Simulation *group, const char *argument, command_output output);
// The fixed alphabet text into the AIFF file named by the argument.
int32_t command_alpha(Simulation *group, const char *argument, command_output output);

// ---- views of one being (argument: part of its name; none: the selected being, with a title) ----
int32_t command_stats(Simulation *group, const char *argument, command_output output);
int32_t command_graph(Simulation *group, const char *argument, command_output output);
int32_t command_episodic(Simulation *group, const char *argument, command_output output);
int32_t command_braincode(Simulation *group, const char *argument, command_output output);
int32_t command_probes(Simulation *group, const char *argument, command_output output);
int32_t command_speech(Simulation *group, const char *argument, command_output output);
int32_t command_pathogen(Simulation *group, const char *argument, command_output output);
int32_t command_appearance(Simulation *group, const char *argument, command_output output);
int32_t command_genome(Simulation *group, const char *argument, command_output output);

// The braincode listing of local: the header as line -1, then lines 0-21,
// each own instruction beside the attended entry's (also drawn by the Terrain view).
using command_listing_line = void (*)(int32_t line, const char *text, void *data);
void command_braincode_listing(being *local, command_listing_line line, void *data);

// The fixed text that alpha speaks.
extern const char *const COMMAND_ALPHABET_TEXT;
