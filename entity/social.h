// The social graph of a being: twelve entries, itself (0), up to five beings
// met or relatives (1-5) and six stereotype slots (6-11) that nothing fills.
// Meeting adds or refreshes an entry, a newcomer may replace a stale
// acquaintance, and the first impression, appearance features and stereotypes
// shape how friendly a new entry starts. Also here: listening to shouts,
// honor decay, the social coordinates and the texts for relationships, body
// places and carried items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct being;
struct social_entry;
struct social_classification;
struct error_log;
struct land_record;
struct population;

constexpr int32_t SOCIAL_SELF = 0;
constexpr int32_t SOCIAL_MET_FIRST = 1; // entries 1-5: beings met or relatives
constexpr int32_t SOCIAL_MET_LAST = 5;
constexpr int32_t SOCIAL_STEREOTYPE_FIRST = 6; // entries 6-11
constexpr int32_t SOCIAL_STEREOTYPE_LAST = 11;

// Meet if near gives up beyond this squared distance (location units).
constexpr uint32_t SOCIAL_MEET_RANGE = 7999999;
// A shout carries below this squared distance.
constexpr uint32_t SOCIAL_SHOUT_RANGE = 200000000;
// A shout must be louder than this to be heard.
constexpr uint8_t SOCIAL_SHOUT_QUIET = 127;
// An acquaintance not met for this many days may give way to a newcomer.
constexpr uint32_t SOCIAL_STALE_DAYS = 10;
// Energy and movement ask for honor decay once any honor reaches this.
constexpr uint8_t SOCIAL_HONOR_DECAY_LEVEL = 254;

// social_entry.relationship; 14-25 repeat 2-13 for a relative of another being.
constexpr uint8_t RELATIONSHIP_ASSOCIATE = 0;
constexpr uint8_t RELATIONSHIP_SELF = 1;
constexpr uint8_t RELATIONSHIP_MOTHER = 2;
constexpr uint8_t RELATIONSHIP_FATHER = 3;
constexpr uint8_t RELATIONSHIP_DAUGHTER = 4;
constexpr uint8_t RELATIONSHIP_SON = 5;
constexpr uint8_t RELATIONSHIP_GRANDDAUGHTER = 6;
constexpr uint8_t RELATIONSHIP_GRANDSON = 7;
constexpr uint8_t RELATIONSHIP_SISTER = 8;
constexpr uint8_t RELATIONSHIP_BROTHER = 9;
constexpr uint8_t RELATIONSHIP_MATERNAL_GRANDMOTHER = 10;
constexpr uint8_t RELATIONSHIP_MATERNAL_GRANDFATHER = 11;
constexpr uint8_t RELATIONSHIP_PATERNAL_GRANDMOTHER = 12;
constexpr uint8_t RELATIONSHIP_PATERNAL_GRANDFATHER = 13;
constexpr uint8_t RELATIONSHIP_OTHERS = 12; // added to 2-13 for a relative learned by gossip
constexpr uint8_t RELATIONSHIP_COUNT = 26;

// social_entry.entity_type; only beings exist.
constexpr uint8_t ENTITY_BEING = 0;
constexpr uint8_t ENTITY_BEING_GROUP = 1;
constexpr uint8_t ENTITY_OBJECT = 2;
constexpr uint8_t ENTITY_TERRITORY = 3;

// Feature types of an entry's classification.
constexpr uint16_t FEATURE_PIGMENTATION = 0;
constexpr uint16_t FEATURE_HAIR = 1;
constexpr uint16_t FEATURE_HEIGHT = 2;
constexpr uint16_t FEATURE_FAT = 3;
constexpr uint16_t FEATURE_EYE_SEPARATION = 4;
constexpr uint16_t FEATURE_EYE_COLOR = 5;
constexpr uint16_t FEATURE_EYE_SHAPE = 6;
constexpr uint16_t FEATURE_NOSE_SHAPE = 7;
constexpr uint16_t FEATURE_EAR_SHAPE = 8;
constexpr uint16_t FEATURE_EYEBROW_SHAPE = 9;
constexpr uint16_t FEATURE_MOUTH_SHAPE = 10;
constexpr uint16_t FEATURE_TERRITORY = 11;
constexpr uint16_t FEATURE_TYPES = 12;
// Frequencies and observations are scaled back to 1024 in sum once one passes this.
constexpr uint16_t FEATURE_FREQUENCY_LIMIT = 2048;

