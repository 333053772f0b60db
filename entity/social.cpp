#include "entity/social.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdlib>

#include "entity/being.h"
#include "entity/immune.h"
#include "land/time.h"

namespace {

// A gene is base(A_high) * 4 + base(A_low), each address two 2-bit fields f(w, s) = (g_w >> s) & 3.
constexpr gene_address gene_kin = {3, 2, 2, 14, 2, 6, 3, 0};
// Preference genes are read from the owner and trait genes from the being it looks at. Frame and
// height have no trait gene in this list because they are judged by body fat and by the current
// height instead.
constexpr gene_address gene_frame_preference = {3, 0, 1, 14, 2, 14, 2, 2};
constexpr gene_address gene_height_preference = {3, 0, 2, 14, 3, 10, 3, 2};
constexpr gene_address gene_hair_preference = {3, 2, 2, 12, 3, 10, 3, 12};
constexpr gene_address gene_hair = {3, 6, 2, 8, 3, 6, 3, 4};
constexpr gene_address gene_pigment_preference = {2, 8, 2, 4, 3, 4, 2, 6};
constexpr gene_address gene_pigment = {2, 14, 3, 0, 2, 14, 2, 4};
constexpr gene_address gene_fat = {3, 2, 3, 4, 2, 0, 2, 10};

// The visible traits recorded as features 4-10, in type order: the same
// read-outs the appearance listing shows (eye separation without its offset).
constexpr gene_address gene_visible[] = {
    {2, 4, 2, 2, 1, 14, 3, 10}, // eye separation
    {3, 0, 2, 12, 2, 4, 2, 12}, // eye colour
    {3, 0, 3, 6, 2, 0, 2, 8}, // eye shape
    {2, 6, 2, 8, 2, 10, 2, 14}, // nose shape
    {3, 6, 2, 6, 3, 10, 2, 0}, // ear shape
    {3, 0, 3, 2, 2, 14, 2, 6}, // eyebrow shape
    {3, 0, 2, 8, 2, 14, 3, 12}, // mouth shape
};
// Entry k of the table is recorded as feature type FEATURE_EYE_SEPARATION + k, so its order is
// part of the data. The assertion catches a missing or extra row (11 - 4 = 7) but not two swapped
// ones.
static_assert(std::size(gene_visible) == FEATURE_TERRITORY - FEATURE_EYE_SEPARATION);

int32_t gene(const being *local, const gene_address &at)
{
    return genetics_gene_at(local->constant.genetics, at);
}

// The owner's learned preference of a kind for its own sex: the female element follows the male one.
int32_t own_preference(const being *owner, int32_t male_element)
{
    return owner->changes.learned_preference[male_element + (being_female(owner) ? 1 : 0)];
}

uint8_t clamp_byte(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

uint32_t feature_count(const social_classification *set)
{
    // A loaded record may claim more than the table holds.
    return std::min<uint32_t>(set->feature_count, CLASSIFICATION_FEATURES);
}

} // namespace

// Index 1 of each name pair holds the other being's code and index 0 the owner's, as social_meet
// writes them. The relationship test keeps a relative whose two codes are 0 from being taken for
// an empty entry.
bool social_names_being(const social_entry *entry)
{
    return entry->first_name[1] != 0 || entry->family_name[1] != 0 || entry->relationship > RELATIONSHIP_SELF;
}

// Identity here is the pair of name codes, nothing else, so two beings with the same pair share
// one entry.
int32_t social_find_being(const being *owner, const being *other)
{
    const uint16_t first = being_first_name_code(other);
    const uint16_t family = being_family_name_code(other);
    for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
        const social_entry &entry = owner->events.social[i];
        if (social_names_being(&entry) && entry.entity_type == ENTITY_BEING && entry.first_name[1] == first &&
            entry.family_name[1] == family)
            return i;
    }
    return -1;
}

