// The JSON writer fed trees that the input spells out, with names and texts
// of every byte value. A mirror of each tree is kept beside it; whenever no
// text holds a quote, a backslash or a control byte (the writer adds no
// escapes, so callers never store those), the output is read back by a
// strict parser of this harness and must be the mirror exactly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_world.h"
#include "toolkit/math.h"
#include "toolkit/object.h"

namespace {

// The input acts as a small program: its first byte picks the root's kind, and each later action
// byte makes the builder add a number or text, open a nested object or array, or close the
// innermost one. The builder keeps a stack of open frames and applies each step twice, to the
// toolkit's tree and to the mirror. Frames still open when the input ends are closed before
// writing, so the root holds the whole tree. The written bytes are then parsed into a second
// mirror and compared, unless an unclean text has switched that off.
constexpr size_t INPUT_LIMIT = 1 << 16;
// Counts open frames, the root included. With 48 open, the innermost container is at parser depth
// 47 and its numbers and texts at 48, within the parser's own bound of 50.
constexpr size_t DEPTH_LIMIT = 48;

// ---- the mirror ----

struct mirror {
    // Fields a kind does not use must keep these defaults, because the comparison looks at each
    // field whatever the kind.
    int32_t kind = OBJECT_OBJECT;
    int32_t number = 0;
    std::string text;
    std::vector<std::string> names; // objects: one per member
    // In an object values[i] belongs to names[i], so both vectors grow together; an array leaves
    // names empty.
    std::vector<std::unique_ptr<mirror>> values;
};

// Order counts: members must come back in the sequence in which they were first set. The size
// check comes first so that the loop can index both sides.
bool operator==(const mirror &a, const mirror &b)
{
    if (a.kind != b.kind || a.number != b.number || a.text != b.text || a.names != b.names ||
        a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); i++)
        if (!(*a.values[i] == *b.values[i]))
            return false;
    return true;
}

uint32_t name_hash(const std::string &name)
{
    return hash_bytes(reinterpret_cast<const uint8_t *>(name.data()), static_cast<uint32_t>(name.size()));
}

// The setters' rule: a name whose hash is already there replaces that
// member's name and value in place; a new one is appended.
void mirror_set(mirror &object, const std::string &name, std::unique_ptr<mirror> value)
{
    const uint32_t hash = name_hash(name);
    for (size_t i = 0; i < object.names.size(); i++) {
        // Compares hashes, not names, so two different names that share a hash also count as one
        // member, and the later spelling wins.
        if (name_hash(object.names[i]) == hash) {
            object.names[i] = name;
            object.values[i] = std::move(value);
            return;
        }
    }
    object.names.push_back(name);
    object.values.push_back(std::move(value));
}

bool clean_text(const std::string &text)
{
    // The cast matters where char is signed: a byte such as 0xE9 would be negative and look like a
    // control byte. Bytes from 0x7F up count as clean.
    for (const char c : text)
        if (c == '"' || c == '\\' || static_cast<uint8_t>(c) < 0x20)
            return false;
    return true;
}

// ---- the strict parser ----

struct parser {
    // The unread bytes are [at, end). A failed read leaves the position wherever it stopped, so
    // the parse is abandoned rather than retried.
    const uint8_t *at;
    const uint8_t *end;

    bool take(uint8_t byte)
    {
        if (at < end && *at == byte) {
            at++;
            return true;
        }
        return false;
    }

    // Appends to the output, so callers pass an empty string. A text that runs into the end of the
    // data fails at the closing quote.
    bool string(std::string &out)
    {
        if (!take('"'))
            return false;
        while (at < end && *at != '"') {
            if (*at == '\\' || *at < 0x20)
                return false;
            out.push_back(static_cast<char>(*at++));
        }
        return take('"');
    }

    bool number(int32_t &out)
    {
        const bool negative = take('-');
        if (at == end || *at < '0' || *at > '9')
            return false;
        // A lone 0 is a number, but 07 is refused.
        if (*at == '0' && at + 1 < end && at[1] >= '0' && at[1] <= '9')
            return false;
        int64_t value = 0;
        while (at < end && *at >= '0' && *at <= '9') {
            value = value * 10 + (*at++ - '0');
            // The bound is one above INT32_MAX so that the digits of -2147483648 get through;
            // without a minus the same digits are refused after the sign is applied. Stopping here
            // also keeps a long run of digits from overflowing the 64-bit value.
            if (value > 2147483648LL)
                return false;
        }
        value = negative ? -value : value;
        if (value > INT32_MAX)
            return false;
        out = static_cast<int32_t>(value);
        return true;
    }

