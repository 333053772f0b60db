// Saving the simulation as one line of JSON: the file's information, the land
// and a short record of every living being, members in a fixed order.
#include <cstdio>
#include <cstring>

#include "entity/being.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"
#include "toolkit/object.h"
#include "universe/sim.h"
#include "universe/transfer.h"

#ifndef QUILLMOOR_COPYRIGHT_TEXT
#error "QUILLMOOR_COPYRIGHT_TEXT is a setting of the build"
#endif
#ifndef QUILLMOOR_BUILD_DATE_TEXT
#error "QUILLMOOR_BUILD_DATE_TEXT is a setting of the build"
#endif

namespace {

// Builds the save as a tree of members and values, lets object_write turn the tree into a file
// buffer, and frees the tree again. simulation_save_contents drives the work: the information
// part, the land part and, when there are beings, an array with one object per being. Every object
// starts by passing null as its object; the member that comes back is the head handed to the later
// calls. One save_builder goes through all of these steps, so a failure deep inside a being stops
// the rest, and each nested part is either linked into its parent or freed.
constexpr size_t SAVE_TEXT_SIZE = 4096;

// Gathers the tree; after the first failed allocation every step is skipped
// and the caller frees what was built.
struct save_builder {
    // Set on a failure and not cleared again, so a builder serves one save.
    bool failed = false;
};

// With a null object the new member is returned and becomes the head of a new object; otherwise
// the head passed in comes back, so callers may ignore the result after the first call.
object_member *save_number(save_builder &builder, object_member *object, const char *name, int32_t value)
{
    if (builder.failed)
        return object;
    object_member *member = object_number(object, name, value);
    if (member == nullptr)
        builder.failed = true;
    // If the very first member fails, both are null and the caller holds a null head; the failed
    // flag keeps later calls from using it as the start of a new object.
    return object != nullptr ? object : member;
}

object_member *save_string(save_builder &builder, object_member *object, const char *name, const char *text)
{
    if (builder.failed)
        return object;
    object_member *member = object_string(object, name, text);
    if (member == nullptr)
        builder.failed = true;
    return object != nullptr ? object : member;
}

// Links a nested object or array, which the member takes over, under name.
// After any failure, earlier or this one, the nested part is freed here.
template <typename Nested>
object_member *save_nested(save_builder &builder, object_member *object, const char *name, Nested *nested,
                           object_member *(*link)(object_member *, const char *, Nested *), void (*release)(Nested *))
{
    // A null nested part counts as a failure even when the flag is still clear, so an empty array
    // must not be passed here.
    object_member *member = builder.failed || nested == nullptr ? nullptr : link(object, name, nested);
    if (member == nullptr) {
        builder.failed = true;
        // The nested part may be null here, when building it failed earlier, so release is called
        // with null too.
        release(nested);
        return object;
    }
    return object != nullptr ? object : member;
}

object_member *save_object(save_builder &builder, object_member *object, const char *name, object_member *nested)
{
    return save_nested(builder, object, name, nested, object_object, object_free);
}

object_member *save_array(save_builder &builder, object_member *object, const char *name, object_value *array)
{
    return save_nested(builder, object, name, array, object_array, object_value_free);
}

// Every value goes out as a signed 32-bit number, so a word with its top bit set is negative.
object_value *save_numbers(save_builder &builder, const uint32_t *values, size_t count)
{
    // array keeps the first element, for the caller and for freeing; tail follows the last one, so
    // each addition starts from the end. A count of 0 gives null without setting the failed flag.
    object_value *array = nullptr;
    object_value *tail = nullptr;
    for (size_t i = 0; i < count && !builder.failed; i++) {
        object_value *element = array_number(static_cast<int32_t>(values[i]));
        if (element == nullptr) {
            builder.failed = true;
            break;
        }
        tail = array == nullptr ? element : array_add(tail, element);
        if (array == nullptr)
            array = element;
    }
    if (builder.failed) {
        // The elements made before the failure belong to no member yet, so they are released from
        // the head here.
        object_value_free(array);
        return nullptr;
    }
    return array;
}

// The writer adds no escapes: a notice set at build time keeps no quote,
// backslash or control byte that would break the document.
void save_clean_text(const char *source, char *text, size_t size)
{
    // Stopping at i + 1 < size keeps one byte for the terminator, which is written even for a null
    // source; size must therefore be at least 1.
    size_t i = 0;
    for (; source != nullptr && source[i] != 0 && i + 1 < size; i++) {
        // Read as unsigned, bytes from 128 up are not mistaken for control bytes below 32 and pass
        // through unchanged.
        const auto c = static_cast<unsigned char>(source[i]);
        // One space replaces one byte, so the length stays the same: a"b becomes a b.
        text[i] = (c < 32 || c == 127 || c == '"' || c == '\\') ? ' ' : static_cast<char>(c);
    }
    text[i] = 0;
}

object_member *save_information(save_builder &builder)
{
    char copyright[SAVE_TEXT_SIZE];
    char date[SAVE_TEXT_SIZE];
    char built[SAVE_TEXT_SIZE];
    save_clean_text(QUILLMOOR_COPYRIGHT_TEXT, copyright, sizeof(copyright));
    // A build date that is not in the expected form comes back unchanged and could hold a quote,
    // so the result is cleaned as well before it enters the tree.
    simulation_build_date_text(QUILLMOOR_BUILD_DATE_TEXT, built, sizeof(built));
    save_clean_text(built, date, sizeof(date));

    object_member *information = save_number(builder, nullptr, "signature", TRANSFER_SIGNATURE);
    save_number(builder, information, "version number", TRANSFER_VERSION);
    save_string(builder, information, "copyright", copyright);
    save_string(builder, information, "date", date);
    return information;
}

object_member *save_land(save_builder &builder, const land_record *record)
{
    const random_seed &seed = record->genetics;
    const uint32_t genetics[2] = {seed[0], seed[1]};
    object_member *land = save_number(builder, nullptr, "date", static_cast<int32_t>(land_date(record)));
    save_array(builder, land, "genetics", save_numbers(builder, genetics, 2));
    save_number(builder, land, "time", land_time(record));
    return land;
}

object_member *save_delta(save_builder &builder, const being *local)
{
    const being_delta &delta = local->delta;
    // save_numbers reads 32-bit words, so these narrower fields are widened into local arrays
    // first; a coordinate of 40000 stays 40000 rather than turning negative.
    const uint32_t location[2] = {delta.location[0], delta.location[1]};
    const uint32_t seed[2] = {delta.random_seed[0], delta.random_seed[1]};
    const uint32_t goal[4] = {delta.goal[0], delta.goal[1], delta.goal[2], delta.goal[3]};
    const uint32_t social[4] = {delta.social_coord_x, delta.social_coord_y, delta.social_coord_nx,
                                delta.social_coord_ny};
    object_member *object = save_number(builder, nullptr, "direction_facing", delta.direction_facing);
    save_array(builder, object, "location", save_numbers(builder, location, 2));
    // Only the first velocity entry is saved, the same one the speed row of the packed format
    // fills.
    save_number(builder, object, "velocity", delta.velocity[0]);
    save_number(builder, object, "stored_energy", delta.stored_energy);
    save_array(builder, object, "random_seed", save_numbers(builder, seed, 2));
    save_number(builder, object, "macro_state", delta.macro_state);
    save_number(builder, object, "parasites", delta.parasites);
    save_number(builder, object, "honor", delta.honor);
    save_number(builder, object, "crowding", delta.crowding);
    save_number(builder, object, "height", delta.height);
    save_number(builder, object, "mass", delta.mass);
    save_number(builder, object, "posture", delta.posture);
    save_array(builder, object, "goal", save_numbers(builder, goal, 4));
    save_array(builder, object, "social_coord", save_numbers(builder, social, 4));
    return object;
}

object_member *save_constant(save_builder &builder, const being *local)
{
    const being_constant &constant = local->constant;
    const uint32_t range[2] = {constant.generation_min, constant.generation_max};
    object_member *object =
        save_number(builder, nullptr, "date_of_birth", static_cast<int32_t>(constant.date_of_birth));
    // The genome already consists of 32-bit words and is passed without a copy.
    save_array(builder, object, "genetics", save_numbers(builder, constant.genetics.data(), GENETICS_WORDS));
    save_array(builder, object, "generation_range", save_numbers(builder, range, 2));
    return object;
}

// After a failure this may return a partly built object or null; the caller has to check the
// builder before using it and free what it got.
object_member *save_being(save_builder &builder, const being *local)
{
    char name[BEING_NAME_SIZE];
    being_name_text(local, name, sizeof(name));
    object_member *object = save_string(builder, nullptr, "name", name);
    save_object(builder, object, "delta", save_delta(builder, local));
    save_object(builder, object, "constant", save_constant(builder, local));
    return object;
}

object_value *save_beings(save_builder &builder, const Simulation *group)
{
    object_value *array = nullptr;
    object_value *tail = nullptr;
    for (uint32_t i = 0; i < group->being_count && !builder.failed; i++) {
        object_member *object = save_being(builder, &group->beings[i]);
        if (builder.failed) {
            // This being is not in the array yet, so freeing the array below would miss it.
            object_free(object);
            break;
        }
        object_value *element = array_object(object);
        if (element == nullptr) {
            // Without an element to hold it, the object is still owned here.
            object_free(object);
            builder.failed = true;
            break;
        }
        tail = array == nullptr ? element : array_add(tail, element);
        if (array == nullptr)
            array = element;
    }
    if (builder.failed) {
        object_value_free(array);
        return nullptr;
    }
    return array;
}

const char *const month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads exactly count characters and looks for no terminator, so the caller checks the length
// first. value is written only when all are digits: "07" gives 0, then 0 * 10 + 7 = 7.
bool save_digits(const char *text, int count, int *value)
{
    int result = 0;
    for (int i = 0; i < count; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        result = result * 10 + (text[i] - '0');
    }
    *value = result;
    return true;
}

// Closes and removes the temporary file; reports message.
} // namespace