int32_t social_find_free(const land_record *land, const being *owner)
{
    const int64_t today = land_date(land);
    int32_t best = -1;
    uint32_t best_familiarity = 65535;
    for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
        const social_entry &entry = owner->events.social[i];
        if (!social_names_being(&entry))
            return i;
        if (entry.relationship >= RELATIONSHIP_MOTHER && entry.relationship <= RELATIONSHIP_PATERNAL_GRANDFATHER)
            continue;
        // A date after today (a file loaded into a reset clock) is not "long ago".
        const bool stale = entry.space_time.date == 0 || today - entry.space_time.date >= SOCIAL_STALE_DAYS;
        if (stale && entry.familiarity < best_familiarity) {
            best = i;
            best_familiarity = entry.familiarity;
        }
    }
    return best;
}

// Names are not checked, so asking for RELATIONSHIP_ASSOCIATE also finds an empty entry whose
// relationship is 0.
int32_t social_find_relationship(const being *owner, uint8_t relationship)
{
    for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++)
        if (owner->events.social[i].relationship == relationship)
            return i;
    return -1;
}

int32_t social_mean_friendliness(const being *owner)
{
    int32_t sum = 0;
    int32_t count = 0;
    for (const social_entry &entry : owner->events.social) {
        if (social_names_being(&entry)) {
            sum += entry.friend_foe;
            count++;
        }
    }
    // The division drops the fraction: friend_foe values 127, 130 and 131 sum to 388 and give 129.
    return count == 0 ? FRIEND_FOE_NEUTRAL : sum / count;
}

