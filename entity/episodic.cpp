#include "entity/episodic.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entity/food.h"
#include "entity/population.h"
#include "entity/social.h"
#include "entity/universal.h"
#include "land/time.h"
#include "toolkit/error.h"

namespace {

// How a kind's sentence is built after its text.
enum text_form : uint8_t {
    // Also chosen by episodic_describe for a kind past the table, which is then printed by its
    // number.
    FORM_ERROR = 0, // no sentence of its own
    FORM_PLAIN, // the text alone
    FORM_NAMED, // "*" name "*" follows
    FORM_FOOD, // the food kind follows
    FORM_GROOM, // "*" name "*'s " body place
    FORM_ITEM, // the item follows
    FORM_CHEW, // the chewed item and the hand follow
};

struct event_text {
    const char *text;
    text_form form;
};

// Indexed by event kind, so the rows must stay in the order of episodic_event. A new kind without
// its row would leave a null text at the end, which text_builder::add would read through.
constexpr std::array<event_text, EVENTS> event_texts = {{
    {"", FORM_ERROR},
    {"Was eating ", FORM_FOOD},
    {"Mated with ", FORM_NAMED},
    {"Hit ", FORM_NAMED},
    {"Hit by ", FORM_NAMED},
    {"Went swimming", FORM_PLAIN},
    {"Groomed ", FORM_GROOM},
    {"Groomed by ", FORM_NAMED},
    {"Chatted with ", FORM_NAMED},
    {"Shouted ", FORM_PLAIN},
    {"Gave birth to ", FORM_NAMED},
    {"Carried ", FORM_NAMED},
    {"Carried by ", FORM_NAMED},
    {"Suckled ", FORM_NAMED},
    {"Suckled by ", FORM_NAMED},
    {"Searched for ", FORM_NAMED},
    {"Whacked ", FORM_NAMED},
    {"Whacked by ", FORM_NAMED},
    {"Hurled a rock at ", FORM_NAMED},
    {"Hit by a rock hurled by ", FORM_NAMED},
    {"Hugged ", FORM_NAMED},
    {"Hugged by ", FORM_NAMED},
    {"Prodded ", FORM_NAMED},
    {"Prodded by ", FORM_NAMED},
    {"Dragged a ", FORM_ITEM},
    {"Waved a ", FORM_ITEM},
    {"Dropped a ", FORM_ITEM},
    {"Picked up a ", FORM_ITEM},
    {"Given ", FORM_NAMED},
    {"Given by ", FORM_NAMED},
    {"Chewing ", FORM_CHEW},
    {"", FORM_ERROR},
    {"Caught a fish ", FORM_PLAIN},
    {"Smiled at ", FORM_NAMED},
    {"Smiled at by ", FORM_NAMED},
    {"Glowered at ", FORM_NAMED},
    {"Glowered at by ", FORM_NAMED},
    {"Patted ", FORM_NAMED},
    {"Patted by ", FORM_NAMED},
    {"Pointed to ", FORM_NAMED},
    {"Pointed to by ", FORM_NAMED},
    {"Tickled ", FORM_NAMED},
    {"Tickled by ", FORM_NAMED},
}};

struct chewed_text {
    // Tested against the entry's arg, which holds the item bits for a chew memory.
    uint16_t item;
    const char *text;
};

// The first set bit in this order names what is chewed.
constexpr std::array<chewed_text, 6> chewed_texts = {{
    {INVENTORY_GRASS, "grass "},
    {INVENTORY_TWIG, "twig "},
    {INVENTORY_FISH, "fish "},
    {INVENTORY_NUT_CRACKED, "a cracked nut "},
    {INVENTORY_BIRD_EGGS, "birds eggs "},
    {INVENTORY_LIZARD_EGGS, "lizard eggs "},
}};

// Appends to a text of a fixed size, cutting rather than overrunning.
struct text_builder {
    // The buffer belongs to the caller, and size counts the closing NUL. length stays below size,
    // so size must be at least 1; the functions that take a caller's buffer return early on 0.
    char *text;
    size_t size;
    size_t length;

    void add(const char *more)
    {
        // One byte is kept back for the NUL: with size 4, adding "abcd" to an empty text stores
        // "abc".
        while (*more && length + 1 < size)
            text[length++] = *more++;
        text[length] = 0;
    }
    void add_number(int64_t number)
    {
        // The longest 64-bit number takes 20 characters with its sign, plus the NUL.
        char digits[24];
        std::snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(number));
        add(digits);
    }
};

