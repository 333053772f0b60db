#include "script/parse.h"

#include <cstring>
#include <new>

#include "script/interpret.h"
#include "toolkit/error.h"
#include "toolkit/math.h"

namespace {

// A name's position here is the index written into the token code, so the order must match enum
// script_name and the regions in the header: 0-3 keywords, 4-41 read only, 42 onwards settable,
// with "being" last at 112. Too few strings would still compile but leave null pointers for
// make_name_table to copy from.
constexpr std::array<const char *, SCRIPT_FIXED_NAMES> fixed_names = {
    "function",
    "run",
    "while",
    "if",
    "vector_x",
    "vector_y",
    "random",
    "water_level",
    "biology_area",
    "biology_height",
    "biology_water",
    "biology_moving_sun",
    "biology_total_sun",
    "biology_salt",
    "biology_bush",
    "biology_grass",
    "biology_tree",
    "biology_seaweed",
    "biology_rockpool",
    "biology_beach",
    "biology_insect",
    "biology_mouse",
    "biology_parrot",
    "biology_lizard",
    "biology_eagle",
    "biology_output",
    "hungry",
    "energy",
    "location_z",
    "test_z",
    "is_visible",
    "time",
    "date",
    "current_being",
    "number_beings",
    "location_x",
    "location_y",
    "state",
    "id_number",
    "date_of_birth",
    "is_error",
    "weather",
    "brain_value",
    "vector_angle",
    "facing",
    "speed",
    "energy_delta",
    "honor",
    "parasites",
    "height",
    "first_name",
    "family_name_one",
    "family_name_two",
    "goal_type",
    "goal_x",
    "goal_y",
    "drive_hunger",
    "drive_social",
    "drive_fatigue",
    "drive_sex",
    "brain_x",
    "brain_y",
    "brain_z",
    "select_being",
    "test_x",
    "test_y",
    "biology_operator",
    "posture",
    "preference_mate_height_male",
    "preference_mate_height_female",
    "preference_mate_pigment_male",
    "preference_mate_pigment_female",
    "preference_mate_hair_male",
    "preference_mate_hair_female",
    "preference_mate_frame_male",
    "preference_mate_frame_female",
    "preference_groom_male",
    "preference_groom_female",
    "preference_anecdote_event",
    "preference_anecdote_affect",
    "preference_chat",
    "attention_actor_index",
    "attention_episode_index",
    "attention_body_index",
    "shout_content",
    "shout_heard",
    "shout_counter",
    "shout_volume",
    "shout_family_first",
    "shout_family_last",
    "social_graph_location_x",
    "social_graph_location_y",
    "social_graph_time",
    "social_graph_date",
    "social_graph_attraction",
    "social_graph_fof",
    "social_graph_familiarity",
    "social_graph_first_name",
    "social_graph_family_first",
    "social_graph_family_last",
    "memory_location_x",
    "memory_location_y",
    "memory_time",
    "memory_date",
    "memory_first_name_zero",
    "memory_family_first_zero",
    "memory_family_last_zero",
    "memory_first_name_one",
    "memory_family_first_one",
    "memory_family_last_one",
    "memory_event",
    "memory_affect",
    "being",
};

constexpr const char *contact_line = "Please contact the Quillmoor developers.";

// The classes decide where one token ends and the next begins. CLASS_NONE stands only before the
// first byte, and CLASS_QUOTE is assigned by parse_into, never by class_of.
enum byte_class : int32_t {
    CLASS_NONE = 0,
    CLASS_QUOTE,
    CLASS_OPEN_BRACE,
    CLASS_CLOSE_BRACE,
    CLASS_OPEN_BRACKET,
    CLASS_CLOSE_BRACKET,
    CLASS_SEMICOLON,
    CLASS_OPERATOR,
    CLASS_NUMBER,
    CLASS_NAME,
    CLASS_INVALID,
};

// Digits are a class of their own even after a letter, so goal2 becomes the name goal followed by
// the number 2. A space, a control byte or a byte of 128 and above is invalid when it gets here
// outside quotes.
byte_class class_of(uint8_t byte)
{
    switch (byte) {
    case '{': return CLASS_OPEN_BRACE;
    case '}': return CLASS_CLOSE_BRACE;
    case '(': return CLASS_OPEN_BRACKET;
    case ')': return CLASS_CLOSE_BRACKET;
    case ';': return CLASS_SEMICOLON;
    case '=':
    case '&':
    case '|':
    case '^':
    case '!':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '<':
    case '>': return CLASS_OPERATOR;
    default: break;
    }
    if (byte >= '0' && byte <= '9') {
        return CLASS_NUMBER;
    }
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_') {
        return CLASS_NAME;
    }
    return CLASS_INVALID;
}