    // Recursive descent with no skipping of spaces, so any stray byte between tokens fails. The
    // depth test bounds the recursion, and the end test must come before the first look at the
    // byte.
    bool value(mirror &out, size_t depth)
    {
        if (depth > DEPTH_LIMIT + 2 || at == end)
            return false;
        if (*at == '{') {
            out.kind = OBJECT_OBJECT;
            at++;
            if (take('}'))
                return true;
            do {
                std::string name;
                if (!string(name) || !take(':'))
                    return false;
                auto member = std::make_unique<mirror>();
                if (!value(*member, depth + 1))
                    return false;
                // Repeated names are kept as separate members, so a writer that emitted a replaced
                // member twice would differ from the mirror.
                out.names.push_back(name);
                out.values.push_back(std::move(member));
            } while (take(','));
            return take('}');
        }
        if (*at == '[') {
            out.kind = OBJECT_ARRAY;
            at++;
            if (take(']'))
                return true;
            // A comma must be followed by another value: in [1,] the closing bracket reaches the
            // number reader and is refused.
            do {
                auto element = std::make_unique<mirror>();
                if (!value(*element, depth + 1))
                    return false;
                out.values.push_back(std::move(element));
            } while (take(','));
            return take(']');
        }
        if (*at == '"') {
            out.kind = OBJECT_STRING;
            return string(out.text);
        }
        // Whatever opens no object, array or text must be a number, so words such as true or null
        // are refused.
        out.kind = OBJECT_NUMBER;
        return number(out.number);
    }
};

// ---- the builder driven by the input ----

struct input_reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    // Past the end this yields zeros, so an action cut short still completes: a number with only
    // the byte 0x01 left becomes 0x01000000.
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t number()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; i++)
            value = value << 8 | byte();
        return static_cast<int32_t>(value);
    }
    // A text as a C string sees it: up to the first NUL.
    std::string text(uint8_t longest)
    {
        // A length byte of 35 with a longest of 15 gives 35 % 16 = 3. The unsigned 1u widens the
        // sum, so a longest of 255 divides by 256 and not by zero.
        const uint8_t length = static_cast<uint8_t>(byte() % (longest + 1u));
        std::string text;
        bool ended = false;
        for (uint8_t i = 0; i < length; i++) {
            const uint8_t c = byte();
            // Bytes after a NUL are still consumed, so the length byte alone decides where the
            // next action starts.
            ended = ended || c == 0;
            if (!ended)
                text.push_back(static_cast<char>(c));
        }
        return text;
    }
};

// One open object or array: the tree's first member or element, its mirror,
// and the name it will take in the object around it.
struct frame {
    // The kind decides which of the two pointers is used; the other stays null. They are plain
    // pointers that the frame does not free, so a closed frame's tree must be handed on or freed
    // by hand.
    int32_t kind;
    object_member *members = nullptr;
    object_value *elements = nullptr;
    std::unique_ptr<mirror> shadow;
    std::string name;
};

struct builder {
    std::vector<frame> open;
    // Once false it stays false for this input, even if the unclean member is replaced later.
    bool clean = true;

    void note(const std::string &text) { clean = clean && clean_text(text); }

    void add_number(int32_t value, const std::string &name)
    {
        frame &top = open.back();
        auto shadow = std::make_unique<mirror>();
        shadow->kind = OBJECT_NUMBER;
        shadow->number = value;
        if (top.kind == OBJECT_OBJECT) {
            object_member *member = object_number(top.members, name.c_str(), value);
            // The setter must refuse an empty name and accept any other. On refusal the mirror and
            // the clean flag are left alone, since nothing entered the tree.
            FUZZ_CHECK((member == nullptr) == name.empty());
            if (member == nullptr)
                return;
            note(name);
            // Only the first member is stored as the head; later calls pass that head to the
            // setter.
            if (top.members == nullptr)
                top.members = member;
            mirror_set(*top.shadow, name, std::move(shadow));
        } else {
            object_value *element = array_number(value);
            FUZZ_CHECK(element != nullptr);
            if (top.elements == nullptr)
                top.elements = element;
            else
                FUZZ_CHECK(array_add(top.elements, element) == element);
            top.shadow->values.push_back(std::move(shadow));
        }
    }