// Distance from neutral, whatever the sign: stored values 40 above and 40 below AFFECT_NEUTRAL
// both give 40. Good and bad memories therefore compete on equal terms for entries.
int32_t affect_strength(uint16_t affect)
{
    return std::abs(static_cast<int32_t>(affect) - AFFECT_NEUTRAL);
}

// Index 0 of the name arrays is the subject. It can be someone else when the entry was heard
// through episodic_tell_memory, and both names have to match.
bool own_subject(const being *local, const episodic_entry &entry)
{
    return entry.first_name[0] == being_first_name_code(local) && entry.family_name[0] == being_family_name_code(local);
}

void stamp_now(const land_record *land, episodic_entry &entry)
{
    entry.space_time.date = land_date(land);
    entry.space_time.time = land_time(land);
}

void send_event_line(const population &pop, const being *local, int32_t index)
{
    char description[EPISODIC_TEXT_SIZE];
    const bool names_other = episodic_describe(pop.errors, pop.land, local, index, description, sizeof(description));
    if (pop.events->social_only && !names_other)
        return;
    if (description[0] == 0)
        return;
    char name[BEING_NAME_SIZE];
    char stamp[TIME_STAMP_SIZE];
    char line[EPISODIC_TEXT_SIZE + BEING_NAME_SIZE + TIME_STAMP_SIZE];
    being_name_text(local, name, sizeof(name));
    time_stamp_text(pop.land, stamp, sizeof(stamp));
    std::snprintf(line, sizeof(line), "%s %s %s", name, stamp, description);
    pop.events->write(pop.events->context, line);
}

} // namespace

// Tries three rules in order: an entry with the same kind and subject, then the first empty entry,
// then the weakest entry that is weaker than the new memory. The other being's names are not
// compared, so hitting two different beings counts as the same event. Nothing is written here; the
// caller fills the entry.
int32_t episodic_choose_slot(uint8_t kind, int32_t affect, uint16_t first_name0, uint16_t family_name0,
                             const being *local)
{
    const episodic_entry *entries = being_episodic(local);
    const int32_t strength = std::abs(affect);

    // A memory of the same event about the same subject is refreshed rather than repeated.
    bool same_event = false;
    int32_t replace = -1;
    int32_t weakest = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(EPISODIC_SIZE); ++i) {
        const episodic_entry &entry = entries[i];
        if (entry.event != kind || entry.first_name[0] != first_name0 || entry.family_name[0] != family_name0)
            continue;
        same_event = true;
        const int32_t old = affect_strength(entry.affect);
        // Equal strength may be refreshed, so a repeated event renews its time stamp. With matches
        // of strength 40 and 90 and a new strength of 100, the one at 40 is taken; among equals
        // the last one wins.
        if (old <= strength && (replace < 0 || old <= weakest)) {
            replace = i;
            weakest = old;
        }
    }
    // When all matches are stronger this returns -1 even if empty entries remain, so a weak repeat
    // does not take up a second entry.
    if (same_event)
        return replace;

    for (int32_t i = 0; i < static_cast<int32_t>(EPISODIC_SIZE); ++i) {
        if (entries[i].event == EVENT_NONE)
            return i;
    }

    replace = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(EPISODIC_SIZE); ++i) {
        const int32_t old = affect_strength(entries[i].affect);
        // Strict here, unlike above: an unrelated memory of equal strength is kept, and among
        // equally weak ones the first is taken.
        if (old < strength && (replace < 0 || old < weakest)) {
            replace = i;
            weakest = old;
        }
    }
    return replace;
}

