#include "toolkit/object.h"

#include <cstdlib>

#include "toolkit/error.h"
#include "toolkit/io.h"
#include "toolkit/math.h"

namespace {

void object_data_free(int32_t kind, object_data &value)
{
    // Numbers, booleans and empty values own no memory and fall through to the default.
    switch (kind) {
    case OBJECT_STRING: text_free(value.text); break;
    case OBJECT_OBJECT: object_free(value.object); break;
    case OBJECT_ARRAY: object_value_free(value.array); break;
    default: break;
    }
    value.array = nullptr;
}

// The member a setter fills: the object's empty first member, the member whose
// name hash matches, or a new one linked at the end. Matching is by hash alone.
object_member *object_find(object_member *object, const char *name)
{
    // The name is copied before anything is linked, so a failed copy or an empty name leaves the
    // object as it was. On success this same copy becomes the member's name.
    char *copy = text_copy(name);
    if (copy == nullptr)
        return nullptr;
    if (copy[0] == 0) {
        text_free(copy);
        return nullptr;
    }
    const uint32_t hash =
        hash_bytes(reinterpret_cast<const uint8_t *>(copy), static_cast<uint32_t>(text_length(copy, TEXT_BOUND)));
    object_member *member = nullptr;
    if (object == nullptr) {
        // The zeroed block starts as OBJECT_EMPTY with no name and no next, which lets the shared
        // steps below treat new and reused members alike.
        member = static_cast<object_member *>(std::calloc(1, sizeof(object_member)));
    } else if (object->value_kind == OBJECT_EMPTY) {
        member = object;
    } else {
        for (object_member *at = object;; at = at->next) {
            if (at->name_hash == hash) {
                member = at;
                break;
            }
            if (at->next == nullptr) {
                member = static_cast<object_member *>(std::calloc(1, sizeof(object_member)));
                // When the allocation failed this stores the null that was already there, so the
                // list stays intact.
                at->next = member;
                break;
            }
        }
    }
    if (member == nullptr) {
        text_free(copy);
        return nullptr;
    }
    // The name is replaced even when an existing member matched, so two names sharing a hash end
    // up as one member under the later name.
    text_free(member->name);
    member->name = copy;
    member->name_hash = hash;
    return member;
}

// Replaces the member's value, freeing what it held unless the same block is set again.
void object_set(object_member *member, int32_t kind, object_data value)
{
    // Setting the same nested object or array again must not free it, or the member would keep a
    // dangling pointer. Comparing the array field serves for every pointer kind in the union;
    // plain numbers are left out because they own nothing.
    const bool same = member->value_kind == kind && kind != OBJECT_NUMBER && kind != OBJECT_BOOLEAN &&
                      member->value.array == value.array;
    // The old value has to be released under its old kind, before the next lines overwrite both.
    if (!same)
        object_data_free(member->value_kind, member->value);
    member->value_kind = kind;
    member->value = value;
}

struct object_writer {
    file_buffer *buffer;
    bool failed; // a byte could not be written
    error_log *log;
};

void object_put(object_writer &writer, const char *text)
{
    if (!writer.failed && file_put_text(writer.buffer, text, false) != 0)
        writer.failed = true;
}

// Declared ahead because values, members and elements call one another to follow nesting. False
// means that the kind is not writable; a failed write still returns true and is seen in the
// writer's flag.
bool object_write_value(object_writer &writer, int32_t kind, const object_data &value);

void object_write_members(object_writer &writer, const object_member *member)
{
    object_put(writer, "{");
    for (; member != nullptr; member = member->next) {
        object_put(writer, "\"");
        object_put(writer, member->name);
        object_put(writer, "\":");
        // An empty member ends this chain here; the enclosing text carries on.
        if (!object_write_value(writer, member->value_kind, member->value))
            return;
        if (member->next != nullptr)
            object_put(writer, ",");
    }
    object_put(writer, "}");
}

void object_write_elements(object_writer &writer, const object_value *element)
{
    object_put(writer, "[");
    for (; element != nullptr; element = element->next) {
        if (!object_write_value(writer, element->value_kind, element->value))
            return;
        if (element->next != nullptr)
            object_put(writer, ",");
    }
    object_put(writer, "]");
}

bool object_write_value(object_writer &writer, int32_t kind, const object_data &value)
{
    switch (kind) {
    case OBJECT_STRING:
        object_put(writer, "\"");
        object_put(writer, value.text);
        object_put(writer, "\"");
        return true;
    case OBJECT_NUMBER:
        if (!writer.failed && file_put_number(writer.buffer, value.number) != 0)
            writer.failed = true;
        return true;
    case OBJECT_BOOLEAN: object_put(writer, value.number ? "true" : "false"); return true;
    case OBJECT_OBJECT: object_write_members(writer, value.object); return true;
    case OBJECT_ARRAY: object_write_elements(writer, value.array); return true;
    default: error_report(writer.log, "Object kind not found", "toolkit/object", __LINE__); return false;
    }
}

} // namespace