// ---- entries ----
// true when the entry's other first name or family names are set, or its relationship is above 1.
bool social_names_being(const social_entry *entry);
// Meets other: immune contact (owner to other, meeting mode), then finds or makes
// other's entry among 1-5 and refreshes it with today's date and time, the
// owner's location ((0, 0) with no_place set), other's state, features,
// familiarity + 1 and friend_foe + 1. Sets attention[1] to it. Returns 1-5, or
// -1 when no entry was free or replaceable (nothing but the contact happened).
int32_t social_meet(const land_record *land, being *owner, being *other, int32_t no_place);
// -1 when distance_squared is above SOCIAL_MEET_RANGE, else social_meet(land, owner, other, 0).
int32_t social_meet_if_near(const land_record *land, being *owner, being *other, uint32_t distance_squared);
// The first of 1-5 naming no being; else the least familiar non-relative last met
// SOCIAL_STALE_DAYS or more days ago (or never dated); else -1.
int32_t social_find_free(const land_record *land, const being *owner);
// The first of entries 1-5 with this relationship, or -1.
int32_t social_find_relationship(const being *owner, uint8_t relationship);
// The first of entries 1-5 that names other (a being entry with other's codes at index 1), or -1.
int32_t social_find_being(const being *owner, const being *other);
// social_meet(land, owner, other, 1), then that entry's relationship = relationship.
// Returns the entry, or -1 when other could not be remembered. Used at birth.
int32_t social_set_relationship(const land_record *land, being *owner, being *other, uint8_t relationship);
// Mean friend_foe over the entries (all 12) that name a being; 127 when none does.
int32_t social_mean_friendliness(const being *owner);
// The entry other than skip, among all 12, that names a being and whose
// friend_foe is closest to friend_foe (the first of equals); 0 when none does.
// A new acquaintance takes this entry's braincode.
int32_t social_closest_friendliness(const being *owner, int32_t friend_foe, int32_t skip);

// ---- first impression ----
// The terms owner's view of other is made of; see social_first_impression.
struct social_impression_terms {
    int32_t kin; // 1 for strangers (32 or more genome bits differ), else -(owner's kin gene)
    int32_t frame; // 0 or 1
    int32_t pigment; // 0 ... 3
    int32_t hair; // 0 ... 3
    int32_t height; // 0 or 1
    int32_t memories; // -16 ... 16, from the owner's memories naming other
};
void social_impression(const being *owner, const being *other, social_impression_terms *terms);
// -kin + frame + pigment + hair + height + memories: added to 127 for a new entry's friend_foe.
int32_t social_first_impression(const being *owner, const being *other);
// frame + pigment + hair + height + (kin + 1) + memories: the change of attraction on a meeting.
int32_t social_attraction_impression(const being *owner, const being *other);
// min(1750, (fat gene * stored energy * 1750) >> 16).
uint16_t social_body_fat(const being *local);

// ---- appearance features and stereotypes ----
// Records a feature of type with value: refreshes an existing one (frequency + 1),
// else inserts it in type order (replacing the least frequent of a full set).
void social_feature_record(social_classification *set, uint16_t type, uint16_t value);
// Every frequency = frequency * 1024 / (sum of frequencies, 1 when 0).
void social_feature_normalise(social_classification *set);
// Records the twelve features of other into owner's entry index (1-11).
void social_record_appearance(being *owner, int32_t index, const being *other);
// The stereotype (6-11) closest to entry index whose features all match, or -1.
// Updates the stereotypes' frequencies and observations.
int32_t social_best_stereotype(being *owner, int32_t index);

// ---- texts ----
// Writes the names (which: 0 the owner's, 1 the other's) of entry index into text
// (size bytes). Entries not of a being are reported and give "" and -1; else 0.
int32_t social_describe(error_log *log, const being *owner, int32_t index, int32_t which, char *text, size_t size);
// "Associate", "Self", "Mother", ...; 14-25 as 2-13; from 26 on
// "ERROR: relationship out of range " and the number. text holds size bytes.
void social_relationship_text(uint8_t relationship, char *text, size_t size);
// "Head", "Teeth", "Back", "Front", "Left hand", "Right hand", "Left foot", "Right foot" (slot & 7).
const char *social_body_text(int32_t slot);
// "branch", "rock", ... for one item's bits (marks ignored); "thing being carried" otherwise.
const char *social_item_text(uint16_t item);

// ---- per-being passes of the cycle ----
// Every awake being: the shout counter runs down and the loudest shout in range is heard.
void social_listen(const population &pop, being *local, void *data);
// honor = honor * 220 / 255; the cycle runs it for all only when energy and movement asked for it.
void social_honor_decay(const population &pop, being *local, void *data);
// Friends pull, foes push the next social coordinates (social_coord_nx, _ny).
void social_coordinates(const population &pop, being *local, void *data);
// social_coordinates for beings first .. end - 1 of living.
void social_coordinates_beings(std::span<being> living, uint32_t first, uint32_t end);
// social_coord_x, _y = social_coord_nx, _ny.
void social_coordinates_copy(const population &pop, being *local, void *data);