struct parser {
    compiled_script *script;
    error_log *log;
    script_name_table *names;
    // Names in use, fixed ones included, and so also the index the next new name gets.
    int32_t name_count;
    // Numbers in use, counting index 0, which holds the value 0 from the start.
    int32_t number_count;
};

int32_t put_byte(parser &p, uint8_t byte)
{
    if (file_put_byte(p.script->code, byte) != 0) {
        return script_parse_error(p.log, SCRIPT_ERROR_MAX_SIZE);
    }
    return 0;
}

int32_t put_indexed(parser &p, uint8_t type, int32_t index)
{
    if (put_byte(p, type) != 0) {
        return -1;
    }
    // The cast loses nothing: names and numbers have at most 256 entries, so an index is at most
    // 255, and operators have 19.
    return put_byte(p, static_cast<uint8_t>(index));
}

// Index of value in the number table, adding it when new; -1 when full.
int32_t store_number(parser &p, int32_t value)
{
    for (int32_t i = 0; i < p.number_count; i++) {
        if (p.script->numbers[static_cast<size_t>(i)] == value) {
            return i;
        }
    }
    if (p.number_count >= SCRIPT_NUMBER_COUNT) {
        return script_parse_error(p.log, SCRIPT_ERROR_MAX_NUMBERS);
    }
    p.script->numbers[static_cast<size_t>(p.number_count)] = value;
    return p.number_count++;
}

int32_t emit_name(parser &p, const std::array<char, SCRIPT_NAME_SIZE> &token)
{
    for (int32_t i = 0; i < p.name_count; i++) {
        if (std::memcmp((*p.names)[static_cast<size_t>(i)].data(), token.data(), SCRIPT_NAME_SIZE) == 0) {
            return put_indexed(p, SCRIPT_TOKEN_NAME, i);
        }
    }
    if (p.name_count >= SCRIPT_NAME_COUNT) {
        return script_parse_error(p.log, SCRIPT_ERROR_MAX_VARIABLES);
    }
    (*p.names)[static_cast<size_t>(p.name_count)] = token;
    return put_indexed(p, SCRIPT_TOKEN_NAME, p.name_count++);
}

int32_t emit_number(parser &p, const std::array<char, SCRIPT_NAME_SIZE> &token, int32_t length)
{
    // Wider than the value, so that no literal past 2147483647 can wrap back into range.
    uint64_t value = 0;
    for (int32_t i = 0; i < length; i++) {
        value = value * 10u + static_cast<uint32_t>(token[static_cast<size_t>(i)] - '0');
        if (value > INT32_MAX) {
            return script_parse_error(p.log, SCRIPT_ERROR_NUMBER_RANGE);
        }
    }
    const int32_t index = store_number(p, static_cast<int32_t>(value));
    if (index < 0) {
        return -1;
    }
    return put_indexed(p, SCRIPT_TOKEN_NUMBER, index);
}

// A quoted text survives only as its hash, stored as an ordinary number that may be negative. The
// token still has its quote marks, so they are part of what is hashed; code that compares against
// such a value must hash the text with them.
int32_t emit_quote(parser &p, const std::array<char, SCRIPT_NAME_SIZE> &token)
{
    const int32_t index = store_number(p, static_cast<int32_t>(hash_fnv1(token.data())));
    if (index < 0) {
        return -1;
    }
    return put_indexed(p, SCRIPT_TOKEN_NUMBER, index);
}

int32_t emit_operator(parser &p, const std::array<char, SCRIPT_NAME_SIZE> &token, int32_t length)
{
    for (int32_t i = 0; i < SCRIPT_OPERATOR_COUNT; i++) {
        const char *text = script_operators[static_cast<size_t>(i)];
        if (static_cast<int32_t>(std::strlen(text)) == length &&
            std::memcmp(text, token.data(), static_cast<size_t>(length)) == 0) {
            return put_indexed(p, SCRIPT_TOKEN_OPERATOR, i);
        }
    }
    return script_parse_error(p.log, SCRIPT_ERROR_SYNTAX_BUFFER);
}

