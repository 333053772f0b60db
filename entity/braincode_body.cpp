// Body actions a program can trigger: with another being, giving, whacking,
// hurling and touches or gestures that both remember; alone, handling what
// the hands hold, eating it, making tools from it and fishing.
#include "entity/being.h"
#include "entity/braincode_run.h"
#include "entity/episodic.h"
#include "entity/food.h"
#include "entity/social.h"
#include "land/land.h"

namespace {

// Passed to memories as it stands: the store then adds the neutral offset.
constexpr int32_t BODY_AFFECT = 16384;

// The right hand wins: the left is looked at only when the right is empty. A result of 0 means
// both hands are empty, and the hand number then says nothing.
uint16_t held_items(const being *local, int32_t *hand)
{
    *hand = BODY_RIGHT_HAND;
    uint16_t items = being_carried(local, BODY_RIGHT_HAND);
    if (items == 0) {
        *hand = BODY_LEFT_HAND;
        items = being_carried(local, BODY_LEFT_HAND);
    }
    return items;
}

uint8_t tile_height(const population &pop, const being *local)
{
    return land_height(pop.land, local->delta.location[0] >> 6, local->delta.location[1] >> 6);
}

// An action also moves the other being's body attention, so it writes into both beings, not just
// the one acting.
void set_places(being *local, being *other, uint8_t own_place, uint8_t other_place)
{
    local->braindata.attention[ATTENTION_BODY] = own_place;
    other->braindata.attention[ATTENTION_BODY] = other_place;
}

void give(const population &pop, being *local, being *other)
{
    int32_t hand = 0;
    const uint16_t items = held_items(local, &hand);
    if (items == 0) {
        return;
    }
    if (being_carried(other, BODY_LEFT_HAND) != 0 && being_carried(other, BODY_RIGHT_HAND) != 0) {
        return;
    }
    set_places(local, other, BODY_RIGHT_HAND, BODY_RIGHT_HAND);
    episodic_interaction(pop, local, other, EVENT_GIVEN, BODY_AFFECT, items);
    episodic_interaction(pop, other, local, EVENT_GIVEN_BY, 50, items);
    being_drop(local, hand);
    being_take(other, being_carried(other, BODY_RIGHT_HAND) == 0 ? BODY_RIGHT_HAND : BODY_LEFT_HAND, items);
}

void whack_or_hurl(const population &pop, being *local, being *other)
{
    int32_t hand = 0;
    const uint16_t items = held_items(local, &hand);
    if ((items & (INVENTORY_BRANCH | INVENTORY_ROCK)) == 0) {
        return;
    }
    set_places(local, other, BODY_RIGHT_HAND, BODY_BACK);
    const int32_t known = social_find_being(other, local);
    if (known >= 0) {
        social_entry &entry = other->events.social[static_cast<size_t>(known)];
        if (entry.friend_foe > 1) {
            entry.friend_foe = static_cast<uint8_t>(entry.friend_foe - 2);
        }
    }
    bool hit = false;
    if ((items & INVENTORY_ROCK) && being_random(other) > 32768) {
        being_energy_delta(other, -100);
        hit = true;
    }
    if (items & INVENTORY_BRANCH) {
        if (being_random(other) > 32768) {
            being_energy_delta(other, -50);
            hit = true;
        }
        if (hit) {
            episodic_interaction(pop, local, other, EVENT_WHACKED, BODY_AFFECT, 0);
            episodic_interaction(pop, other, local, EVENT_WHACKED_BY, -100, 0);
        }
    }
    if (items & INVENTORY_ROCK) {
        episodic_interaction(pop, local, other, EVENT_HURLED, BODY_AFFECT, 0);
        if (hit) {
            episodic_interaction(pop, other, local, EVENT_HURLED_BY, -100, 0);
        }
    }
}

// A touch moves how the other feels about the being; a gesture does not.
void touch(const population &pop, being *local, being *other, uint8_t own_place, uint8_t other_place, uint8_t kind,
           int32_t change, int32_t other_affect)
{
    set_places(local, other, own_place, other_place);
    const int32_t known = social_find_being(other, local);
    if (known >= 0 && change != 0) {
        social_entry &entry = other->events.social[static_cast<size_t>(known)];
        if (change > 0 && entry.friend_foe < 255) {
            entry.friend_foe++;
        } else if (change < 0 && entry.friend_foe > 0) {
            entry.friend_foe--;
        }
    }
    episodic_interaction(pop, local, other, kind, BODY_AFFECT, 0);
    episodic_interaction(pop, other, local, static_cast<uint8_t>(kind + 1), other_affect, 0);
}

void gesture(const population &pop, being *local, being *other, uint8_t own_place, uint8_t other_place, uint8_t kind)
{
    touch(pop, local, other, own_place, other_place, kind, 0, BODY_AFFECT);
}

void pick_up(const population &pop, being *local)
{
    int32_t hand = BODY_RIGHT_HAND;
    if (being_carried(local, BODY_RIGHT_HAND) != 0) {
        if (local->delta.posture < 100) {
            return;
        }
        hand = BODY_LEFT_HAND;
        if (being_carried(local, BODY_LEFT_HAND) != 0) {
            return;
        }
    }
    const uint8_t height = tile_height(pop, local);
    if (height <= 128) {
        return;
    }
    uint16_t item = 0;
    if (height <= 138) {
        item = INVENTORY_ROCK;
    } else {
        int32_t grass = 0;
        int32_t tree = 0;
        int32_t bush = 0;
        food_vegetation_values(pop.land, local->delta.location[0], local->delta.location[1], &grass, &tree, &bush);
        if (grass > tree && grass > bush) {
            item = INVENTORY_GRASS;
        } else if (tree > grass && tree > bush) {
            item = local->delta.posture < 200 ? INVENTORY_BRANCH : INVENTORY_NUT;
        } else if (bush > grass && bush > tree) {
            item = INVENTORY_TWIG;
        } else {
            return; // no plant clearly dominates
        }
    }
    being_take(local, hand, item);
    episodic_self(pop, local, EVENT_PICKEDUP, BODY_AFFECT, item);
}

// Drag and wave show off the first long thing held.
void brandish(const population &pop, being *local, uint8_t kind)
{
    int32_t hand = 0;
    const uint16_t items = held_items(local, &hand);
    for (uint16_t item : {INVENTORY_BRANCH, INVENTORY_TWIG, INVENTORY_SPEAR}) {
        if (items & item) {
            episodic_self(pop, local, kind, BODY_AFFECT, item);
            return;
        }
    }
}

void drop(const population &pop, being *local)
{
    int32_t hand = 0;
    const uint16_t items = held_items(local, &hand);
    if (items == 0) {
        return;
    }
    being_drop(local, hand);
    episodic_self(pop, local, EVENT_DROP, BODY_AFFECT, items);
}

void swap_hands(being *local)
{
    const uint16_t right = being_carried(local, BODY_RIGHT_HAND);
    const uint16_t left = being_carried(local, BODY_LEFT_HAND);
    // Things move only when exactly one hand is full. With two full hands neither branch applies
    // and both keep what they hold.
    if (right != 0 && left == 0) {
        being_drop(local, BODY_RIGHT_HAND);
        being_take(local, BODY_LEFT_HAND, right);
    } else if (right == 0 && left != 0) {
        being_drop(local, BODY_LEFT_HAND);
        being_take(local, BODY_RIGHT_HAND, left);
    }
}

// The old contents go before the new item is taken, so callers must have read whatever they still
// need from the slot.
void become(being *local, int32_t slot, uint16_t item)
{
    being_drop(local, slot);
    being_take(local, slot, item);
}

// Every rule tests the hands as they were before any rule changed them.
void combine(being *local)
{
    const uint16_t right = being_carried(local, BODY_RIGHT_HAND);
    const uint16_t left = being_carried(local, BODY_LEFT_HAND);
    bool cracked_on_rock = false;
    if (right & INVENTORY_ROCK) {
        if (left & INVENTORY_ROCK) {
            become(local, BODY_RIGHT_HAND, INVENTORY_SCRAPER);
        }
        // With a rock right and a nut left, the left hand ends up with the cracked nut and the
        // rock stays for another use. If the right hand itself also holds a nut, that one is
        // cracked instead.
        if (left & INVENTORY_NUT) {
            become(local, (right & INVENTORY_NUT) ? BODY_RIGHT_HAND : BODY_LEFT_HAND, INVENTORY_NUT_CRACKED);
            cracked_on_rock = true;
        }
    }
    // The mirror case, nut right and rock left. The flag keeps one call from applying both rock
    // rules when each hand holds both things.
    if (!cracked_on_rock && (right & INVENTORY_NUT) && (left & INVENTORY_ROCK)) {
        become(local, BODY_RIGHT_HAND, INVENTORY_NUT_CRACKED);
    }
    // The hand with the branch becomes the spear and the scraper is kept, whichever way round they
    // are held.
    if ((right & INVENTORY_BRANCH) && (left & INVENTORY_SCRAPER)) {
        become(local, BODY_RIGHT_HAND, INVENTORY_SPEAR);
    } else if ((right & INVENTORY_SCRAPER) && (left & INVENTORY_BRANCH)) {
        become(local, BODY_LEFT_HAND, INVENTORY_SPEAR);
    }
    // A branch cracks a nut just as a rock does, and it too survives in its own hand.
    if ((right & INVENTORY_BRANCH) && (left & INVENTORY_NUT)) {
        become(local, (right & INVENTORY_NUT) ? BODY_RIGHT_HAND : BODY_LEFT_HAND, INVENTORY_NUT_CRACKED);
    } else if ((right & INVENTORY_NUT) && (left & INVENTORY_BRANCH)) {
        become(local, BODY_RIGHT_HAND, INVENTORY_NUT_CRACKED);
    }
}

void fish(const population &pop, being *local)
{
    const uint16_t held = being_carried(local, BODY_RIGHT_HAND) | being_carried(local, BODY_LEFT_HAND);
    if ((held & INVENTORY_SPEAR) == 0) {
        return;
    }
    const uint8_t height = tile_height(pop, local);
    if (height < 129 || height > 137 || being_random(local) >= 256) {
        return;
    }
    being_take(local, being_carried(local, BODY_RIGHT_HAND) == 0 ? BODY_RIGHT_HAND : BODY_LEFT_HAND, INVENTORY_FISH);
    episodic_self(pop, local, EVENT_FISH, 200, 0);
}

void act_with_other(const population &pop, being *local, being *other, uint8_t action)
{
    switch (action % 9) {
    case 0: give(pop, local, other); break;
    case 1: whack_or_hurl(pop, local, other); break;
    case 2: touch(pop, local, other, BODY_FRONT, BODY_FRONT, EVENT_HUGGED, 1, 100); break;
    case 3: touch(pop, local, other, BODY_RIGHT_HAND, BODY_FRONT, EVENT_PRODDED, -1, -10); break;
    case 4: gesture(pop, local, other, BODY_RIGHT_HAND, BODY_RIGHT_HAND, EVENT_POINT); break;
    case 5: gesture(pop, local, other, BODY_RIGHT_HAND, BODY_FRONT, EVENT_TICKLED); break;
    case 6: touch(pop, local, other, BODY_TEETH, BODY_TEETH, EVENT_SMILED, 1, 10); break;
    case 7: touch(pop, local, other, BODY_HEAD, BODY_HEAD, EVENT_GLOWERED, -1, -10); break;
    default: gesture(pop, local, other, BODY_RIGHT_HAND, BODY_BACK, EVENT_PATTED); break;
    }
}

void act_alone(const population &pop, being *local, uint8_t action)
{
    switch (action & 7) {
    case 0: pick_up(pop, local); break;
    case 1: brandish(pop, local, EVENT_DRAG); break;
    case 2: drop(pop, local); break;
    case 3: swap_hands(local); break;
    case 4: brandish(pop, local, EVENT_BRANDISH); break;
    case 5: food_eat_carried(pop, local, being_carried(local, BODY_RIGHT_HAND), BODY_RIGHT_HAND); break;
    case 6: combine(local); break;
    default: fish(pop, local); break;
    }
}

} // namespace

void braincode_body_action(braincode_runner &run, uint8_t action)
{
    if (run.local->delta.awake == 0) {
        return;
    }
    if (braincode_alone(run)) {
        act_alone(*run.pop, run.local, action);
    } else {
        act_with_other(*run.pop, run.local, run.other, action);
    }
}