    void add_string(const std::string &name, const std::string &text)
    {
        frame &top = open.back();
        object_member *member = object_string(top.members, name.c_str(), text.c_str());
        FUZZ_CHECK((member == nullptr) == name.empty());
        if (member == nullptr)
            return;
        note(name);
        note(text);
        if (top.members == nullptr)
            top.members = member;
        auto shadow = std::make_unique<mirror>();
        shadow->kind = OBJECT_STRING;
        shadow->text = text;
        mirror_set(*top.shadow, name, std::move(shadow));
    }

    void begin(int32_t kind, const std::string &name)
    {
        frame nested{kind};
        nested.shadow = std::make_unique<mirror>();
        nested.shadow->kind = kind;
        nested.name = name;
        open.push_back(std::move(nested));
    }

    // Hands the innermost open object or array to the one around it; with an
    // empty name the setter refuses it and it stays ours to free.
    void end()
    {
        frame done = std::move(open.back());
        open.pop_back();
        frame &top = open.back();
        // The reference is taken after the pop, so it names the surrounding frame. The caller
        // keeps at least two frames open, as the root has nothing around it.
        if (top.kind == OBJECT_ARRAY) {
            // Arrays hold numbers and objects only.
            object_value *element = array_object(done.members);
            // An object without members arrives here as a null pointer and must still become an
            // element.
            FUZZ_CHECK(element != nullptr);
            if (top.elements == nullptr)
                top.elements = element;
            else
                array_add(top.elements, element);
            top.shadow->values.push_back(std::move(done.shadow));
            return;
        }
        object_member *member = done.kind == OBJECT_OBJECT
                                    ? object_object(top.members, done.name.c_str(), done.members)
                                    : object_array(top.members, done.name.c_str(), done.elements);
        FUZZ_CHECK((member == nullptr) == done.name.empty());
        if (member == nullptr) {
            // One of these two pointers is null, as the frame filled only the one for its kind.
            // Texts inside the refused container were noted while it was open, so they can still
            // switch off the comparison.
            object_free(done.members);
            object_value_free(done.elements);
            return;
        }
        note(done.name);
        if (top.members == nullptr)
            top.members = member;
        mirror_set(*top.shadow, done.name, std::move(done.shadow));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > INPUT_LIMIT)
        return 0;
    error_log *log = fuzz_world::reports();
    input_reader input{data, size};
    builder tree;
    const int32_t root_kind = input.byte() & 1 ? OBJECT_ARRAY : OBJECT_OBJECT;
    tree.begin(root_kind, "");

    while (input.more()) {
        const bool in_object = tree.open.back().kind == OBJECT_OBJECT;
        const uint8_t action = input.byte() % 5;
        switch (action) {
        case 0: {
            const std::string name = in_object ? input.text(15) : "";
            tree.add_number(input.number(), name);
            break;
        }
        case 1:
            if (in_object) {
                const std::string name = input.text(15);
                tree.add_string(name, input.text(255));
            } else {
                tree.add_number(input.number(), "");
            }
            break;
        case 2:
        case 3:
            if (tree.open.size() < DEPTH_LIMIT) {
                const std::string name = in_object ? input.text(15) : "";
                // An array inside an array cannot be built: its elements are numbers and objects.
                const bool array = in_object && action == 3;
                tree.begin(array ? OBJECT_ARRAY : OBJECT_OBJECT, name);
            }
            break;
        default:
            if (tree.open.size() > 1)
                tree.end();
            break;
        }
    }
    while (tree.open.size() > 1)
        tree.end();

    frame &root = tree.open.back();
    const void *first =
        root_kind == OBJECT_OBJECT ? static_cast<const void *>(root.members) : static_cast<const void *>(root.elements);
    file_buffer *written = object_write(log, first, root_kind);
    FUZZ_CHECK(written != nullptr);
    FUZZ_CHECK(written->location < written->size);
    if (tree.clean) {
        parser reader{written->data, written->data + written->location};
        mirror read_back;
        FUZZ_CHECK(reader.value(read_back, 0));
        FUZZ_CHECK(reader.at == reader.end);
        FUZZ_CHECK(read_back == *root.shadow);
    }
    file_buffer_free(written);
    object_free(root.members);
    object_value_free(root.elements);
    return 0;
}
