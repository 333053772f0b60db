// The vocabulary of a simulation file. The signature and land rows write at
// the front of the staging record, which is a whole being record, so those
// bytes are shared with the being's first fields: a being section that omits
// a field keeps what the sections before it left there.
#include <cstddef>

#include "entity/being.h"
#include "universe/transfer.h"

namespace {

// Describes the packed format as one constant table, which simulation_load_group passes to the
// section reader together with the staging record. A row ties a token to its section, value width,
// number of values and byte offset in that record, so reading a value amounts to storing it at the
// row's offset. Being rows take their offsets from the compiler, while signature and land rows use
// fixed ones. The static assertions stop the build when a field's layout no longer fits the row
// that fills it.
constexpr uint8_t SIGNATURE = 0x10;
// The three codes are 16, 32 and 48, equal to the TRANSFER_SECTION constants the loader compares
// against; a change must be made in both places.
constexpr uint8_t LAND = 0x20;
constexpr uint8_t BEING = 0x30;

// Narrows an offset to the table's 32-bit column, and is constexpr so the table can be built at
// compile time.
constexpr uint32_t field(size_t offset)
{
    return static_cast<uint32_t>(offset);
}

// The social coordinates are given by one row of four values.
static_assert(offsetof(being, delta.social_coord_y) == offsetof(being, delta.social_coord_x) + 2);
// The sosim row writes four two-byte values in a run from social_coord_x, so the file's order is
// x, y, nx, ny at offsets 0, 2, 4 and 6. A field moved out of that run would have its value
// written over something else.
static_assert(offsetof(being, delta.social_coord_nx) == offsetof(being, delta.social_coord_x) + 4);
static_assert(offsetof(being, delta.social_coord_ny) == offsetof(being, delta.social_coord_x) + 6);
// Rows whose count is the byte size of the field they fill.
static_assert(sizeof(being_events::territory) == 512 * 2);
// The immun row stores 52 single bytes: a smaller record would be overrun into the next field, and
// a larger one would be left partly unfilled. The brpro row relies on its 96 bytes in the same
// way.
static_assert(sizeof(immune_record) == 52);
static_assert(sizeof(being_braindata::brainprobe) == 96);
// The genet row gives the genome as eight two-byte values, 16 bytes in all.
static_assert(sizeof(genome) == 8 * 2);
// The land rows reach byte 10 of the record.
static_assert(sizeof(being) > 10);

// The third column counts values, not bytes: terit has 512 two-byte values and fills 1024 bytes.
// Rows ending in { open a section and store nothing themselves; rows ending in = carry values. The
// land rows are laid out by hand without gaps: four bytes at 0, two at 4 and two times two at 6,
// ending before byte 10. The version sits at offset 2, where load_version expects it. Change
// TRANSFER_TOKEN_ROWS with the rows: one row too many does not compile, but a missing one is
// silently filled with zeros.
constexpr packed_token_row simulation_tokens[TRANSFER_TOKEN_ROWS + 1] = {
    {"simul{", SIGNATURE | PACKED_SECTION, 0, 0, "Simulation Version Definition"},
    {"signa=", SIGNATURE | PACKED_TWO_BYTE, 1, 0, "Simulation signature"},
    {"verio=", SIGNATURE | PACKED_TWO_BYTE, 1, 2, "Simulation version number"},

    {"landd{", LAND | PACKED_SECTION, 0, 0, "land definition"},
    {"dated=", LAND | PACKED_FOUR_BYTE, 1, 0, "Date in days and millenia"},
    {"timed=", LAND | PACKED_TWO_BYTE, 1, 4, "Time in minutes"},
    {"landg=", LAND | PACKED_TWO_BYTE, 2, 6, "Seed that created the land"},

    {"being{", BEING | PACKED_SECTION, 0, 0, "Being Definition"},
    {"locat=", BEING | PACKED_TWO_BYTE, 2, field(offsetof(being, delta.location)), "Location in x and y coordinates"},
    {"facin=", BEING | PACKED_BYTE, 1, field(offsetof(being, delta.direction_facing)), "Direction facing"},
    {"speed=", BEING | PACKED_BYTE, 1, field(offsetof(being, delta.velocity)), "Speed traveling"},
    {"energ=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, delta.stored_energy)), "Energy within"},
    {"datob=", BEING | PACKED_FOUR_BYTE, 1, field(offsetof(being, constant.date_of_birth)),
     "Date of birth in days and millenia"},
    {"rando=", BEING | PACKED_TWO_BYTE, 2, field(offsetof(being, delta.random_seed)), "Random within"},
    {"state=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, delta.macro_state)), "State description"},
    {"brast=", BEING | PACKED_TWO_BYTE, 6, field(offsetof(being, braindata.brain_state)), "Brain state values"},
    {"heigt=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, delta.height)), "Height"},
    {"masss=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, delta.mass)), "Mass"},
    {"overr=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, braindata.script_overrides)), "Quillscript overrides"},
    {"shout=", BEING | PACKED_BYTE, 6, field(offsetof(being, changes.shout)), "Shouting values"},
    {"crowd=", BEING | PACKED_BYTE, 1, field(offsetof(being, delta.crowding)), "Crowding"},
    {"postu=", BEING | PACKED_BYTE, 1, field(offsetof(being, delta.posture)), "Posture"},
    {"inven=", BEING | PACKED_TWO_BYTE, 8, field(offsetof(being, changes.inventory)), "Inventory"},
    {"paras=", BEING | PACKED_BYTE, 1, field(offsetof(being, delta.parasites)), "Number of parasites"},
    {"honor=", BEING | PACKED_BYTE, 1, field(offsetof(being, delta.honor)), "Honor"},
    {"conce=", BEING | PACKED_FOUR_BYTE, 1, field(offsetof(being, changes.date_of_conception)),
     "Date of conception in days and millenia"},
    {"atten=", BEING | PACKED_BYTE, 6, field(offsetof(being, braindata.attention)), "Attention group"},
    {"genet=", BEING | PACKED_TWO_BYTE, 8, field(offsetof(being, constant.genetics)), "Genetics"},
    {"fetag=", BEING | PACKED_TWO_BYTE, 8, field(offsetof(being, changes.fetal_genetics)), "Father genetics"},
    {"fathn=", BEING | PACKED_BYTE, 2, field(offsetof(being, changes.father_name)), "Father family names"},
    {"sosim=", BEING | PACKED_TWO_BYTE, 4, field(offsetof(being, delta.social_coord_x)), "Social simulation values"},
    {"drive=", BEING | PACKED_BYTE, 4, field(offsetof(being, changes.drives)), "Drives"},
    {"goals=", BEING | PACKED_TWO_BYTE, 4, field(offsetof(being, delta.goal)), "Goals"},
    {"prefe=", BEING | PACKED_BYTE, 14, field(offsetof(being, changes.learned_preference)), "Preferences"},
    {"genex=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, constant.generation_max)), "Generation Max"},
    {"genen=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, constant.generation_min)), "Generation Min"},
    {"chigx=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, changes.child_generation_max)),
     "Child Generation Max"},
    {"chign=", BEING | PACKED_TWO_BYTE, 1, field(offsetof(being, changes.child_generation_min)),
     "Child Generation Min"},
    {"terit=", BEING | PACKED_TWO_BYTE, 512, field(offsetof(being, events.territory)), "Territory information"},
    {"immun=", BEING | PACKED_BYTE, 52, field(offsetof(being, immune_system)), "Immune system information"},
    {"brreg=", BEING | PACKED_BYTE, 3, field(offsetof(being, braindata.braincode_register)), "Brain code register"},
    {"brpro=", BEING | PACKED_BYTE, 96, field(offsetof(being, braindata.brainprobe)), "Brain code probe"},

    {{0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, nullptr},
};

} // namespace

// The table is constant and lives as long as the process, so callers do not free it. No length is
// returned; the zero row marks the end.
const packed_token_row *simulation_token_table()
{
    return simulation_tokens;
}

uint32_t simulation_staging_size()
{
    // The loader clears and copies this many bytes, so it has to be the whole record and not just
    // the part the rows reach; fields without a row then arrive as zero unless a shared front byte
    // was written.
    return static_cast<uint32_t>(sizeof(being));
}
