// The social pass of a being on dry land and the interactions it leads to.
// Every interaction changes both records; beings run one after another in
// slot order, so a being met early may already have acted this cycle.
#include "entity/interact.h"

#include "entity/being.h"
#include "entity/braincode.h"
#include "entity/episodic.h"
#include "entity/immune.h"
#include "entity/population.h"
#include "entity/pregnancy.h"
#include "entity/social.h"
#include "entity/universal.h"
#include "land/time.h"

namespace {

constexpr uint32_t OLDER_THAN_DAYS = 30; // grooming and fighting need more days than this
constexpr uint32_t FIGHT_RANGE = 2000000;
constexpr uint32_t CHAT_RANGE = 8000000;
constexpr uint32_t GROOM_RANGE = 320000;
constexpr uint32_t MATE_RANGE = 2000000;
constexpr uint32_t ATTACK_RANGE = 10;
constexpr uint8_t GROOM_SPEED_LIMIT = 30;
constexpr uint8_t LOSER_SPEED = 20;

uint32_t sex_of(const being *local)
{
    return local->constant.genetics[0] & 3;
}

bool sees(const land_record *land, const being *local, const being *other)
{
    vector2 target;
    being_location(other, &target);
    return being_line_of_sight(land, local, &target);
}

bool older_than_30_days(const being *local, uint32_t today)
{
    return local->constant.date_of_birth + OLDER_THAN_DAYS < today;
}

bool names_equal(const being *local, uint16_t first_code, uint16_t family_code)
{
    return being_first_name_code(local) == first_code && being_family_name_code(local) == family_code;
}

// Faces local along the vector from -> to.
void face_from_to(being *local, const being *from, const being *to)
{
    vector2 direction;
    being_location_delta(to, from, &direction);
    being_face_vector(local, &direction);
}

// Catches one parasite unless already at the limit the stamina gene allows.
void catch_parasite(being *local)
{
    if (local->delta.parasites < ((universal_stamina_gene(local) * 255) >> 4)) {
        local->delta.parasites++;
    }
}

bool entry_newer(const social_entry &a, const social_entry &b)
{
    return a.space_time.date > b.space_time.date ||
           (a.space_time.date == b.space_time.date && a.space_time.time > b.space_time.time);
}

// Names a cell without one after its first named neighbour, else at random.
uint32_t territory_name_cell(being *local)
{
    // Folded like the meeting's territory feature: a loaded location may lie
    // beyond the island's 32768 units and would index past the table.
    const uint32_t cell = ((static_cast<uint32_t>(local->delta.location[0]) >> 11) +
                           16 * (static_cast<uint32_t>(local->delta.location[1]) >> 11)) &
                          (TERRITORY_CELLS - 1);
    territory_entry *cells = local->events.territory.data();
    if (cells[cell].name == 0) {
        for (int32_t row = -1; row <= 1 && cells[cell].name == 0; row++) {
            for (int32_t column = -1; column <= 1; column++) {
                if (row == 0 && column == 0) {
                    continue;
                }
                const uint32_t neighbour = (cell + 16 * row + column) & 255;
                if (cells[neighbour].name != 0) {
                    cells[cell].name = cells[neighbour].name;
                    break;
                }
            }
        }
        if (cells[cell].name == 0) {
            cells[cell].name = static_cast<uint8_t>((being_random(local) & 255) + 1);
        }
    }
    return cell;
}

// Gossip: which of other's entries local hears about, or -1.
int32_t gossip_choice(being *local, const being *other)
{
    const social_entry *theirs = other->events.social.data();
    if (local->delta.goal[0] == GOAL_MATE) {
        for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
            if (social_names_being(&theirs[i]) && theirs[i].first_name[1] == local->delta.goal[1] &&
                theirs[i].family_name[1] == local->delta.goal[2]) {
                return i;
            }
        }
    }
    const uint8_t relationship = local->braindata.attention[ATTENTION_RELATIONSHIP];
    if (relationship != 0) {
        for (int32_t i = SOCIAL_MET_FIRST; i <= SOCIAL_MET_LAST; i++) {
            if (local->events.social[i].relationship == relationship) {
                return i;
            }
        }
        return -1;
    }
    return static_cast<int32_t>(being_random(local) % 5) + 1;
}

