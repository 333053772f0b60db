#include "python/beings.h"

#include <array>
#include <cstdio>

#include "entity/being.h"
#include "entity/social.h"
#include "land/time.h"
#include "python/table.h"
#include "python/world.h"
#include "universe/sim.h"

namespace {

struct being_column {
    python_column column;
    // A number column's value, or null for a text column.
    double (*number)(const Simulation *group, const being *local, uint32_t slot);
    // A text column's value, or null for a number column.
    void (*text)(const Simulation *group, const being *local, char *out, size_t size);
};

uint32_t age_days(const Simulation *group, const being *local)
{
    // A birth date after today (a loaded packed file restarts the clock) is age 0, as the history counts it.
    const uint32_t today = land_date(&group->land);
    return today > being_dob(local) ? today - being_dob(local) : 0;
}

// The parent the being's social graph names, or "" once it is forgotten (or never known).
void parent_text(const being *local, uint8_t relationship, char *out, size_t size)
{
    const int32_t index = social_find_relationship(local, relationship);
    if (index < 0) {
        out[0] = 0;
        return;
    }
    const social_entry &entry = local->events.social[static_cast<size_t>(index)];
    name_text_from_codes(entry.first_name[1], entry.family_name[1], out, size);
}

constexpr auto being_columns = std::to_array<being_column>({
    {{"name", COLUMN_TEXT},
     nullptr,
     [](const Simulation *, const being *b, char *out, size_t size) { being_name_text(b, out, size); }},
    {{"slot", COLUMN_U32}, [](const Simulation *, const being *, uint32_t slot) { return double(slot); }, nullptr},
    {{"sex", COLUMN_TEXT},
     nullptr,
     [](const Simulation *, const being *b, char *out, size_t size) {
         std::snprintf(out, size, "%s", being_female(b) ? "female" : "male");
     }},
    {{"age", COLUMN_U32},
     [](const Simulation *g, const being *b, uint32_t) { return double(age_days(g, b)); },
     nullptr},
    {{"generation", COLUMN_U16},
     [](const Simulation *, const being *b, uint32_t) { return double(b->constant.generation_max); },
     nullptr},
    {{"generation_min", COLUMN_U16},
     [](const Simulation *, const being *b, uint32_t) { return double(b->constant.generation_min); },
     nullptr},
    {{"x", COLUMN_F64},
     [](const Simulation *, const being *b, uint32_t) { return b->delta.location[0] / 64.0; },
     nullptr},
    {{"y", COLUMN_F64},
     [](const Simulation *, const being *b, uint32_t) { return b->delta.location[1] / 64.0; },
     nullptr},
    {{"facing", COLUMN_U8},
     [](const Simulation *, const being *b, uint32_t) { return double(being_facing(b)); },
     nullptr},
    {{"speed", COLUMN_U8},
     [](const Simulation *, const being *b, uint32_t) { return double(being_speed(b)); },
     nullptr},
    {{"energy", COLUMN_U16},
     [](const Simulation *, const being *b, uint32_t) { return double(being_energy(b)); },
     nullptr},
    {{"honor", COLUMN_U8},
     [](const Simulation *, const being *b, uint32_t) { return double(being_honor(b)); },
     nullptr},
    {{"height", COLUMN_U16},
     [](const Simulation *, const being *b, uint32_t) { return double(being_height(b)); },
     nullptr},
    {{"mass", COLUMN_U16}, [](const Simulation *, const being *b, uint32_t) { return double(b->delta.mass); }, nullptr},
    {{"drive_hunger", COLUMN_U8},
     [](const Simulation *, const being *b, uint32_t) { return double(b->changes.drives[DRIVE_HUNGER]); },
     nullptr},
    {{"drive_social", COLUMN_U8},
     [](const Simulation *, const being *b, uint32_t) { return double(b->changes.drives[DRIVE_SOCIAL]); },
     nullptr},
    {{"drive_fatigue", COLUMN_U8},
     [](const Simulation *, const being *b, uint32_t) { return double(b->changes.drives[DRIVE_FATIGUE]); },
     nullptr},
    {{"drive_sex", COLUMN_U8},
     [](const Simulation *, const being *b, uint32_t) { return double(b->changes.drives[DRIVE_SEX]); },
     nullptr},
    {{"awake", COLUMN_BOOL},
     [](const Simulation *, const being *b, uint32_t) { return double(b->delta.awake != 0); },
     nullptr},
    {{"pregnant", COLUMN_BOOL},
     [](const Simulation *, const being *b, uint32_t) { return double(being_conception(b) != 0); },
     nullptr},
    {{"mother", COLUMN_TEXT},
     nullptr,
     [](const Simulation *, const being *b, char *out,
        size_t size) { parent_text(b, RELATIONSHIP_MOTHER, out, size); }},
    {{"father", COLUMN_TEXT},
     nullptr,
     [](const Simulation *, const being *b, char *out,
        size_t size) { parent_text(b, RELATIONSHIP_FATHER, out, size); }},
});

void beings_gather(Simulation *group, void *data)
{
    python_table &table = *static_cast<python_table *>(data);
    const uint32_t rows = group->being_count;
    table.rows = rows;
    table.numbers.assign(being_columns.size() * rows, 0.0);
    size_t text_columns = 0;
    for (const being_column &c : being_columns)
        text_columns += c.text != nullptr ? 1 : 0;
    table.texts.assign(text_columns * rows, std::string());
    size_t text_column = 0;
    for (size_t c = 0; c < being_columns.size(); c++) {
        for (uint32_t slot = 0; slot < rows; slot++) {
            const being *local = &group->beings[slot];
            if (being_columns[c].number != nullptr) {
                table.numbers[c * rows + slot] = being_columns[c].number(group, local, slot);
            } else {
                char text[BEING_NAME_SIZE];
                being_columns[c].text(group, local, text, sizeof text);
                table.texts[text_column * rows + slot] = text;
            }
        }
        text_column += being_columns[c].text != nullptr ? 1 : 0;
    }
}

} // namespace

pybind11::dict python_beings(python_world *world)
{
    return python_table_gather(world, beings_gather, being_columns);
}