void simulation_build_date_text(const char *build_date, char *text, size_t size)
{
    if (text == nullptr || size == 0)
        return;
    int year = 0;
    int month = 0;
    int day = 0;
    // The length test comes first because the later tests read fixed positions up to index 9. The
    // day is checked against 31 for every month, so "2023-02-31" passes and becomes "Feb 31 2023".
    if (build_date != nullptr && std::strlen(build_date) == 10 && build_date[4] == '-' && build_date[7] == '-' &&
        save_digits(build_date, 4, &year) && save_digits(build_date + 5, 2, &month) &&
        save_digits(build_date + 8, 2, &day) && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        // "2023-11-09" gives month 11, entry 10 of the names, and so "Nov  9 2023". Text longer
        // than size - 1 is cut.
        std::snprintf(text, size, "%s %2d %04d", month_names[month - 1], day, year);
        return;
    }
    std::snprintf(text, size, "%s", build_date != nullptr ? build_date : "");
}

file_buffer *simulation_save_contents(Simulation *group)
{
    save_builder builder;
    object_member *root = save_object(builder, nullptr, "information", save_information(builder));
    save_object(builder, root, "land", save_land(builder, &group->land));
    if (group->being_count > 0)
        save_array(builder, root, "beings", save_beings(builder, group));
    if (builder.failed) {
        object_free(root);
        return nullptr;
    }
    file_buffer *buffer = object_write(&group->errors, root, OBJECT_OBJECT);
    object_free(root);
    return buffer;
}