object_member *object_number(object_member *object, const char *name, int32_t number)
{
    object_member *member = object_find(object, name);
    if (member == nullptr)
        return nullptr;
    object_data value{};
    value.number = number;
    object_set(member, OBJECT_NUMBER, value);
    return member;
}

object_member *object_string(object_member *object, const char *name, const char *text)
{
    // Copied before the member is found, so a failed copy links no empty member.
    char *copy = text_copy(text);
    if (copy == nullptr)
        return nullptr;
    object_member *member = object_find(object, name);
    if (member == nullptr) {
        // The text copy has no owner until object_set stores it, so it is released here when no
        // member could be found or made.
        text_free(copy);
        return nullptr;
    }
    object_data value{};
    value.text = copy;
    object_set(member, OBJECT_STRING, value);
    return member;
}

object_member *object_object(object_member *object, const char *name, object_member *nested)
{
    object_member *member = object_find(object, name);
    if (member == nullptr)
        return nullptr;
    object_data value{};
    // A null nested object is accepted and is written as {}.
    value.object = nested;
    object_set(member, OBJECT_OBJECT, value);
    return member;
}

object_member *object_array(object_member *object, const char *name, object_value *array)
{
    object_member *member = object_find(object, name);
    if (member == nullptr)
        return nullptr;
    object_data value{};
    value.array = array;
    object_set(member, OBJECT_ARRAY, value);
    return member;
}

object_value *array_number(int32_t number)
{
    // Zeroed memory leaves next null, so a new element is already a complete array of one.
    auto *element = static_cast<object_value *>(std::calloc(1, sizeof(object_value)));
    if (element == nullptr)
        return nullptr;
    element->value.number = number;
    element->value_kind = OBJECT_NUMBER;
    return element;
}

object_value *array_object(object_member *object)
{
    auto *element = static_cast<object_value *>(std::calloc(1, sizeof(object_value)));
    if (element == nullptr)
        return nullptr;
    element->value.object = object;
    element->value_kind = OBJECT_OBJECT;
    return element;
}

object_value *array_add(object_value *array, object_value *element)
{
    // With no array yet, the caller must keep the returned element as the head. A null element
    // returns null and leaves the array unchanged.
    if (array == nullptr || element == nullptr)
        return element;
    object_value *last = array;
    // The walk starts at the element passed in, so handing over the previously returned element
    // instead of the head appends without crossing the whole list.
    while (last->next != nullptr)
        last = last->next;
    last->next = element;
    return element;
}

void object_free(object_member *root)
{
    while (root != nullptr) {
        // The link is read before its member is freed. Siblings are handled by the loop, so stack
        // use grows with nesting depth and not with list length.
        object_member *next = root->next;
        text_free(root->name);
        object_data_free(root->value_kind, root->value);
        std::free(root);
        root = next;
    }
}

void object_value_free(object_value *array)
{
    while (array != nullptr) {
        object_value *next = array->next;
        object_data_free(array->value_kind, array->value);
        std::free(array);
        array = next;
    }
}

file_buffer *object_write(error_log *log, const void *root, int32_t kind)
{
    if (kind != OBJECT_OBJECT && kind != OBJECT_ARRAY)
        return nullptr;
    object_writer writer{file_buffer_new(), false, log};
    if (writer.buffer == nullptr)
        return nullptr;
    if (kind == OBJECT_OBJECT)
        object_write_members(writer, static_cast<const object_member *>(root));
    else
        object_write_elements(writer, static_cast<const object_value *>(root));
    if (writer.failed) {
        file_buffer_free(writer.buffer);
        return nullptr;
    }
    return writer.buffer;
}