int32_t episodic_remember(const population &pop, being *local, uint8_t kind, int32_t affect, uint16_t first_name0,
                          uint16_t family_name0, uint16_t first_name1, uint16_t family_name1, uint16_t arg,
                          uint8_t food)
{
    if (local->delta.awake == AWAKE_ASLEEP)
        return -1;
    const int32_t slot = episodic_choose_slot(kind, affect, first_name0, family_name0, local);
    if (slot < 0)
        return -1;

    episodic_entry &entry = being_episodic(local)[slot];
    const uint8_t old_kind = entry.event;
    entry.event = kind;
    entry.affect = static_cast<uint16_t>(affect + AFFECT_NEUTRAL);
    entry.space_time.location = local->delta.location;
    stamp_now(pop.land, entry);
    entry.first_name = {first_name0, first_name1};
    entry.family_name = {family_name0, family_name1};
    entry.food = food;
    entry.arg = arg;

    if (kind == EVENT_NONE || kind >= EVENTS)
        error_report(pop.errors, "Event outside scope", "entity/episodic", __LINE__);

    if (pop.events != nullptr && pop.events->write != nullptr && old_kind != kind)
        send_event_line(pop, local, slot);
    return slot;
}

int32_t episodic_interaction(const population &pop, being *local, const being *other, uint8_t kind, int32_t affect,
                             uint16_t arg)
{
    const uint16_t other_first = other ? being_first_name_code(other) : 0;
    const uint16_t other_family = other ? being_family_name_code(other) : 0;
    return episodic_remember(pop, local, kind, affect, being_first_name_code(local), being_family_name_code(local),
                             other_first, other_family, arg, 0);
}

int32_t episodic_self(const population &pop, being *local, uint8_t kind, int32_t affect, uint16_t arg)
{
    return episodic_interaction(pop, local, nullptr, kind, affect, arg);
}

int32_t episodic_food(const population &pop, being *local, int32_t energy, uint8_t food)
{
    return episodic_remember(pop, local, EVENT_EAT, energy, being_first_name_code(local), being_family_name_code(local),
                             0, 0, 0, food);
}

uint8_t episodic_recovery_gene(const being *local)
{
    return genetics_gene_at(being_genetics(local), {3, 0, 3, 12, 3, 8, 2, 2});
}

// Builds two selectors of 0..15 from 2-bit fields, crossing the two genome words: bits 4-5 of one
// give the upper half and bits 6-7 of the other the lower. Fields of 2 and 1, for example, make 2
// * 4 + 1 = 9.
uint8_t episodic_fading_gene(const being *local)
{
    const genome &g = being_genetics(local);
    const int32_t high = static_cast<int32_t>(((g[3] >> 4) & 3) * 4 + ((g[2] >> 6) & 3));
    const int32_t low = static_cast<int32_t>(((g[2] >> 4) & 3) * 4 + ((g[3] >> 6) & 3));
    return genetics_gene(g, high, low);
}

void episodic_cycle(const population &pop, being *local, void *)
{
    if (local->delta.awake == AWAKE_ASLEEP)
        return;
    const uint32_t today = land_date(pop.land);
    const uint32_t now = land_time(pop.land);
    const int32_t recovery = episodic_recovery_gene(local);
    const int32_t fading = episodic_fading_gene(local);

    for (episodic_entry &entry : local->events.episodic) {
        if (entry.event == EVENT_NONE)
            continue;
        if (entry.event >= EPISODIC_INTENTION) {
            const bool passed =
                entry.space_time.date < today || (entry.space_time.date == today && entry.space_time.time < now);
            if (own_subject(local, entry) && passed) {
                entry.event = EVENT_NONE;
                continue;
            }
            uint8_t *preference = nullptr;
            if (entry.event == EPISODIC_INTENTION + EVENT_GROOM) {
                preference =
                    &local->changes
                         .learned_preference[(entry.arg & 2) ? PREFERENCE_GROOM_MALE : PREFERENCE_GROOM_FEMALE];
            } else if (entry.event == EPISODIC_INTENTION + EVENT_CHAT) {
                preference = &local->changes.learned_preference[PREFERENCE_CHAT];
            }
            if (preference) {
                if (entry.arg & 1) {
                    if (*preference < 255)
                        ++*preference;
                } else if (*preference > 0) {
                    --*preference;
                }
            }
        }
        // Bad feelings recover at the recovery gene's pace, good ones fade at the fading gene's.
        const int32_t affect = entry.affect;
        if (affect < AFFECT_NEUTRAL - 16) {
            entry.affect = static_cast<uint16_t>(affect + recovery + 1);
        } else if (affect < AFFECT_NEUTRAL) {
            entry.affect = static_cast<uint16_t>(affect + 1);
        } else if (affect > AFFECT_NEUTRAL + 16) {
            entry.affect = static_cast<uint16_t>(affect - fading - 1);
        } else if (affect > AFFECT_NEUTRAL) {
            entry.affect = static_cast<uint16_t>(affect - 1);
        }
    }
}