// Takes in what other knows about the being of its entry chosen; 32 when heard.
uint16_t gossip(const population &pop, being *local, const being *other)
{
    const int32_t chosen = gossip_choice(local, other);
    if (chosen < 0) {
        return 0;
    }
    const social_entry &heard = other->events.social[chosen];
    if (heard.first_name[1] == 0 && heard.family_name[1] == 0) {
        return 0;
    }
    social_entry *mine = local->events.social.data();
    for (int32_t k = SOCIAL_MET_FIRST; k <= SOCIAL_MET_LAST; k++) {
        if (!social_names_being(&mine[k]) || mine[k].first_name[1] != heard.first_name[1] ||
            mine[k].family_name[1] != heard.family_name[1]) {
            continue;
        }
        // Hearsay from a higher-ranked being counts for more; friend_foe saturates.
        if (other->delta.honor > local->delta.honor && mine[k].friend_foe < 255) {
            mine[k].friend_foe++;
        } else if (local->delta.honor > other->delta.honor && mine[k].friend_foe > 0) {
            mine[k].friend_foe--;
        }
        if (mine[k].familiarity < 65535) {
            mine[k].familiarity++;
        }
        if (entry_newer(heard, mine[k])) {
            mine[k].space_time = heard.space_time;
            mine[k].belief = heard.belief;
        }
        return BEING_STATE_SPEAKING;
    }
    const int32_t free_entry = social_find_free(pop.land, local);
    if (free_entry < 0) {
        return 0;
    }
    mine[free_entry] = heard;
    mine[free_entry].attraction = 0;
    if (mine[free_entry].relationship >= RELATIONSHIP_MOTHER &&
        mine[free_entry].relationship <= RELATIONSHIP_PATERNAL_GRANDFATHER) {
        mine[free_entry].relationship = static_cast<uint8_t>(mine[free_entry].relationship + RELATIONSHIP_OTHERS);
    }
    const int32_t attended = local->braindata.attention[ATTENTION_ACTOR];
    const int32_t source = social_closest_friendliness(local, mine[free_entry].friend_foe, attended);
    if (attended >= 0 && attended < static_cast<int32_t>(SOCIAL_SIZE) && source != attended) {
        mine[attended].braincode = mine[source].braincode;
    }
    return BEING_STATE_SPEAKING;
}

void learn_preferences(being *local, const being *other, int32_t index, int32_t mean)
{
    const social_entry &entry = local->events.social[index];
    const int32_t s = entry.friend_foe >= mean ? 1 : -1;
    for (uint32_t i = 0; i < PREFERENCES; i++) {
        uint8_t &mine = local->changes.learned_preference[i];
        const uint8_t theirs = other->changes.learned_preference[i];
        if (mine < theirs && !(s == -1 && mine == 0)) {
            mine = static_cast<uint8_t>(mine + s);
        } else if (mine > theirs && !(s == -1 && mine == 255)) {
            mine = static_cast<uint8_t>(mine - s);
        }
    }
}

void consider(const land_record *land, being_nearest *nearest, being *local, being *other, uint32_t distance,
              bool test_sight)
{
    if (sex_of(other) != sex_of(local)) {
        if (distance < nearest->opposite_sex_distance && (!test_sight || sees(land, local, other))) {
            nearest->opposite_sex_distance = distance;
            nearest->opposite_sex = other;
        }
    } else if (distance < nearest->same_sex_distance && (!test_sight || sees(land, local, other))) {
        nearest->same_sex_distance = distance;
        nearest->same_sex = other;
    }
}

void nearest_clear(being_nearest *nearest)
{
    nearest->opposite_sex = nullptr;
    nearest->same_sex = nullptr;
    nearest->opposite_sex_distance = NEAREST_NONE;
    nearest->same_sex_distance = NEAREST_NONE;
}

// Visits, in slot order, every being but local that might be in its sight:
// all of them, or those its reach list names and the births after them.
template <typename VISIT>
void each_within_reach(std::span<being> living, being *local, const sight_reach *reach, VISIT visit)
{
    being *beings = living.data();
    const uint32_t count = static_cast<uint32_t>(living.size());
    // Only a being of the population the lists were made for has one.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(local) - reinterpret_cast<uintptr_t>(beings);
    const uintptr_t index = offset / sizeof(being);
    if (reach == nullptr || reach->count > count || index >= reach->count || offset % sizeof(being) != 0 ||
        reach->sizes[index] == SIGHT_REACH_EVERY) {
        for (uint32_t i = 0; i < count; i++) {
            if (&beings[i] != local) {
                visit(&beings[i]);
            }
        }
        return;
    }
    const uint16_t *list = reach->slots + index * reach->stride;
    for (uint32_t k = 0; k < reach->sizes[index]; k++) {
        visit(&beings[list[k]]);
    }
    for (uint32_t i = reach->count; i < count; i++) {
        visit(&beings[i]);
    }
}