int32_t emit_run(parser &p, byte_class kind, const std::array<char, SCRIPT_NAME_SIZE> &token, int32_t length)
{
    switch (kind) {
    case CLASS_NAME: return emit_name(p, token);
    case CLASS_NUMBER: return emit_number(p, token, length);
    case CLASS_QUOTE: return emit_quote(p, token);
    case CLASS_OPERATOR: return emit_operator(p, token, length);
    default:
        // Brackets, braces and semicolons stand for themselves in the code, one byte each with no
        // index, so "))" gives two bytes.
        for (int32_t i = 0; i < length; i++) {
            if (put_byte(p, static_cast<uint8_t>(token[static_cast<size_t>(i)])) != 0) {
                return -1;
            }
        }
        return 0;
    }
}

// Overwrites four bytes that already exist, low byte first; the overload taking a parser appends
// them instead.
void put_word(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

int32_t put_word(parser &p, uint32_t value)
{
    uint8_t bytes[4];
    put_word(bytes, value);
    for (uint8_t byte : bytes) {
        if (put_byte(p, byte) != 0) {
            return -1;
        }
    }
    return 0;
}

int32_t parse_into(parser &p, const uint8_t *text, uint32_t size)
{
    std::array<char, SCRIPT_NAME_SIZE> token{};
    int32_t length = 0;
    byte_class current = CLASS_NONE;
    bool in_quotes = false;

    for (uint32_t i = 0; i < size; i++) {
        const uint8_t byte = text[i];
        byte_class kind;
        if (byte == '"') {
            in_quotes = !in_quotes;
            kind = CLASS_QUOTE;
        } else if (in_quotes) {
            kind = CLASS_QUOTE;
        } else {
            kind = class_of(byte);
            if (kind == CLASS_INVALID) {
                return script_parse_error(p.log, SCRIPT_ERROR_SYNTAX_CONVERT);
            }
        }
        if (kind != current && length > 0) {
            if (emit_run(p, current, token, length) != 0) {
                return -1;
            }
            token.fill(0);
            length = 0;
        }
        current = kind;
        if (length >= SCRIPT_TOKEN_LIMIT) {
            return script_parse_error(p.log, SCRIPT_ERROR_MAX_SIZE);
        }
        token[static_cast<size_t>(length++)] = static_cast<char>(byte);
    }
    if (length > 0 && emit_run(p, current, token, length) != 0) {
        return -1;
    }

    file_buffer *code = p.script->code;
    put_word(code->data, code->location);
    if (put_word(p, static_cast<uint32_t>(p.number_count)) != 0) {
        return -1;
    }
    for (int32_t i = 1; i < p.number_count; i++) {
        if (put_word(p, static_cast<uint32_t>(p.script->numbers[static_cast<size_t>(i)])) != 0) {
            return -1;
        }
    }
    return 0;
}

} // namespace

// The position is the index stored in the token code and must match enum script_operator.
// Inserting or reordering a text changes the meaning of code already compiled.
const std::array<const char *, SCRIPT_OPERATOR_COUNT> script_operators = {
    "-", "+", "*", "&", "^", "|", ">", "<", "==", "!=", "&&", "||", "/", "%", ">>", "<<", "<=", ">=", "=",
};

