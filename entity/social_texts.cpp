#include <array>
#include <cstdio>

#include "entity/being.h"
#include "entity/social.h"
#include "toolkit/error.h"

namespace {

constexpr const char *unit = "entity/social";

constexpr std::array<const char *, 14> relationship_names = {
    "Associate", "Self", "Mother", "Father", "Daughter", "Son", "Granddaughter", "Grandson", "Sister", "Brother",
    "Maternal Grandmother", "Maternal Grandfather", "Paternal Grandmother",
    // Value 13 is the paternal grandfather; its text has always read so.
    "Paternal Grandson"};

// The position is the body slot, so the order must follow the slot numbers.
constexpr std::array<const char *, INVENTORY_SIZE> body_names = {"Head",      "Teeth",      "Back",      "Front",
                                                                 "Left hand", "Right hand", "Left foot", "Right foot"};

struct item_name {
    uint16_t bits;
    const char *text;
};

constexpr std::array<item_name, 11> item_names = {{
    {INVENTORY_BRANCH, "branch"},
    {INVENTORY_ROCK, "rock"},
    {INVENTORY_SHELL, "shell"},
    {INVENTORY_TWIG, "twig"},
    {INVENTORY_NUT_CRACKED, "cracked nut"},
    {INVENTORY_GRASS, "piece of grass"},
    {INVENTORY_SCRAPER, "scraper"},
    {INVENTORY_SPEAR, "spear"},
    {INVENTORY_FISH, "fish"},
    {INVENTORY_BIRD_EGGS, "bird eggs"},
    {INVENTORY_LIZARD_EGGS, "lizard eggs"},
}};

void copy_text(char *text, size_t size, const char *source)
{
    if (size > 0)
        std::snprintf(text, size, "%s", source);
}

} // namespace

int32_t social_describe(error_log *log, const being *owner, int32_t index, int32_t which, char *text, size_t size)
{
    copy_text(text, size, "");
    if (owner == nullptr || index < 0 || index >= static_cast<int32_t>(SOCIAL_SIZE) || which < 0 || which > 1)
        return -1;
    const social_entry &entry = owner->events.social[index];
    switch (entry.entity_type) {
    case ENTITY_BEING: name_text_from_codes(entry.first_name[which], entry.family_name[which], text, size); return 0;
    case ENTITY_BEING_GROUP: return error_report(log, "Unimplemented being group entity type", unit, __LINE__);
    case ENTITY_OBJECT: return error_report(log, "Unimplemented object entity type", unit, __LINE__);
    case ENTITY_TERRITORY: return error_report(log, "Unimplemented territory entity type", unit, __LINE__);
    default: return error_report(log, "Unimplemented entity type", unit, __LINE__);
    }
}

void social_relationship_text(uint8_t relationship, char *text, size_t size)
{
    if (size == 0)
        return;
    // Codes past the table repeat the same names from RELATIONSHIP_OTHERS on: RELATIONSHIP_OTHERS
    // + 2 reads "Mother" again.
    if (relationship < relationship_names.size())
        copy_text(text, size, relationship_names[relationship]);
    else if (relationship < RELATIONSHIP_COUNT)
        copy_text(text, size, relationship_names[relationship - RELATIONSHIP_OTHERS]);
    else
        std::snprintf(text, size, "ERROR: relationship out of range %d", relationship);
}

const char *social_body_text(int32_t slot)
{
    // The unsigned cast and the mask keep the index in 0 to 7 for any input: 9 gives "Teeth" and
    // -1 gives "Right foot".
    return body_names[static_cast<uint32_t>(slot) & 7];
}

const char *social_item_text(uint16_t item)
{
    // Marks share the slot's low bits; they never name an item.
    const uint16_t bits = static_cast<uint16_t>(item & ~INVENTORY_MARKS);
    // The whole masked value must match, so two item bits set together match no single-item entry.
    for (const item_name &name : item_names)
        if (name.bits == bits)
            return name.text;
    return "thing being carried";
}