void find_nearest(const land_record *land, std::span<being> living, being *local, being_nearest *nearest)
{
    const sight_reach *reach = nearest->reach;
    nearest_clear(nearest);

    if (local->delta.goal[0] == GOAL_MATE) {
        each_within_reach(living, local, reach, [&](being *other) {
            if (sex_of(other) == sex_of(local) || !names_equal(other, local->delta.goal[1], local->delta.goal[2])) {
                return;
            }
            if (sees(land, local, other)) {
                const uint32_t distance = being_distance_squared(local, other);
                if (distance < nearest->opposite_sex_distance) {
                    nearest->opposite_sex_distance = distance;
                    nearest->opposite_sex = other;
                }
            }
        });
        if (nearest->opposite_sex != nullptr) {
            return;
        }
    }

    const uint8_t attended = nearest->attended_index;
    if (attended != 0 && attended < SOCIAL_SIZE) {
        const social_entry &entry = local->events.social[attended];
        if (entry.entity_type == ENTITY_BEING && social_names_being(&entry)) {
            each_within_reach(living, local, reach, [&](being *other) {
                if (!names_equal(other, entry.first_name[1], entry.family_name[1]) || !sees(land, local, other)) {
                    return;
                }
                consider(land, nearest, local, other, being_distance_squared(local, other), false);
            });
        }
    }

    if (nearest->opposite_sex == nullptr) {
        nearest_clear(nearest);
        each_within_reach(living, local, reach, [&](being *other) {
            consider(land, nearest, local, other, being_distance_squared(local, other), true);
        });
    }
}

uint16_t contact(const population &pop, std::span<being> living, being *local, being *other, uint32_t distance,
                 bool opposite_sex, uint8_t *velocity, uint32_t today)
{
    uint16_t state = 0;
    const int32_t index = social_meet_if_near(pop.land, local, other, distance);
    const uint16_t familiarity = index >= 0 ? local->events.social[index].familiarity : 0;
    face_from_to(local, other, local);
    if (older_than_30_days(local, today)) {
        if (interact_groom(pop, local, other, distance, local->delta.awake, familiarity) == 1) {
            state |= BEING_STATE_GROOMING;
            *velocity = 0;
            other->delta.velocity[0] = 0;
        } else if (distance < FIGHT_RANGE && older_than_30_days(other, today)) {
            local->delta.velocity[0] = *velocity;
            const uint16_t result = interact_fight(pop, local, other, distance, sex_of(local));
            if (result != 0) {
                state |= result;
                *velocity = local->delta.velocity[0];
            }
        }
    }
    if (distance < CHAT_RANGE && index >= 0) {
        if (opposite_sex) {
            interact_attraction(pop, living, local, other, index, distance);
        }
        state |= interact_chat(pop, local, other, index);
    }
    return state;
}

} // namespace

uint8_t interact_social_gene(const being *local)
{
    return universal_gene(local, 0, 10, 2, 2, 3, 8, 3, 0);
}
uint8_t interact_groom_gene(const being *local)
{
    return universal_gene(local, 3, 10, 2, 2, 2, 8, 3, 2);
}
uint8_t interact_aggression_gene(const being *local)
{
    return universal_gene(local, 3, 4, 2, 4, 2, 8, 1, 14);
}
uint8_t interact_mating_gene(const being *local)
{
    return universal_gene(local, 3, 2, 2, 2, 2, 6, 1, 14);
}

int32_t interact_social_threshold(const being *local)
{
    return (interact_social_gene(local) + local->changes.learned_preference[13] / 16) >> 2;
}

uint16_t interact_social(const population &pop, std::span<being> living, being *local, uint32_t *speed,
                         being_nearest *nearest, uint8_t *velocity, uint16_t state)
{
    (void)state;
    *speed = ((universal_speed_gene(local) + 8u) * *speed) >> 3;
    nearest->local = local;
    nearest->attended_index = local->braindata.attention[ATTENTION_ACTOR];
    find_nearest(pop.land, living, local, nearest);

    if (local->changes.drives[DRIVE_SOCIAL] <= interact_social_threshold(local)) {
        return 0;
    }
    const uint32_t today = land_date(pop.land);
    uint16_t added = 0;
    if (nearest->same_sex != nullptr) {
        added |= contact(pop, living, local, nearest->same_sex, nearest->same_sex_distance, false, velocity, today);
    }
    if (nearest->opposite_sex != nullptr) {
        added |=
            contact(pop, living, local, nearest->opposite_sex, nearest->opposite_sex_distance, true, velocity, today);
    }
    return added;
}

