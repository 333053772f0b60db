// The per-being passes of the cycle that belong to social life: listening,
// honor decay and the social coordinates.
#include <algorithm>
#include <array>

#include "entity/being.h"
#include "entity/population.h"
#include "entity/social.h"
#include "toolkit/math.h"

namespace {

const being *find_by_codes(std::span<const being> living, uint16_t first, uint16_t family)
{
    for (const being &candidate : living) {
        if (being_first_name_code(&candidate) == first && being_family_name_code(&candidate) == family)
            return &candidate;
    }
    return nullptr;
}

} // namespace

void social_listen(const population &pop, being *local, void *)
{
    if (local->delta.awake == 0)
        return;
    auto &shout = local->changes.shout;
    if (shout[SHOUT_COUNTER] != 0)
        shout[SHOUT_COUNTER]--;
    uint8_t loudest = SOCIAL_SHOUT_QUIET;
    // The listener is among the voices: a being hears its own shout.
    for (const being &heard : pop.living) {
        const being *voice = &heard;
        if ((voice->delta.macro_state & BEING_STATE_SHOUTING) == 0)
            continue;
        if (being_distance_squared(local, voice) >= SOCIAL_SHOUT_RANGE)
            continue;
        if (voice->changes.shout[SHOUT_VOLUME] <= loudest)
            continue;
        loudest = voice->changes.shout[SHOUT_VOLUME];
        shout[SHOUT_HEARD] = voice->changes.shout[SHOUT_CONTENT];
        shout[SHOUT_FAMILY_FIRST] = voice->constant.family_name[0];
        shout[SHOUT_FAMILY_LAST] = voice->constant.family_name[1];
    }
}

void social_honor_decay(const population &, being *local, void *)
{
    local->delta.honor = static_cast<uint8_t>(local->delta.honor * 220 / 255);
}

namespace {

uint32_t coordinate_name_key(uint16_t first, uint16_t family)
{
    return static_cast<uint32_t>(first) << 16 | family;
}

// The next social coordinates of local; find gives the being of a pair of
// name codes, or null.
template <typename FIND> void coordinates_toward_known(being *local, FIND find)
{
    const int32_t mean = social_mean_friendliness(local);
    int32_t sx = local->delta.social_coord_x;
    int32_t sy = local->delta.social_coord_y;
    // The pull is 32-bit arithmetic that may wrap for far-apart beings; keep it
    // unsigned so the wrap is defined and the same everywhere.
    uint32_t ax = 0;
    uint32_t ay = 0;
    int32_t k = 0;
    for (int32_t i = SOCIAL_SELF; i <= SOCIAL_MET_LAST; i++) {
        const social_entry &entry = local->events.social[i];
        if (!social_names_being(&entry))
            continue;
        const being *known = find(entry.first_name[1], entry.family_name[1]);
        if (known == nullptr)
            continue;
        const vector2 v = {known->delta.social_coord_x - sx, known->delta.social_coord_y - sy};
        const int32_t c = vector_dot(&v, &v, 1, 512);
        const int32_t divisor = c < 0 ? 1 : c + 1;
        const int32_t weight = (entry.friend_foe - mean) * 2048;
        ax += static_cast<uint32_t>(math_multiply(v.x, weight) / divisor);
        ay += static_cast<uint32_t>(math_multiply(v.y, weight) / divisor);
        k++;
    }
    if (k > 0) {
        sx += static_cast<int32_t>(ax) / (k * 20);
        sy += static_cast<int32_t>(ay) / (k * 20);
    }
    local->delta.social_coord_nx = static_cast<uint16_t>(std::clamp(sx, 0, 65535));
    local->delta.social_coord_ny = static_cast<uint16_t>(std::clamp(sy, 0, 65535));
}

} // namespace

void social_coordinates(const population &pop, being *local, void *)
{
    coordinates_toward_known(
        local, [&pop](uint16_t first, uint16_t family) { return find_by_codes(pop.living, first, family); });
}

void social_coordinates_beings(std::span<being> living, uint32_t first, uint32_t end)
{
    if (living.size() > BEING_MAX) {
        const population pop{living, nullptr};
        for (uint32_t i = first; i < end; i++)
            social_coordinates(pop, &living[i], nullptr);
        return;
    }
    // The names gathered once and sorted, each with its slot after it so the
    // first being of a pair of codes comes first: every lookup had scanned
    // the far-apart records.
    std::array<uint64_t, BEING_MAX> names;
    const auto count = static_cast<uint32_t>(living.size());
    for (uint32_t j = 0; j < count; j++) {
        const uint32_t key = coordinate_name_key(being_first_name_code(&living[j]), being_family_name_code(&living[j]));
        names[j] = static_cast<uint64_t>(key) << 32 | j;
    }
    std::sort(names.begin(), names.begin() + count);
    const auto find = [&](uint16_t first_code, uint16_t family_code) -> const being * {
        const uint64_t key = coordinate_name_key(first_code, family_code);
        const auto *at = std::lower_bound(names.data(), names.data() + count, key << 32);
        if (at == names.data() + count || (*at >> 32) != key)
            return nullptr;
        return &living[static_cast<uint32_t>(*at)];
    };
    for (uint32_t i = first; i < end; i++) {
        // The next graph's entries lie in lines of their own: fetched while this one is worked out.
        if (i + 1 < end) {
            for (const social_entry &entry : living[i + 1].events.social)
                __builtin_prefetch(&entry);
        }
        coordinates_toward_known(&living[i], find);
    }
}

void social_coordinates_copy(const population &, being *local, void *)
{
    local->delta.social_coord_x = local->delta.social_coord_nx;
    local->delta.social_coord_y = local->delta.social_coord_ny;
}
