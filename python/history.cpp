#include "python/history.h"

#include <array>

#include "python/table.h"
#include "python/world.h"
#include "universe/history.h"
#include "universe/sim.h"

namespace {

struct history_column {
    python_column column;
    double (*value)(const history_row &row);
};

// The CSV's history_columns; its hundredths and tenths become the numbers they print as.
constexpr auto history_columns = std::to_array<history_column>({
    {{"date", COLUMN_U32}, [](const history_row &r) { return double(r.date); }},
    {{"time", COLUMN_U32}, [](const history_row &r) { return double(r.time); }},
    {{"population", COLUMN_U32}, [](const history_row &r) { return double(r.population); }},
    {{"adults", COLUMN_U32}, [](const history_row &r) { return double(r.adults); }},
    {{"juveniles", COLUMN_U32}, [](const history_row &r) { return double(r.juveniles); }},
    {{"females", COLUMN_U32}, [](const history_row &r) { return double(r.females); }},
    {{"males", COLUMN_U32}, [](const history_row &r) { return double(r.males); }},
    {{"births", COLUMN_U32}, [](const history_row &r) { return double(r.births); }},
    {{"deaths", COLUMN_U32}, [](const history_row &r) { return double(r.deaths); }},
    {{"pregnancies", COLUMN_U32}, [](const history_row &r) { return double(r.pregnancies); }},
    {{"energy_mean", COLUMN_F64}, [](const history_row &r) { return r.energy_mean / 100.0; }},
    {{"energy_min", COLUMN_U32}, [](const history_row &r) { return double(r.energy_min); }},
    {{"hunger_mean", COLUMN_F64}, [](const history_row &r) { return r.drive_mean[0] / 100.0; }},
    {{"social_mean", COLUMN_F64}, [](const history_row &r) { return r.drive_mean[1] / 100.0; }},
    {{"fatigue_mean", COLUMN_F64}, [](const history_row &r) { return r.drive_mean[2] / 100.0; }},
    {{"sex_mean", COLUMN_F64}, [](const history_row &r) { return r.drive_mean[3] / 100.0; }},
    {{"awake_percent", COLUMN_F64}, [](const history_row &r) { return r.awake / 10.0; }},
    {{"generation_max", COLUMN_U32}, [](const history_row &r) { return double(r.generation_max); }},
});

void history_gather(Simulation *group, void *data)
{
    python_table &table = *static_cast<python_table *>(data);
    const uint32_t rows = history_count(group);
    const history_row *kept = history_rows(group);
    table.rows = rows;
    table.numbers.assign(history_columns.size() * rows, 0.0);
    for (size_t c = 0; c < history_columns.size(); c++)
        for (uint32_t r = 0; r < rows; r++)
            table.numbers[c * rows + r] = history_columns[c].value(kept[r]);
}

} // namespace

pybind11::dict python_history(python_world *world)
{
    return python_table_gather(world, history_gather, history_columns);
}