bool episodic_make_intention(const population &pop, being *local, int32_t index, uint16_t arg)
{
    if (index < 0 || index >= static_cast<int32_t>(EPISODIC_SIZE))
        return false;
    episodic_entry *entries = being_episodic(local);
    episodic_entry &entry = entries[index];
    if (entry.event == EVENT_NONE)
        return false;
    const uint16_t own_first = being_first_name_code(local);
    const uint16_t own_family = being_family_name_code(local);
    if (entry.event >= EPISODIC_INTENTION) {
        stamp_now(pop.land, entry);
        entry.arg = arg;
        entry.first_name[0] = own_first;
        entry.family_name[0] = own_family;
        return true;
    }
    if (entry.event != EVENT_GROOM && entry.event != EVENT_CHAT)
        return false;
    const uint8_t intention = static_cast<uint8_t>(EPISODIC_INTENTION + entry.event);
    const int32_t slot = episodic_choose_slot(intention, entry.affect, own_first, own_family, local);
    if (slot < 0 || slot == index)
        return false;
    episodic_entry &made = entries[slot];
    made = entry;
    made.event = intention;
    stamp_now(pop.land, made);
    made.first_name[0] = own_first;
    made.family_name[0] = own_family;
    made.arg = arg;
    return true;
}

// Copies one entry from teller to listener, possibly with a changed kind or strength; the teller's
// own entry is not altered. The listener's table decides whether there is room, so a memory weaker
// than what it holds is not stored.
bool episodic_tell_memory(being *teller, being *listener)
{
    if (teller == nullptr || listener == nullptr || teller == listener)
        return false;
    if (teller->delta.awake == AWAKE_ASLEEP || listener->delta.awake == AWAKE_ASLEEP)
        return false;
    // The attention byte is written by the braincode; an index past the table tells nothing.
    const uint8_t index = being_attention(teller, ATTENTION_EPISODE);
    if (index >= EPISODIC_SIZE)
        return false;
    const episodic_entry &told = being_episodic(teller)[index];
    if (told.event == EVENT_NONE)
        return false;

    // Half-awake tellers garble more.
    const int32_t scale = teller->delta.awake == AWAKE_FULLY ? 100 : 200;
    int32_t kind = told.event;
    // The threshold grows with the learned preference: from 5000 at 0 to 30500 at 255 when fully
    // awake, and twice that otherwise.
    const int32_t event_chance = (teller->changes.learned_preference[PREFERENCE_ANECDOTE_EVENT] + 50) * scale;
    if (being_random(teller) < event_chance)
        kind = being_random(teller) % EVENTS;

    int32_t affect = static_cast<int32_t>(told.affect) - AFFECT_NEUTRAL;
    const int32_t affect_chance = (teller->changes.learned_preference[PREFERENCE_ANECDOTE_AFFECT] + 50) * scale;
    if (being_random(teller) < affect_chance) {
        // The factor runs from 64/128 to 191/128, so a feeling of 100 becomes anything from 50 to
        // 149 and keeps its sign.
        affect = affect * ((being_random(teller) & 127) + 64) / 128;
        // Keeps the value within 16 bits once AFFECT_NEUTRAL is added back.
        if (affect > 32000)
            affect = 32000;
        // An exaggerated bad feeling must not wrap round into a good one.
        if (affect < -static_cast<int32_t>(AFFECT_NEUTRAL))
            affect = -static_cast<int32_t>(AFFECT_NEUTRAL);
    }

    // Matched on the told subject, not the listener, so hearing the same story again refreshes the
    // earlier copy.
    const int32_t slot =
        episodic_choose_slot(static_cast<uint8_t>(kind), affect, told.first_name[0], told.family_name[0], listener);
    if (slot < 0)
        return false;
    episodic_entry &heard = being_episodic(listener)[slot];
    // Names, place, time, food and arg come over unchanged. The entry keeps the time of the event
    // rather than of the telling, and episodic_describe gives no text for it while its subject is
    // someone else.
    heard = told;
    heard.event = static_cast<uint8_t>(kind);
    heard.affect = static_cast<uint16_t>(affect + AFFECT_NEUTRAL);
    being_set_attention(teller, ATTENTION_EPISODE, static_cast<uint8_t>(slot));
    return true;
}

