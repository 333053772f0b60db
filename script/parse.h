// Quillscript parsing: the name table, the compiled script record, the parser
// that turns a script text into token code and a number table, and the table
// of script errors shared with the interpreter and the bindings.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/file.h"

struct script_run_state;
struct being;
struct error_log;
struct script_trace;

constexpr int32_t SCRIPT_NAME_COUNT = 256;
constexpr int32_t SCRIPT_NAME_SIZE = 32;
constexpr int32_t SCRIPT_NUMBER_COUNT = 256;
constexpr int32_t SCRIPT_TOKEN_LIMIT = 30; // longest token run, in bytes
constexpr int32_t SCRIPT_CODE_START = 4; // the code part begins after its length

// Fixed regions of the name table.
constexpr int32_t SCRIPT_KEYWORD_COUNT = 4; // function, run, while, if
constexpr int32_t SCRIPT_LAST_OUTPUT = 41; // 4-41 may be read, never set
constexpr int32_t SCRIPT_FIRST_INPUT = 42;
constexpr int32_t SCRIPT_MAIN_NAME = 112; // "being", the main function
constexpr int32_t SCRIPT_FIXED_NAMES = 113; // user names start here

// Names of the table by index (the fixed part).
enum script_name : int32_t {
    SCRIPT_FUNCTION = 0,
    SCRIPT_RUN,
    SCRIPT_WHILE,
    SCRIPT_IF,
    SCRIPT_VECTOR_X,
    SCRIPT_VECTOR_Y,
    SCRIPT_RANDOM,
    SCRIPT_WATER_LEVEL,
    SCRIPT_BIOLOGY_AREA,
    SCRIPT_BIOLOGY_HEIGHT,
    SCRIPT_BIOLOGY_WATER,
    SCRIPT_BIOLOGY_MOVING_SUN,
    SCRIPT_BIOLOGY_TOTAL_SUN,
    SCRIPT_BIOLOGY_SALT,
    SCRIPT_BIOLOGY_BUSH,
    SCRIPT_BIOLOGY_GRASS,
    SCRIPT_BIOLOGY_TREE,
    SCRIPT_BIOLOGY_SEAWEED,
    SCRIPT_BIOLOGY_ROCKPOOL,
    SCRIPT_BIOLOGY_BEACH,
    SCRIPT_BIOLOGY_INSECT,
    SCRIPT_BIOLOGY_MOUSE,
    SCRIPT_BIOLOGY_PARROT,
    SCRIPT_BIOLOGY_LIZARD,
    SCRIPT_BIOLOGY_EAGLE,
    SCRIPT_BIOLOGY_OUTPUT,
    SCRIPT_HUNGRY,
    SCRIPT_ENERGY,
    SCRIPT_LOCATION_Z,
    SCRIPT_TEST_Z,
    SCRIPT_IS_VISIBLE,
    SCRIPT_TIME,
    SCRIPT_DATE,
    SCRIPT_CURRENT_BEING,
    SCRIPT_NUMBER_BEINGS,
    SCRIPT_LOCATION_X,
    SCRIPT_LOCATION_Y,
    SCRIPT_STATE,
    SCRIPT_ID_NUMBER,
    SCRIPT_DATE_OF_BIRTH,
    SCRIPT_IS_ERROR,
    SCRIPT_WEATHER,
    SCRIPT_BRAIN_VALUE,
    SCRIPT_VECTOR_ANGLE,
    SCRIPT_FACING,
    SCRIPT_SPEED,
    SCRIPT_ENERGY_DELTA,
    SCRIPT_HONOR,
    SCRIPT_PARASITES,
    SCRIPT_HEIGHT,
    SCRIPT_FIRST_NAME,
    SCRIPT_FAMILY_NAME_ONE,
    SCRIPT_FAMILY_NAME_TWO,
    SCRIPT_GOAL_TYPE,
    SCRIPT_GOAL_X,
    SCRIPT_GOAL_Y,
    SCRIPT_DRIVE_HUNGER,
    SCRIPT_DRIVE_SOCIAL,
    SCRIPT_DRIVE_FATIGUE,
    SCRIPT_DRIVE_SEX,
    SCRIPT_BRAIN_X,
    SCRIPT_BRAIN_Y,
    SCRIPT_BRAIN_Z,
    SCRIPT_SELECT_BEING,
    SCRIPT_TEST_X,
    SCRIPT_TEST_Y,
    SCRIPT_BIOLOGY_OPERATOR,
    SCRIPT_POSTURE,
    SCRIPT_PREFERENCE_MATE_HEIGHT_MALE,
    SCRIPT_PREFERENCE_MATE_HEIGHT_FEMALE,
    SCRIPT_PREFERENCE_MATE_PIGMENT_MALE,
    SCRIPT_PREFERENCE_MATE_PIGMENT_FEMALE,
    SCRIPT_PREFERENCE_MATE_HAIR_MALE,
    SCRIPT_PREFERENCE_MATE_HAIR_FEMALE,
    SCRIPT_PREFERENCE_MATE_FRAME_MALE,
    SCRIPT_PREFERENCE_MATE_FRAME_FEMALE,
    SCRIPT_PREFERENCE_GROOM_MALE,
    SCRIPT_PREFERENCE_GROOM_FEMALE,
    SCRIPT_PREFERENCE_ANECDOTE_EVENT,
    SCRIPT_PREFERENCE_ANECDOTE_AFFECT,
    SCRIPT_PREFERENCE_CHAT,
    SCRIPT_ATTENTION_ACTOR_INDEX,
    SCRIPT_ATTENTION_EPISODE_INDEX,
    SCRIPT_ATTENTION_BODY_INDEX,
    SCRIPT_SHOUT_CONTENT,
    SCRIPT_SHOUT_HEARD,
    SCRIPT_SHOUT_COUNTER,
    SCRIPT_SHOUT_VOLUME,
    SCRIPT_SHOUT_FAMILY_FIRST,
    SCRIPT_SHOUT_FAMILY_LAST,
    SCRIPT_SOCIAL_GRAPH_LOCATION_X,
    SCRIPT_SOCIAL_GRAPH_LOCATION_Y,
    SCRIPT_SOCIAL_GRAPH_TIME,
    SCRIPT_SOCIAL_GRAPH_DATE,
    SCRIPT_SOCIAL_GRAPH_ATTRACTION,
    SCRIPT_SOCIAL_GRAPH_FOF,
    SCRIPT_SOCIAL_GRAPH_FAMILIARITY,
    SCRIPT_SOCIAL_GRAPH_FIRST_NAME,
    SCRIPT_SOCIAL_GRAPH_FAMILY_FIRST,
    SCRIPT_SOCIAL_GRAPH_FAMILY_LAST,
    SCRIPT_MEMORY_LOCATION_X,
    SCRIPT_MEMORY_LOCATION_Y,
    SCRIPT_MEMORY_TIME,
    SCRIPT_MEMORY_DATE,
    SCRIPT_MEMORY_FIRST_NAME_ZERO,
    SCRIPT_MEMORY_FAMILY_FIRST_ZERO,
    SCRIPT_MEMORY_FAMILY_LAST_ZERO,
    SCRIPT_MEMORY_FIRST_NAME_ONE,
    SCRIPT_MEMORY_FAMILY_FIRST_ONE,
    SCRIPT_MEMORY_FAMILY_LAST_ONE,
    SCRIPT_MEMORY_EVENT,
    SCRIPT_MEMORY_AFFECT,
    SCRIPT_BEING,
};
static_assert(SCRIPT_BEING == SCRIPT_MAIN_NAME);