int32_t interact_groom(const population &pop, being *local, being *other, uint32_t distance, uint8_t awake,
                       uint16_t familiarity)
{
    if (being_random(local) < (local->delta.parasites + 500u) * 10u) {
        catch_parasite(local);
    }
    being_energy_delta(local, -static_cast<int32_t>(local->delta.parasites));
    if (distance < GROOM_RANGE && other->delta.parasites < local->delta.parasites) {
        catch_parasite(other);
        being_remove_parasites(local, 1);
    }
    if (awake == AWAKE_ASLEEP || distance >= GROOM_RANGE || local->delta.velocity[0] >= GROOM_SPEED_LIMIT) {
        return 0;
    }
    const uint32_t chance_draw = being_random(local) & 16383;
    const uint8_t preference = being_female(other) ? local->changes.learned_preference[PREFERENCE_GROOM_FEMALE]
                                                   : local->changes.learned_preference[PREFERENCE_GROOM_MALE];
    const uint32_t q = (interact_groom_gene(local) + preference / 16u) >> 1;
    const uint32_t known = familiarity < 16 ? familiarity : 16;
    if (chance_draw >= ((other->delta.honor + 1u) * (known + 1u) * q + 1000u) * 10u) {
        return 0;
    }

    immune_contact(&local->immune_system, &other->immune_system, IMMUNE_CONTACT_GROOM);
    immune_contact(&other->immune_system, &local->immune_system, IMMUNE_CONTACT_GROOM);

    int32_t place = local->braindata.attention[ATTENTION_BODY] & 7;
    for (int32_t tries = 0; tries < 4 && (other->changes.inventory[place] & INVENTORY_GROOMED); tries++) {
        place = being_random(local) & 7;
    }
    if (other->changes.inventory[place] & INVENTORY_WOUND) {
        other->changes.inventory[place] = INVENTORY_GROOMED;
    }
    local->braindata.attention[ATTENTION_BODY] = static_cast<uint8_t>(place);

    episodic_interaction(pop, local, other, EVENT_GROOM, 100, static_cast<uint16_t>(place));
    episodic_interaction(pop, other, local, EVENT_GROOMED, 100, static_cast<uint16_t>(place));

    const int32_t mine = social_meet(pop.land, local, other, 0);
    if (mine >= 0) {
        const int32_t theirs = social_meet(pop.land, other, local, 0);
        if (theirs >= 0) {
            if (local->events.social[mine].friend_foe < 255) {
                local->events.social[mine].friend_foe++;
            }
            if (other->events.social[theirs].friend_foe < 255) {
                other->events.social[theirs].friend_foe++;
            }
        }
    }
    being_honor_add(local, 1);
    being_honor_add(other, -1);
    being_remove_parasites(other, 2);
    return 1;
}

uint16_t interact_fight(const population &pop, being *local, being *other, uint32_t distance, uint32_t sex)
{
    if (local->constant.family_name[0] == other->constant.family_name[0] ||
        local->constant.family_name[1] == other->constant.family_name[1]) {
        return 0;
    }
    face_from_to(local, local, other);
    uint32_t aggression = interact_aggression_gene(local);
    if (sex != 0) {
        aggression >>= 3;
    }
    if (being_random(local) >= (local->delta.honor * 10u + 4096u) * aggression) {
        return 0;
    }
    const uint32_t other_strength = (being_random(local) & 7u) * other->delta.stored_energy;
    const uint32_t local_strength = (being_random(local) & 7u) * local->delta.stored_energy;
    being *winner = local_strength >= other_strength ? local : other;
    being *loser = winner == local ? other : local;

    const int32_t winner_entry = social_meet(pop.land, winner, loser, 0);
    if (winner_entry >= 0) {
        const int32_t loser_entry = social_meet(pop.land, loser, winner, 0);
        if (loser_entry >= 0) {
            uint8_t &a = winner->events.social[winner_entry].friend_foe;
            uint8_t &b = loser->events.social[loser_entry].friend_foe;
            if (a > 20) {
                a = static_cast<uint8_t>(a - 20);
            }
            if (b > 20) {
                b = static_cast<uint8_t>(b - 20);
            }
        }
    }
    if (winner->delta.honor < 245) {
        winner->delta.honor = static_cast<uint8_t>(winner->delta.honor + 10);
    }
    if (loser->delta.honor > 10) {
        loser->delta.honor = static_cast<uint8_t>(loser->delta.honor - 10);
    }

    const int32_t place = being_random(winner) & 7;
    uint16_t result = 0;
    if (distance <= ATTACK_RANGE) {
        loser->changes.inventory[place] = INVENTORY_WOUND;
        being_energy_delta(winner, -500);
        being_energy_delta(loser, -500);
        if (winner->delta.honor < loser->delta.honor) {
            const uint8_t honor = winner->delta.honor;
            winner->delta.honor = loser->delta.honor;
            loser->delta.honor = honor;
        }
        result = BEING_STATE_ATTACK;
    } else {
        loser->changes.inventory[place] = 0;
        being_energy_delta(winner, -200);
        being_energy_delta(loser, -200);
        result = BEING_STATE_SHOWFORCE;
    }
    episodic_interaction(pop, winner, loser, EVENT_HIT, 1000, static_cast<uint16_t>(place));
    episodic_interaction(pop, loser, winner, EVENT_HIT_BY, -1000, static_cast<uint16_t>(place));

    face_from_to(loser, winner, loser);
    loser->delta.velocity[0] = LOSER_SPEED;
    return result;
}