size_t episodic_time_text(uint32_t date, uint32_t time, uint32_t date_now, uint32_t time_now, char *text, size_t size)
{
    if (text == nullptr || size == 0)
        return 0;
    text_builder out{text, size, 0};
    text[0] = 0;
    // Widened to signed 64 bits first, since subtracting the unsigned values directly would wrap
    // when the stamp is later than now.
    const int64_t days = static_cast<int64_t>(date_now) - static_cast<int64_t>(date);
    const int64_t minutes = static_cast<int64_t>(time_now) - static_cast<int64_t>(time);
    if (days == 0) {
        if (minutes <= 0) {
            out.add(" now");
        } else if (minutes == 1) {
            out.add(" a minute ago");
        } else if (minutes < 5) {
            out.add(" a few minutes ago");
        } else if (minutes < 60) {
            out.add(" ");
            out.add_number(minutes);
            out.add(" minutes ago");
        } else if (minutes < 120) {
            out.add(" an hour ago");
        } else {
            out.add(" ");
            // Whole hours, rounded down: 119 minutes is still "an hour ago" and 179 gives 2.
            out.add_number(minutes / 60);
            out.add(" hours ago");
        }
    } else if (days == 1) {
        // Goes by the date alone, so an event a few minutes old reads this way once the date has
        // changed.
        out.add(" yesterday");
    } else {
        out.add(" ");
        out.add_number(days);
        out.add(" days ago");
    }
    return out.length;
}

bool episodic_describe(error_log *log, const land_record *land, const being *local, int32_t index, char *text,
                       size_t size)
{
    if (text == nullptr || size == 0)
        return false;
    text[0] = 0;
    if (local == nullptr) {
        error_report(log, "No episodic description", "entity/episodic", __LINE__);
        return false;
    }
    if (index < 0 || index >= static_cast<int32_t>(EPISODIC_SIZE))
        return false;
    const episodic_entry &entry = being_episodic(local)[index];
    if (entry.event == EVENT_NONE || !own_subject(local, entry))
        return false;

    // Built at full length first so that a short caller buffer only cuts the end.
    char sentence[EPISODIC_TEXT_SIZE];
    text_builder out{sentence, sizeof(sentence), 0};
    sentence[0] = 0;
    uint8_t kind = entry.event;
    if (kind >= EPISODIC_INTENTION) {
        out.add("Intends ");
        kind = static_cast<uint8_t>(kind - EPISODIC_INTENTION);
    }
    char name[BEING_NAME_SIZE];
    name_text_from_codes(entry.first_name[1], entry.family_name[1], name, sizeof(name));

    const event_text form = kind < EVENTS ? event_texts[kind] : event_text{"", FORM_ERROR};
    bool names_other = false;
    out.add(form.text);
    switch (form.form) {
    case FORM_PLAIN: break;
    case FORM_NAMED:
        out.add("*");
        out.add(name);
        out.add("*");
        names_other = true;
        break;
    case FORM_FOOD: out.add(food_kind_text(entry.food)); break;
    case FORM_GROOM:
        out.add("*");
        out.add(name);
        out.add("*'s ");
        out.add(social_body_text(entry.arg & 7));
        names_other = true;
        break;
    case FORM_ITEM: out.add(social_item_text(entry.arg)); break;
    case FORM_CHEW:
        for (const chewed_text &chewed : chewed_texts) {
            if (entry.arg & chewed.item) {
                out.add(chewed.text);
                break;
            }
        }
        out.add((entry.arg & 1) ? "held in right hand " : "held in left hand ");
        break;
    case FORM_ERROR:
        out.add("Erroneous action (");
        out.add_number(kind);
        out.add(") with *");
        out.add(name);
        out.add("*");
        names_other = true;
        break;
    }
    if (out.length == 0)
        error_report(log, "No string in episodic description", "entity/episodic", __LINE__);

    char ago[64];
    episodic_time_text(entry.space_time.date, entry.space_time.time, land_date(land), land_time(land), ago,
                       sizeof(ago));
    out.add(ago);

    text_builder copy{text, size, 0};
    copy.add(sentence);
    return names_other;
}
