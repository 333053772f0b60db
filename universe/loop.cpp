#include "universe/loop.h"

#include <cstring>

#include "entity/being.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "toolkit/math.h"
#include "universe/sim.h"

namespace {

constexpr const char *LOOP_UNIT = "universe/loop";
constexpr int32_t NEAREST_START = 31;

uint32_t bounded_length(const char *text)
{
    // A negative result becomes 0, so the cast cannot turn it into a huge unsigned length.
    const int32_t length = text_length(text, TEXT_BOUND);
    return length < 0 ? 0 : static_cast<uint32_t>(length);
}

} // namespace

void group_loop(Simulation *group, group_pass pass, uint32_t chunk)
{
    if (group == nullptr || pass == nullptr || chunk == 0)
        return;
    uint32_t index = 0;
    while (index < group->being_count) {
        const uint32_t count = group->being_count;
        const uint32_t n = (index + chunk < count) ? chunk : count - index;
        for (uint32_t k = 0; k < n; k++) {
            // A -1 ends this chunk only: index still moves on by n, so the beings left in it are
            // skipped and the next chunk starts as usual.
            if (pass(group, &group->beings[index + k], nullptr) == -1)
                break;
        }
        // A short chunk is the last. Ten beings in chunks of 4 go 4, 4, 2 and return; eight go 4,
        // 4 and then being_count is tested again, so a being born in the second chunk still gets
        // its turn.
        if (n < chunk)
            return;
        index += n;
    }
}

void group_loop_population(Simulation *group, const population &view, population_pass pass, uint32_t chunk, void *data)
{
    if (group == nullptr || pass == nullptr || chunk == 0)
        return;
    uint32_t index = 0;
    while (index < group->being_count) {
        const uint32_t count = group->being_count;
        const uint32_t n = (index + chunk < count) ? chunk : count - index;
        for (uint32_t k = 0; k < n; k++) {
            // A birth earlier in this chunk is among the beings the next call sees.
            population pop = view;
            pop.living = std::span<being>(group->beings.data(), group->being_count);
            pass(pop, &group->beings[index + k], data);
        }
        if (n < chunk)
            return;
        index += n;
    }
}

void group_loop_all(Simulation *group, group_pass pass, void *data)
{
    if (group == nullptr || pass == nullptr)
        return;
    // Read once, so beings added by pass are not visited in this walk.
    const uint32_t count = group->being_count;
    for (uint32_t i = 0; i < count; i++)
        pass(group, &group->beings[i], data);
}

void being_loop(being *first, uint32_t count, being_pass pass)
{
    if (first == nullptr || pass == nullptr)
        return;
    for (uint32_t i = 0; i < count; i++)
        pass(&first[i]);
}

void being_loop_with(being *first, uint32_t count, being_pass_with pass, void *data)
{
    if (first == nullptr || pass == nullptr)
        return;
    for (uint32_t i = 0; i < count; i++)
        pass(&first[i], data);
}

// A null skip matches no slot, and the whole population is then visited.
void group_loop_except(Simulation *group, const being *skip, group_pass pass, void *data)
{
    if (group == nullptr || pass == nullptr)
        return;
    for (uint32_t i = 0; i < group->being_count; i++) {
        being *local = &group->beings[i];
        if (local != skip)
            pass(group, local, data);
    }
}

// Both texts are lowered before the substring search, so text must be writable. When several names
// contain it, the lowest slot wins.
being *being_find_by_name(Simulation *group, char *text)
{
    if (group == nullptr || text == nullptr)
        return nullptr;
    const uint32_t length = bounded_length(text);
    text_lower(text, static_cast<int32_t>(length));
    char name[BEING_NAME_SIZE];
    for (uint32_t i = 0; i < group->being_count; i++) {
        being *local = &group->beings[i];
        being_name_text(local, name, sizeof(name));
        const uint32_t name_length = bounded_length(name);
        text_lower(name, static_cast<int32_t>(name_length));
        if (text_find(name, 0, static_cast<int32_t>(name_length), text, static_cast<int32_t>(length)) >= 0)
            return local;
    }
    return nullptr;
}

