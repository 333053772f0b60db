// A build-and-write tree of named values, written as one line of compact JSON.
// An object is its first member and an array its first element; both are
// singly linked in the order of adding. The tree owns everything below its
// root: names, texts and nested objects and arrays.
#pragma once

#include <cstdint>

#include "toolkit/file.h"

enum object_kind : int32_t {
    OBJECT_EMPTY = 0, // nothing yet; not writable
    OBJECT_STRING = 1, // an owned copy of a text
    OBJECT_NUMBER = 2, // a signed 32-bit integer
    OBJECT_BOOLEAN = 3, // zero or non-zero, held in number
    OBJECT_OBJECT = 4, // the first member of a nested object
    OBJECT_ARRAY = 5, // the first element of an array
};

struct object_member;
struct object_value;

// What a member or element holds; value_kind says which field is meant.
union object_data {
    int32_t number;
    char *text;
    object_member *object;
    object_value *array;
};

// One array element.
struct object_value {
    object_data value;
    object_value *next;
    int32_t value_kind;
};

// One named member; begins with the same three fields as an element.
struct object_member {
    object_data value;
    object_member *next;
    int32_t value_kind;
    char *name;
    uint32_t name_hash; // hash_bytes of the name's bytes
};

// The four setters: with a null object they start a new one, whose first
// member they return. Otherwise the member whose name hash matches is reused
// in place (its old value freed), or a new member is linked at the end. They
// give null for an empty name or when no memory is left (a nested object or
// array passed in then stays the caller's).
object_member *object_number(object_member *object, const char *name, int32_t number);
object_member *object_string(object_member *object, const char *name, const char *text);
// The member takes ownership of nested (the first member of another object).
object_member *object_object(object_member *object, const char *name, object_member *nested);
// The member takes ownership of array (its first element).
object_member *object_array(object_member *object, const char *name, object_value *array);

// New unlinked elements, or null when no memory is left (array_object's
// object then stays the caller's).
object_value *array_number(int32_t number);
object_value *array_object(object_member *object);
// Links element at the end of array and returns element; with no array the
// element is the array.
object_value *array_add(object_value *array, object_value *element);

// Frees the whole tree below and including root.
void object_free(object_member *root);
void object_value_free(object_value *array);

// A new buffer holding the tree as one line of JSON text (no spaces), with
// location at its end; null for a kind other than OBJECT_OBJECT or OBJECT_ARRAY
// or when the buffer cannot be made. root is the first member (OBJECT_OBJECT)
// or the first element (OBJECT_ARRAY).
file_buffer *object_write(error_log *log, const void *root, int32_t kind);
