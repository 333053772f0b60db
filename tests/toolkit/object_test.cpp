#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolkit/math.h"
#include "toolkit/object.h"
#include "support/reports.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace object_test {

namespace {

std::string written(const void *root, int32_t kind, error_log *log = nullptr)
{
    file_buffer *buffer = object_write(log, root, kind);
    if (buffer == nullptr)
        return "<none>";
    std::string text(reinterpret_cast<const char *>(buffer->data), buffer->location);
    file_buffer_free(buffer);
    return text;
}

} // namespace

TEST(Object, WritesOneCompactLine)
{
    object_value *array = array_add(nullptr, array_number(2));
    array_add(array, array_number(3));
    object_member *root = object_number(nullptr, "a", 1);
    object_array(root, "b", array);
    object_object(root, "c", object_string(nullptr, "d", "x"));
    EXPECT_EQ(written(root, OBJECT_OBJECT), "{\"a\":1,\"b\":[2,3],\"c\":{\"d\":\"x\"}}");
    object_free(root);
}

TEST(Object, SettingANameAgainReplacesInPlace)
{
    object_member *root = object_string(nullptr, "a", "first");
    object_number(root, "b", 2);
    object_member *again = object_string(root, "a", "second");
    EXPECT_EQ(again, root);
    // The old value of any kind is released (the leak check sees it).
    object_array(root, "b", array_add(nullptr, array_number(9)));
    object_object(root, "b", object_number(nullptr, "n", 1));
    object_number(root, "b", -5);
    object_number(root, "c", static_cast<int32_t>(4294967295u));
    EXPECT_EQ(written(root, OBJECT_OBJECT), "{\"a\":\"second\",\"b\":-5,\"c\":-1}");
    object_free(root);
}

TEST(Object, SetterResultsAndOwnership)
{
    EXPECT_EQ(object_number(nullptr, "", 1), nullptr);
    EXPECT_EQ(object_number(nullptr, nullptr, 1), nullptr);

    char text[] = "abc";
    object_member *root = object_string(nullptr, "name", text);
    text[0] = 'z'; // the member keeps its own copy
    object_member *flag = object_number(root, "flag", 1);
    // The member starts as a number and its kind is switched by hand; 1 and 0 are then written as
    // true and false.
    flag->value_kind = OBJECT_BOOLEAN;
    object_member *off = object_number(root, "off", 0);
    off->value_kind = OBJECT_BOOLEAN;
    EXPECT_EQ(written(root, OBJECT_OBJECT), "{\"name\":\"abc\",\"flag\":true,\"off\":false}");
    EXPECT_EQ(root->name_hash, hash_bytes(reinterpret_cast<const uint8_t *>("name"), 4));
    EXPECT_EQ(written(root, OBJECT_STRING), "<none>");
    object_free(root);
}

TEST(Object, ArraysOfObjects)
{
    object_value *array = array_add(nullptr, array_object(object_number(nullptr, "i", 0)));
    // Adding to an existing array returns the new element, not the head, so the head must be kept
    // separately.
    EXPECT_EQ(array_add(array, array_object(object_number(nullptr, "i", 1))), array->next);
    array_add(array, array_number(-2));
    EXPECT_EQ(written(array, OBJECT_ARRAY), "[{\"i\":0},{\"i\":1},-2]");
    object_value_free(array);
}

TEST(Object, EmptyMemberStopsItsChainOnly)
{
    error_log log{};
    reports_clear(&log);
    object_member *inner = object_number(nullptr, "y", 1);
    object_number(inner, "w", 2)->value_kind = OBJECT_EMPTY;
    object_number(inner, "v", 3);
    object_member *root = object_object(nullptr, "x", inner);
    object_number(root, "z", 4);
    EXPECT_EQ(written(root, OBJECT_OBJECT, &log), "{\"x\":{\"y\":1,\"w\":,\"z\":4}");
    EXPECT_EQ(last_report(&log), "Object kind not found");
    object_free(root);
}

} // namespace object_test