const std::array<script_error_entry, 37> script_error_table = {{
    {0, "Unknown error", contact_line},
    {1, "Number expected", "A non-numeric character is included in a number string."},
    {2, "Number out of range", "Number does not fit in the range"},
    {3, "Maximum numbers reached", contact_line},
    {4, "Maximum script size reached", contact_line},
    {5, "Maximum variables reached", contact_line},
    {6, "Unknown syntax (parser buffer)", "Syntax is incorrect"},
    {7, "Unknown syntax (parser convert)", "Syntax is incorrect"},
    {8, "Selected entity out of range", "Selected entity is outside the bounds of the number of entities."},
    {9, "Coordinates out of range", "Coordinates outside the prescribed range."},
    {10, "Value out of range", "Value outside the presecribed range."},
    {11, "Too many }",
     "You have closed too many braces. Go back to the code and see if there is an erroneous additional } in the "
     "code."},
    {12, "Maximum braces reached", contact_line},
    {13, "First value failed",
     "Something is wrong with the first value of an equality, if or while operation. It could be the first and "
     "only value in this function."},
    {14, "Second value failed",
     "Something is wrong with the second number/variable value of an equality, if or while operation."},
    {15, "Unknown syntax (missing =)", "Syntax is incorrect"},
    {16, "Unknown syntax (no command)", "Syntax is incorrect"},
    {17, "Wrong end", "A bracket or colon was expected but not found."},
    {18, "Line start incorrect",
     "A line of code begins incorrectly. It could start with a number or an operator when if/while or a "
     "variable was expected."},
    {19, "Output set as input variable", "An output only variable is attempting to be set."},
    {20, "if/while not followed by {",
     "All if/while statements require a bracket following the if/while (allowing for any amount of whitespace "
     "too)."},
    {21, "Function isn't variable", "Function must not be a special term."},
    {22, "Non-function applied", "Expecting a function."},
    {23, "Function defined prior", "Single function definition only."},
    {24, "Function out of range", "Function defined outside the range of the code presented."},
    {25, "Without ;", "Semi-colon required."},
    {26, "Without {",
     "All if/while statements expect what is executed through the bracket enclosed statement being correct to "
     "be followed by inclusive braces { }. There is no single line if or while statements without { } in "
     "Quillscript."},
    {27, "Function setting failed", "Function could not be set."},
    {28, "Error starting main", "Main could not be started."},
    {29, "Code after main", "All the code in Quillscript must exist before the end of main."},
    {30, "No } to end of file",
     "Based on the final main function it is expected that the last meaningful character will be }."},
    {31, "Code outside function", "All code in Quillscript needs to exist within functions."},
    {32, "Input variable without equals", "All variables set require an equals following the variable."},
    {33, "Assign value failed", "Something is wrong with the variable set by an equality."},
    {34, "Unknown syntax (from interpret)", "Syntax is incorrect"},
    {35, "No main code", "Quillscript requires a main function."},
    {-1, nullptr, nullptr},
}};

void script_names_reset(script_name_table *names)
{
    *names = script_name_table{};
    for (size_t i = 0; i < fixed_names.size(); i++) {
        std::strncpy((*names)[i].data(), fixed_names[i], SCRIPT_NAME_SIZE - 1);
    }
}

const char *script_error_message(int32_t code)
{
    for (const script_error_entry &entry : script_error_table) {
        // The end entry must be caught before codes are compared, or a request for -1 would return
        // its null message.
        if (entry.code == -1) {
            break;
        }
        if (entry.code == code) {
            return entry.message;
        }
    }
    return script_error_table[0].message;
}

int32_t script_error(script_run_state *state, int32_t code)
{
    const char *message = script_error_message(code);
    script_trace_error(state, message);
    error_log *log = state != nullptr && state->script != nullptr ? state->script->log : nullptr;
    return error_report(log, message, "script/parse", __LINE__);
}

int32_t script_parse_error(error_log *log, int32_t code)
{
    return error_report(log, script_error_message(code), "script/parse", __LINE__);
}

compiled_script *script_parse(error_log *log, file_buffer *text, int32_t main_name, script_name_table *names)
{
    if (text == nullptr || text->data == nullptr || names == nullptr || main_name < 0 ||
        main_name >= SCRIPT_NAME_COUNT) {
        error_report(log, "No code provided", "script/parse", __LINE__);
        return nullptr;
    }
    // The text's length is its location; compaction works on size bytes.
    if (text->location < text->size) {
        text->size = text->location;
    }
    text->location = 0;
    file_compact(text);

    compiled_script *script = new (std::nothrow) compiled_script{};
    if (script == nullptr) {
        script_parse_error(log, SCRIPT_ERROR_MAX_SIZE);
        return nullptr;
    }
    script->code = file_buffer_new();
    if (script->code == nullptr) {
        delete script;
        script_parse_error(log, SCRIPT_ERROR_MAX_SIZE);
        return nullptr;
    }
    script->log = log;
    script->code->location = SCRIPT_CODE_START;
    script->names = names;
    script->main_name = main_name;
    script->last_output = SCRIPT_LAST_OUTPUT;
    script->keyword_count = SCRIPT_KEYWORD_COUNT;

    parser p{script, log, names, main_name + 1, 1};
    if (parse_into(p, text->data, text->size) != 0) {
        file_buffer_free(script->code);
        delete script;
        return nullptr;
    }
    return script;
}

void script_free(compiled_script *script)
{
    if (script == nullptr) {
        return;
    }
    script_trace_free(script->trace);
    file_buffer_free(script->code);
    delete script;
}