uint16_t interact_chat(const population &pop, being *local, being *other, int32_t index)
{
    const int32_t mean = social_mean_friendliness(local);
    const uint32_t cell = territory_name_cell(local);
    uint16_t result = 0;
    if (index >= 0 && index < static_cast<int32_t>(SOCIAL_SIZE) && local->events.social[index].friend_foe >= mean) {
        territory_entry &mine = local->events.territory[cell];
        territory_entry &theirs = other->events.territory[cell];
        if (other->delta.honor > local->delta.honor) {
            if (theirs.name != 0) {
                mine.name = theirs.name;
            }
        } else if (local->delta.honor > other->delta.honor) {
            if (mine.name != 0) {
                theirs.name = mine.name;
            }
        }
        episodic_interaction(pop, local, other, EVENT_CHAT, 100, 0);
        result = gossip(pop, local, other);
    }
    being_drive_clear(local, DRIVE_SOCIAL);
    being_drive_clear(other, DRIVE_SOCIAL);

    braincode_run(pop, 1, local, other, being_braincode(local), being_braincode(other), index);

    if (local != other && index >= 1 && index < static_cast<int32_t>(SOCIAL_SIZE) &&
        social_names_being(&local->events.social[index])) {
        learn_preferences(local, other, index, mean);
    }
    if (result == BEING_STATE_SPEAKING) {
        being_add_state(local, BEING_STATE_SPEAKING);
        being_add_state(other, BEING_STATE_SPEAKING);
    }
    return result;
}

uint16_t interact_attraction(const population &pop, std::span<const being> living, being *local, being *other,
                             int32_t index, uint32_t distance)
{
    const int32_t change = social_attraction_impression(local, other);
    if (distance < MATE_RANGE) {
        immune_contact(&local->immune_system, &other->immune_system, IMMUNE_CONTACT_MATE);
        immune_contact(&other->immune_system, &local->immune_system, IMMUNE_CONTACT_MATE);
        if (being_female(local) && !being_female(other) && local->changes.date_of_conception == 0) {
            interact_mate(pop, living, local, other);
        }
    }
    if (index < 0 || index >= static_cast<int32_t>(SOCIAL_SIZE)) {
        return 0;
    }
    uint8_t &attraction = local->events.social[index].attraction;
    if (change <= 0) {
        attraction = attraction > -change ? static_cast<uint8_t>(attraction + change) : 0;
    } else if (change <= 7 && attraction < 255 - change) {
        attraction = static_cast<uint8_t>(attraction + change);
    }
    return 0;
}

void interact_mate(const population &pop, std::span<const being> living, being *mother, being *father)
{
    being_conceive(pop, living, mother, father);
    being_drive_clear(mother, DRIVE_SEX);
    being_drive_clear(father, DRIVE_SEX);
    mother->delta.goal[0] = GOAL_NONE;
    father->delta.goal[0] = GOAL_NONE;
    episodic_interaction(pop, mother, father, EVENT_MATE, interact_mating_gene(mother) * 1000, 0);
    episodic_interaction(pop, father, mother, EVENT_MATE, interact_mating_gene(father) * 1000, 0);
}