// Token code bytes; a name, number or operator byte is followed by its index.
constexpr uint8_t SCRIPT_TOKEN_NAME = 't';
constexpr uint8_t SCRIPT_TOKEN_NUMBER = 'n';
constexpr uint8_t SCRIPT_TOKEN_OPERATOR = '=';

enum script_operator : int32_t {
    SCRIPT_OP_MINUS = 0,
    SCRIPT_OP_PLUS,
    SCRIPT_OP_MULTIPLY,
    SCRIPT_OP_AND,
    SCRIPT_OP_XOR,
    SCRIPT_OP_OR,
    SCRIPT_OP_GREATER,
    SCRIPT_OP_LESS,
    SCRIPT_OP_EQUAL,
    SCRIPT_OP_NOT_EQUAL,
    SCRIPT_OP_LOGICAL_AND,
    SCRIPT_OP_LOGICAL_OR,
    SCRIPT_OP_DIVIDE,
    SCRIPT_OP_MODULUS,
    SCRIPT_OP_SHIFT_RIGHT,
    SCRIPT_OP_SHIFT_LEFT,
    SCRIPT_OP_LESS_EQUAL,
    SCRIPT_OP_GREATER_EQUAL,
    SCRIPT_OP_ASSIGN,
    SCRIPT_OPERATOR_COUNT
};

// Operator texts by index.
extern const std::array<const char *, SCRIPT_OPERATOR_COUNT> script_operators;

// 256 names of 32 bytes, NUL-padded.
using script_name_table = std::array<std::array<char, SCRIPT_NAME_SIZE>, SCRIPT_NAME_COUNT>;

// A name table as each parse begins it: the 113 fixed names in order, the
// rest empty; a parse adds its user names from 113 on. The owner of a loaded
// script keeps its table (a world keeps one).
void script_names_reset(script_name_table *names);

// Value of a token (type byte, index byte): 0 and the value, -1 on failure.
using script_get_value_operation = int32_t (*)(script_run_state *state, uint8_t type, uint8_t index, int32_t *value);
// Sets variable index to value: 0, -1 on failure.
using script_set_variable_operation = int32_t (*)(script_run_state *state, int32_t index, int32_t value);
// Fills the run's variables from the running being / writes them back.
using script_hook = void (*)(script_run_state *state, being *local);