void being_select_by_name(Simulation *group, char *text)
{
    being *found = being_find_by_name(group, text);
    if (found == nullptr) {
        error_report(&group->errors, "Ape not found", LOOP_UNIT, __LINE__);
        return;
    }
    group->selected = found;
}

being *being_find_exact_name(Simulation *group, const char *text)
{
    if (group == nullptr || text == nullptr)
        return nullptr;
    // The bytes are hashed as they stand, without lowering, and only hashes are compared, so a
    // name with an equal hash counts as the match.
    const uint32_t hash = hash_bytes(reinterpret_cast<const uint8_t *>(text), bounded_length(text));
    char name[BEING_NAME_SIZE];
    for (uint32_t i = 0; i < group->being_count; i++) {
        being *local = &group->beings[i];
        being_name_text(local, name, sizeof(name));
        if (hash_bytes(reinterpret_cast<const uint8_t *>(name), bounded_length(name)) == hash)
            return local;
    }
    return nullptr;
}

being *being_find_by_codes(Simulation *group, uint16_t first_code, uint16_t family_code)
{
    if (group == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < group->being_count; i++) {
        if (being_name_matches(&group->beings[i], first_code, family_code))
            return &group->beings[i];
    }
    return nullptr;
}

int32_t being_index(const Simulation *group, const being *local)
{
    if (group == nullptr || local == nullptr)
        return -1;
    // Compares addresses, not contents: a pointer to a slot at or past being_count gives -1
    // although it lies inside the array.
    for (uint32_t i = 0; i < group->being_count; i++) {
        if (&group->beings[i] == local)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void selection_next(Simulation *group)
{
    if (group == nullptr || group->selected == nullptr || group->being_count == 0)
        return;
    const int32_t index = being_index(group, group->selected);
    const uint32_t last = group->being_count - 1;
    // The last slot wraps to slot 0, and a selection no longer among the live (-1) also restarts
    // there. With three beings the order is 0, 1, 2, 0.
    if (index < 0 || static_cast<uint32_t>(index) >= last)
        group->selected = &group->beings[0];
    else
        group->selected = &group->beings[static_cast<uint32_t>(index) + 1];
}

void selection_previous(Simulation *group)
{
    if (group == nullptr || group->selected == nullptr || group->being_count == 0)
        return;
    const int32_t index = being_index(group, group->selected);
    // Slot 0 and a selection that is not live (-1) both go to the last being.
    if (index <= 0)
        group->selected = &group->beings[group->being_count - 1];
    else
        group->selected = &group->beings[static_cast<uint32_t>(index) - 1];
}

int32_t being_select_nearest(Simulation *group, int32_t tile_x, int32_t tile_y)
{
    if (group == nullptr || group->selected == nullptr)
        return 0;
    if (group->being_count == 0)
        return 1;
    // A squared distance in tiles, so no root is needed. An offset of 5 and 2 gives 29 and
    // qualifies; 4 and 4 gives 32 and does not. The strict comparison below leaves a tie with the
    // lower slot.
    int32_t best_distance = NEAREST_START;
    being *best = group->selected;
    for (uint32_t i = 0; i < group->being_count; i++) {
        being *local = &group->beings[i];
        const int32_t dx = (being_location_x(local) >> 6) - tile_x;
        const int32_t dy = (being_location_y(local) >> 6) - tile_y;
        const int32_t distance = dx * dx + dy * dy;
        if (distance < best_distance) {
            best_distance = distance;
            best = local;
        }
    }
    // Finding nobody in range and finding the being already selected both leave best unchanged,
    // and both return 1.
    if (best != group->selected) {
        group->selected = best;
        return 0;
    }
    return 1;
}

void selected_name_text(const Simulation *group, char *text, uint32_t size)
{
    if (text == nullptr || size == 0)
        return;
    if (group == nullptr || group->selected == nullptr) {
        std::strncpy(text, "*** ALL APES DEAD ***", size - 1);
        // strncpy adds no terminator when the message fills the space, so the last byte is set by
        // hand.
        text[size - 1] = 0;
        return;
    }
    being_name_text(group->selected, text, size);
}