int32_t social_closest_friendliness(const being *owner, int32_t friend_foe, int32_t skip)
{
    // Starting at 0 means a caller with no other named entry gets the self entry, which is a valid
    // index to copy from.
    int32_t best = 0;
    int32_t best_distance = 0x7FFFFFFF;
    for (int32_t i = 0; i < static_cast<int32_t>(SOCIAL_SIZE); i++) {
        const social_entry &entry = owner->events.social[i];
        if (i == skip || !social_names_being(&entry))
            continue;
        const int32_t distance = std::abs(entry.friend_foe - friend_foe);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

uint16_t social_body_fat(const being *local)
{
    // Fat grows with both the gene and the stored energy. Gene 8 with energy 4000 gives 56000000
    // >> 16 = 854.
    const uint32_t fat = (static_cast<uint32_t>(gene(local, gene_fat)) * local->delta.stored_energy * 1750) >> 16;
    return static_cast<uint16_t>(std::min<uint32_t>(1750, fat));
}

void social_impression(const being *owner, const being *other, social_impression_terms *terms)
{
    int32_t differing = 0;
    // The XOR leaves a 1 wherever the two genomes differ, so the sum of the bit counts is the
    // number of differing bits.
    for (uint32_t i = 0; i < GENETICS_WORDS; i++)
        differing += std::popcount(owner->constant.genetics[i] ^ other->constant.genetics[i]);
    // The sign matters to both callers. A stranger's 1 costs one point of friendliness and adds
    // two of attraction; a kin gene of 5 gives -5, which adds five to friendliness and makes the
    // attraction part 1 - 5 = -4.
    terms->kin = differing >= 32 ? 1 : -gene(owner, gene_kin);

    const int32_t owner_fat = social_body_fat(owner);
    const int32_t other_fat = social_body_fat(other);
    // The wish is the mean of the inherited gene and the learned preference scaled down by 16:
    // learned 160 and gene 13 give (10 + 13) >> 1 = 11. From 7 to 11 a fatter other scores, from
    // 12 up a leaner one, and below 7 neither does. Equal fat scores nothing.
    const int32_t frame =
        ((own_preference(owner, PREFERENCE_MATE_FRAME_MALE) >> 4) + gene(owner, gene_frame_preference)) >> 1;
    terms->frame = 0;
    if (frame >= 7 && frame <= 11)
        terms->frame = owner_fat < other_fat ? 1 : 0;
    else if (frame >= 12)
        terms->frame = other_fat < owner_fat ? 1 : 0;

    // A score of 3 for an exact hit, falling by one per step to 0 at a distance of 3. With a
    // preference gene of 6 and learned 160 the wish is (6 + 10) >> 1 = 8, so a trait gene of 9
    // scores 2.
    const auto closeness = [](int32_t u) { return std::abs(u) <= 2 ? 3 - std::abs(u) : 0; };
    terms->pigment = closeness(
        gene(other, gene_pigment) -
        ((gene(owner, gene_pigment_preference) + own_preference(owner, PREFERENCE_MATE_PIGMENT_MALE) / 16) >> 1));
    terms->hair =
        closeness(gene(other, gene_hair) -
                  ((gene(owner, gene_hair_preference) + own_preference(owner, PREFERENCE_MATE_HAIR_MALE) / 16) >> 1));

    // Built like the frame wish, but the lower band starts at 8. There a shorter other scores, and
    // from 12 up a taller one.
    const int32_t height =
        ((own_preference(owner, PREFERENCE_MATE_HEIGHT_MALE) >> 4) + gene(owner, gene_height_preference)) >> 1;
    terms->height = 0;
    if (height >= 8 && height <= 11)
        terms->height = other->delta.height < owner->delta.height ? 1 : 0;
    else if (height >= 12)
        terms->height = owner->delta.height < other->delta.height ? 1 : 0;

    const uint16_t first = being_first_name_code(other);
    const uint16_t family = being_family_name_code(other);
    int32_t memories = 0;
    for (const episodic_entry &memory : owner->events.episodic) {
        // After the two tests e is only the sign of the feeling: values one away from neutral
        // already are 1 or -1, and anything further is cut to that. A strong memory therefore
        // weighs no more than a mild one.
        int32_t e = memory.affect - AFFECT_NEUTRAL;
        if (memory.affect >= AFFECT_NEUTRAL + 2)
            e = 1;
        else if (memory.affect < AFFECT_NEUTRAL - 1)
            e = -1;
        const bool first0 = memory.first_name[0] == first;
        const bool family0 = memory.family_name[0] == family;
        const bool first1 = memory.first_name[1] == first;
        const bool family1 = memory.family_name[1] == family;
        // Each single name match counts one, so a memory of someone sharing just the family name
        // still colours the view. A full name in one slot adds two more: one good memory naming
        // other in full once gives 2 + 2 = 4.
        memories += e * (first0 + family0 + first1 + family1);
        if (first0 && family0)
            memories += 2 * e;
        if (first1 && family1)
            memories += 2 * e;
    }
    terms->memories = std::clamp(memories, -16, 16);
}

int32_t social_first_impression(const being *owner, const being *other)
{
    social_impression_terms t;
    social_impression(owner, other, &t);
    return -t.kin + t.frame + t.pigment + t.hair + t.height + t.memories;
}

int32_t social_attraction_impression(const being *owner, const being *other)
{
    social_impression_terms t;
    social_impression(owner, other, &t);
    return t.frame + t.pigment + t.hair + t.height + (t.kin + 1) + t.memories;
}

void social_feature_normalise(social_classification *set)
{
    const uint32_t count = feature_count(set);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; i++)
        sum += set->features[i].frequency;
    if (sum == 0)
        sum = 1;
    // Fractions are dropped, so the new sum is at most 1024 and a rare feature can fall to 0.
    // Frequencies 2049 and 1 become 1023 and 0.
    for (uint32_t i = 0; i < count; i++)
        set->features[i].frequency = static_cast<uint16_t>(set->features[i].frequency * 1024u / sum);
}

// Keeps the set sorted by type with one feature per type. The search in social_best_stereotype
// stops at the first type not below the one it wants, so it depends on this order.
void social_feature_record(social_classification *set, uint16_t type, uint16_t value)
{
    uint32_t count = feature_count(set);
    auto &features = set->features;
    for (uint32_t i = 0; i < count; i++) {
        if (features[i].type == type) {
            if (features[i].frequency < 65535)
                features[i].frequency++;
            // The latest value replaces the old one outright; only the frequency carries history.
            features[i].value = value;
            if (features[i].frequency > FEATURE_FREQUENCY_LIMIT)
                social_feature_normalise(set);
            return;
        }
    }
    if (count == CLASSIFICATION_FEATURES) {
        uint32_t least = 0;
        for (uint32_t i = 1; i < count; i++)
            if (features[i].frequency < features[least].frequency)
                least = i;
        // Closes the gap by moving the later features down one place, which keeps the type order
        // and leaves room for the insertion below.
        std::copy(features.begin() + least + 1, features.begin() + count, features.begin() + least);
        count--;
    }
    uint32_t at = 0;
    while (at < count && features[at].type < type)
        at++;
    // The ranges overlap with the target higher up, so the copy must run from the back; a forward
    // copy would overwrite features before they were moved.
    std::copy_backward(features.begin() + at, features.begin() + count, features.begin() + count + 1);
    features[at] = social_feature{value, 1, type};
    set->feature_count = static_cast<uint16_t>(count + 1);
}

void social_record_appearance(being *owner, int32_t index, const being *other)
{
    assert(index >= 0 && index < static_cast<int32_t>(SOCIAL_SIZE));
    social_classification *set = &owner->events.social[index].classification;
    social_feature_record(set, FEATURE_PIGMENTATION, static_cast<uint16_t>(gene(other, gene_pigment)));
    social_feature_record(set, FEATURE_HAIR, static_cast<uint16_t>(gene(other, gene_hair)));
    social_feature_record(set, FEATURE_HEIGHT, other->delta.height);
    social_feature_record(set, FEATURE_FAT, social_body_fat(other));
    for (uint16_t k = 0; k < std::size(gene_visible); k++)
        social_feature_record(set, static_cast<uint16_t>(FEATURE_EYE_SEPARATION + k),
                              static_cast<uint16_t>(gene(other, gene_visible[k])));
    // The map is cut into squares of 2048 units, 16 to a row. An owner at (5000, 9000) is in
    // column 2 and row 4, cell 66. The place recorded is where the owner stands, not the other
    // being.
    const uint32_t cell = (owner->delta.location[0] >> 11) + 16u * (owner->delta.location[1] >> 11);
    social_feature_record(set, FEATURE_TERRITORY, owner->events.territory[cell & (TERRITORY_CELLS - 1)].name);
}

// Not a pure lookup: each call also counts as evidence for the stereotypes it compares, so calling
// it twice for one meeting would count that meeting twice. The entry's features must be recorded
// first.
int32_t social_best_stereotype(being *owner, int32_t index)
{
    auto &graph = owner->events.social;
    const social_classification &met = graph[index].classification;
    const uint32_t met_count = feature_count(&met);
    bool normalise[SOCIAL_SIZE] = {};
    bool rescale = false;
    int32_t best = -1;
    uint32_t best_distance = 0;

    for (int32_t s = SOCIAL_STEREOTYPE_FIRST; s <= SOCIAL_STEREOTYPE_LAST; s++) {
        if (s == index || !social_names_being(&graph[s]))
            continue;
        social_classification &set = graph[s].classification;
        const uint32_t count = feature_count(&set);
        uint32_t distance = 0;
        uint32_t matches = 0;
        for (uint32_t i = 0; i < count; i++) {
            social_feature &feature = set.features[i];
            uint32_t j = 0;
            while (j < met_count && met.features[j].type < feature.type)
                j++;
            if (j == met_count)
                continue;
            const uint32_t difference = static_cast<uint32_t>(std::abs(feature.value - met.features[j].value));
            // Differences are summed unscaled, so a feature with a wide range, such as height, can
            // outweigh several gene values.
            distance += difference;
            matches++;
            // A territory name must be equal to count as confirmed, since neighbouring codes are
            // different names; other features may be off by one. Confirmation raises the frequency
            // even if this stereotype is not chosen in the end.
            if (difference < (feature.type == FEATURE_TERRITORY ? 1u : 2u)) {
                if (feature.frequency < 65535)
                    feature.frequency++;
                // Scaling waits until all comparisons are done. Doing it here would shrink this
                // set's frequencies before its remaining features had received their increments.
                if (feature.frequency > FEATURE_FREQUENCY_LIMIT)
                    normalise[s] = true;
            }
        }
        if (matches != count)
            continue;
        if (best < 0 || distance < best_distance) {
            best = s;
            best_distance = distance;
        }
        // Counts for each stereotype that gets this far, not just for the closest.
        if (set.observations < 65535)
            set.observations++;
        if (set.observations > FEATURE_FREQUENCY_LIMIT)
            rescale = true;
    }

    // Observations are weighed between stereotypes, so when one passes the limit all named ones
    // are scaled by the same sum, which roughly keeps their proportions.
    if (rescale) {
        uint32_t sum = 0;
        for (int32_t s = SOCIAL_STEREOTYPE_FIRST; s <= SOCIAL_STEREOTYPE_LAST; s++)
            if (social_names_being(&graph[s]))
                sum += graph[s].classification.observations;
        if (sum == 0)
            sum = 1;
        for (int32_t s = SOCIAL_STEREOTYPE_FIRST; s <= SOCIAL_STEREOTYPE_LAST; s++) {
            if (social_names_being(&graph[s])) {
                uint16_t &observations = graph[s].classification.observations;
                observations = static_cast<uint16_t>(observations * 1024u / sum);
            }
        }
    }
    for (int32_t s = SOCIAL_STEREOTYPE_FIRST; s <= SOCIAL_STEREOTYPE_LAST; s++)
        if (normalise[s])
            social_feature_normalise(&graph[s].classification);
    return best;
}

int32_t social_meet(const land_record *land, being *owner, being *other, int32_t no_place)
{
    immune_contact(&owner->immune_system, &other->immune_system, IMMUNE_CONTACT_MEET);

    auto &graph = owner->events.social;
    int32_t index = social_find_being(owner, other);
    const bool fresh = index < 0;
    uint16_t familiarity = 0;
    if (fresh) {
        index = social_find_free(land, owner);
        if (index < 0)
            return -1;
    } else {
        familiarity = graph[index].familiarity;
    }

    social_record_appearance(owner, index, other);
    const int32_t stereotype = social_best_stereotype(owner, index);
    owner->braindata.attention[ATTENTION_ACTOR] = static_cast<uint8_t>(index);

    social_entry &entry = graph[index];
    if (fresh) {
        const int32_t friendliness =
            stereotype >= 0 ? graph[stereotype].friend_foe : FRIEND_FOE_NEUTRAL + social_first_impression(owner, other);
        entry.entity_type = ENTITY_BEING;
        entry.first_name = {being_first_name_code(owner), being_first_name_code(other)};
        entry.family_name = {being_family_name_code(owner), being_family_name_code(other)};
        entry.attraction = 0;
        entry.friend_foe = clamp_byte(friendliness);
        // A replaced acquaintance may have been a relative of someone else
        // (learned by gossip); the newcomer is nobody's relative yet.
        entry.relationship = RELATIONSHIP_ASSOCIATE;
        const int32_t source = social_closest_friendliness(owner, friendliness, index);
        entry.braincode = graph[source].braincode;
    }

    if (no_place)
        entry.space_time.location = {0, 0};
    else
        entry.space_time.location = owner->delta.location;
    entry.belief = other->delta.macro_state;
    entry.space_time.date = land_date(land);
    entry.space_time.time = land_time(land);
    if (familiarity < 65535)
        entry.familiarity = static_cast<uint16_t>(familiarity + 1);
    if (entry.friend_foe < 255)
        entry.friend_foe++;
    return index;
}

int32_t social_meet_if_near(const land_record *land, being *owner, being *other, uint32_t distance_squared)
{
    if (distance_squared > SOCIAL_MEET_RANGE)
        return -1;
    return social_meet(land, owner, other, 0);
}

int32_t social_set_relationship(const land_record *land, being *owner, being *other, uint8_t relationship)
{
    const int32_t index = social_meet(land, owner, other, 1);
    if (index >= 0)
        owner->events.social[index].relationship = relationship;
    return index;
}