// A loaded program. code: bytes 0-3 the length L of the code part (these four
// bytes included, little-endian), token code from 4 to L - 1, then the count N
// of numbers (index 0 included) and the numbers 1 .. N - 1, four bytes each,
// little-endian. The interpreter reloads numbers from that tail every run.
struct compiled_script {
    file_buffer *code;
    std::array<int32_t, SCRIPT_NUMBER_COUNT> numbers;
    script_name_table *names;
    error_log *log; // where the script's errors are reported (its world's)
    script_trace *trace; // the trace its runs write, or null
    int32_t main_name; // 112
    int32_t last_output; // 41
    int32_t keyword_count; // 4
    script_set_variable_operation set_variable;
    script_get_value_operation get_value;
    // Not part of the file image: the simulation's hooks around each being's run
    // (null for none).
    script_hook before_run;
    script_hook after_run;
};

// Parses the script text: text->location is the text's length; the buffer is
// compacted in place (size and location change). Returns a new record owned by
// the caller (free with script_free), or null after a script error 1-7
// reported to log, which also takes the errors of the script's runs. The
// caller sets last_output, keyword_count, the operations and the trace.
[[nodiscard]] compiled_script *script_parse(error_log *log, file_buffer *text, int32_t main_name,
                                            script_name_table *names);

// Ends the script's trace, frees the code and the record; null is ignored.
void script_free(compiled_script *script);

// Script errors, by code.
enum script_error_code : int32_t {
    SCRIPT_ERROR_UNKNOWN = 0,
    SCRIPT_ERROR_NUMBER_EXPECTED = 1,
    SCRIPT_ERROR_NUMBER_RANGE = 2,
    SCRIPT_ERROR_MAX_NUMBERS = 3,
    SCRIPT_ERROR_MAX_SIZE = 4,
    SCRIPT_ERROR_MAX_VARIABLES = 5,
    SCRIPT_ERROR_SYNTAX_BUFFER = 6,
    SCRIPT_ERROR_SYNTAX_CONVERT = 7,
    SCRIPT_ERROR_SELECTED_RANGE = 8,
    SCRIPT_ERROR_COORDINATES_RANGE = 9,
    SCRIPT_ERROR_VALUE_RANGE = 10,
    SCRIPT_ERROR_TOO_MANY_CLOSE = 11,
    SCRIPT_ERROR_MAX_BRACES = 12,
    SCRIPT_ERROR_FIRST_VALUE = 13,
    SCRIPT_ERROR_SECOND_VALUE = 14,
    SCRIPT_ERROR_MISSING_EQUALS = 15,
    SCRIPT_ERROR_NO_COMMAND = 16,
    SCRIPT_ERROR_WRONG_END = 17,
    SCRIPT_ERROR_LINE_START = 18,
    SCRIPT_ERROR_OUTPUT_SET = 19,
    SCRIPT_ERROR_IF_WHILE_BRACKET = 20,
    SCRIPT_ERROR_FUNCTION_NOT_VARIABLE = 21,
    SCRIPT_ERROR_NON_FUNCTION = 22,
    SCRIPT_ERROR_FUNCTION_PRIOR = 23,
    SCRIPT_ERROR_FUNCTION_RANGE = 24,
    SCRIPT_ERROR_WITHOUT_SEMICOLON = 25,
    SCRIPT_ERROR_WITHOUT_BRACE = 26,
    SCRIPT_ERROR_FUNCTION_SETTING = 27,
    SCRIPT_ERROR_MAIN_START = 28,
    SCRIPT_ERROR_CODE_AFTER_MAIN = 29,
    SCRIPT_ERROR_NO_CLOSE = 30,
    SCRIPT_ERROR_CODE_OUTSIDE = 31,
    SCRIPT_ERROR_INPUT_WITHOUT_EQUALS = 32,
    SCRIPT_ERROR_ASSIGN_FAILED = 33,
    SCRIPT_ERROR_SYNTAX_INTERPRET = 34,
    SCRIPT_ERROR_NO_MAIN = 35,
};

struct script_error_entry {
    int32_t code; // -1 ends the table
    const char *message; // as reported
    const char *explanation; // kept with the table, never shown
};

// The 36 entries by code, then the end entry of code -1.
extern const std::array<script_error_entry, 37> script_error_table;

// Message of an error code; an unlisted code gives the message of code 0.
const char *script_error_message(int32_t code);

// Reports the message of code to the running script's log; for the traced
// being it also ends the trace with the error. Returns -1.
int32_t script_error(script_run_state *state, int32_t code);
// The same while parsing, before any run: reported to log.
int32_t script_parse_error(error_log *log, int32_t code);
