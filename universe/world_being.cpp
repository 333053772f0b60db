/*
 * Turns one being record into its world file bytes and back by walking a single list of fields
 * with interchangeable visitors. visit_being hands the fields to the visitor c: being_put sends
 * them to the writer, being_get overwrites them from the reader, and being_tally adds up their
 * sizes at compile time. The position and the failed flag stay in the caller's cursor, so records
 * can follow one another. Moving a field or changing its width changes the file format.
 */
#include "universe/world_being.h"

namespace {

// One list of the fields serves writing, reading and counting, so the three
// can never disagree about the order.
struct being_put {
    // A reference, since a copy would lose the advance of used and the failed flag when the
    // visitor goes.
    world_writer &w;
    void u8(uint8_t v) { world_put_u8(w, v); }
    void u16(uint16_t v) { world_put_u16(w, v); }
    void u32(uint32_t v) { world_put_u32(w, v); }
    void bytes(const uint8_t *p, size_t n) { world_put_bytes(w, p, n); }
};

struct being_get {
    world_reader &r;
    // Taking the field by reference lets the same call that writes it also fill it. It binds only
    // to a field of exactly this type, so a wrong width in the list does not compile.
    void u8(uint8_t &v) { v = world_get_u8(r); }
    void u16(uint16_t &v) { v = world_get_u16(r); }
    void u32(uint32_t &v) { v = world_get_u32(r); }
    void bytes(uint8_t *p, size_t n) { world_get_bytes(r, p, n); }
};

struct being_tally {
    size_t n = 0;
    constexpr void u8(uint8_t) { n += 1; }
    constexpr void u16(uint16_t) { n += 2; }
    constexpr void u32(uint32_t) { n += 4; }
    constexpr void bytes(const uint8_t *, size_t count) { n += count; }
};

// A is deduced as const for writing and counting and as mutable for reading, so one helper serves
// all three visitors.
template <class C, class A> constexpr void each_u8(C &c, A &values)
{
    for (auto &v : values)
        c.u8(v);
}

template <class C, class A> constexpr void each_u16(C &c, A &values)
{
    for (auto &v : values)
        c.u16(v);
}

template <class C, class A> constexpr void each_u32(C &c, A &values)
{
    for (auto &v : values)
        c.u32(v);
}

template <class C, class S> constexpr void visit_space_time(C &c, S &s)
{
    c.u32(s.date);
    each_u16(c, s.location);
    c.u32(s.time);
}

template <class C, class E> constexpr void visit_social(C &c, E &e)
{
    visit_space_time(c, e.space_time);
    each_u16(c, e.first_name);
    each_u16(c, e.family_name);
    c.u8(e.attraction);
    c.u8(e.friend_foe);
    c.u16(e.belief);
    c.u16(e.familiarity);
    c.u8(e.relationship);
    c.u8(e.entity_type);
    c.u16(e.classification.feature_count);
    // Every feature slot is visited, whatever feature_count says, which keeps each record the same
    // length.
    for (auto &f : e.classification.features) {
        c.u16(f.value);
        c.u16(f.frequency);
        c.u16(f.type);
    }
    c.u16(e.classification.observations);
    c.bytes(e.braincode.data(), e.braincode.size());
}

template <class C, class E> constexpr void visit_episodic(C &c, E &e)
{
    visit_space_time(c, e.space_time);
    each_u16(c, e.first_name);
    each_u16(c, e.family_name);
    c.u8(e.event);
    c.u8(e.food);
    c.u16(e.affect);
    c.u16(e.arg);
    c.u16(e.unused);
}

template <class C, class B> constexpr void visit_being(C &c, B &b)
{
    auto &d = b.delta;
    each_u16(c, d.location);
    c.u8(d.direction_facing);
    each_u8(c, d.velocity);
    c.u8(d.unused_0);
    c.u16(d.stored_energy);
    each_u16(c, d.random_seed);
    c.u16(d.macro_state);
    c.u8(d.parasites);
    c.u8(d.honor);
    c.u8(d.crowding);
    c.u8(d.unused_1);
    c.u16(d.height);
    c.u16(d.mass);
    c.u8(d.posture);
    c.u8(d.unused_2);
    each_u16(c, d.goal);
    c.u16(d.social_coord_x);
    c.u16(d.social_coord_y);
    c.u16(d.social_coord_nx);
    c.u16(d.social_coord_ny);
    c.u8(d.awake);
    c.u8(d.unused_3);

    auto &k = b.constant;
    c.u32(k.date_of_birth);
    c.u16(k.generation_min);
    c.u16(k.generation_max);
    c.u16(k.first_name);
    each_u8(c, k.family_name);
    each_u32(c, k.genetics);

    auto &e = b.events;
    for (auto &entry : e.social)
        visit_social(c, entry);
    for (auto &entry : e.episodic)
        visit_episodic(c, entry);
    // Each cell takes 1 + 1 + 2 = 4 bytes. The spare byte has to be listed too, or the total falls
    // short of sizeof(being).
    for (auto &cell : e.territory) {
        c.u8(cell.name);
        c.u8(cell.unused);
        c.u16(cell.familiarity);
    }

    auto &m = b.braindata;
    each_u8(c, m.braincode_register);
    for (auto &probe : m.brainprobe) {
        c.u8(probe.type);
        c.u8(probe.position);
        c.u8(probe.address);
        c.u8(probe.frequency);
        c.u8(probe.offset);
        c.u8(probe.state);
    }
    c.bytes(m.brain.data(), m.brain.size());
    c.u8(m.unused);
    each_u16(c, m.brain_state);
    c.u16(m.script_overrides);
    each_u8(c, m.attention);

    auto &g = b.changes;
    each_u8(c, g.drives);
    each_u8(c, g.shout);
    each_u16(c, g.inventory);
    each_u8(c, g.learned_preference);
    c.u32(g.date_of_conception);
    each_u32(c, g.fetal_genetics);
    each_u16(c, g.father_name);
    c.u16(g.child_generation_min);
    c.u16(g.child_generation_max);

    auto &i = b.immune_system;
    each_u8(c, i.antigens);
    each_u8(c, i.shape_antigen);
    each_u8(c, i.antibodies);
    each_u8(c, i.shape_antibody);
    each_u16(c, i.random_seed);
}

// The total is compared with sizeof(being), so padding added by the compiler would fail the
// assertion as well. Swapping two fields leaves the total unchanged and is not noticed there.
constexpr size_t being_encoded_bytes()
{
    being_tally tally;
    const being record{};
    visit_being(tally, record);
    return tally.n;
}

// A field left out of the list, or one added to the record and not to the
// list, changes the count.
static_assert(being_encoded_bytes() == WORLD_BEING_BYTES, "every byte of the record is written");

} // namespace

// If the block runs out partway, the fields before that point are already written, so the caller
// has to look at w.failed.
void world_being_put(world_writer &w, const being &local)
{
    being_put put{w};
    visit_being(put, local);
}

// Values are stored as read, with no range check; decode_beings tests the location afterwards.
void world_being_get(world_reader &r, being &local)
{
    being_get get{r};
    visit_being(get, local);
}
