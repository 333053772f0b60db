#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/land.h"
#include "entity/being.h"
#include "entity/episodic.h"
#include "entity/food.h"
#include "entity/population.h"
#include "entity/universal.h"
#include "land/land.h"
#include "land/time.h"
#include "toolkit/error.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace episodic_test {

namespace {

constexpr uint32_t TODAY = 40;
constexpr uint16_t NOON = 720;
constexpr uint32_t ZERO_GENES = 0; // recovery and fading genes 0
// With all bases at either end, the two pace genes take their smallest and largest values, which
// gives the fading tests exact steps.
constexpr uint32_t FULL_GENES = 0xFFFFFFFFu; // recovery and fading genes 15

void set_clock(land_record *land, uint32_t date, uint16_t time)
{
    land_set_date(land, date);
    land_set_time(land, time);
}

std::unique_ptr<being> make_being(uint32_t genes, uint16_t first, uint8_t family0, uint8_t family1)
{
    auto local = std::make_unique<being>();
    // The lowest two bits are cleared before the sex goes in, so that FULL_GENES does not
    // overwrite it.
    local->constant.genetics = {(genes & ~3u) | SEX_MALE, genes, genes, genes};
    local->constant.first_name = first;
    local->constant.family_name = {family0, family1};
    local->delta.awake = AWAKE_FULLY;
    local->delta.stored_energy = 3000;
    local->delta.location = {1234, 4321};
    // A feeling is stored as an offset from neutral, so a zeroed entry would otherwise read as a
    // very bad memory.
    for (episodic_entry &entry : local->events.episodic)
        entry.affect = AFFECT_NEUTRAL;
    local->changes.learned_preference.fill(PREFERENCE_NEUTRAL);
    return local;
}

// Shows whether a repeated event replaced its old entry or took a second one.
int32_t count_kind(const being &local, uint8_t kind)
{
    int32_t count = 0;
    for (const episodic_entry &entry : local.events.episodic)
        count += entry.event == kind;
    return count;
}

std::string describe(land_record *land, error_log *log, const being &local, int32_t index)
{
    char text[EPISODIC_TEXT_SIZE];
    episodic_describe(log, land, &local, index, text, sizeof(text));
    return text;
}

std::string name_of(const being &local)
{
    char text[256];
    being_name_text(&local, text, sizeof(text));
    return text;
}

class Episodic : public ::testing::Test {
  protected:
    land_record *land = support::new_land();
    error_log log{};
    population pop{{}, nullptr, land, nullptr, &log};
    void SetUp() override
    {
        land_clear(land, 1, TODAY);
        set_clock(land, TODAY, NOON);
        error_report(&log, nullptr, "tests/entity", __LINE__);
        local = make_being(ZERO_GENES, 5, 10, 11);
        other = make_being(ZERO_GENES, 6, 12, 13);
    }
        std::unique_ptr<being> local;
    std::unique_ptr<being> other;
};

void collect_line(void *context, const char *line)
{
    static_cast<std::vector<std::string> *>(context)->emplace_back(line);
}

} // namespace

TEST_F(Episodic, RememberFillsTheEntry)
{
    land_set_time(land, 600);
    const int32_t slot = episodic_interaction(pop, local.get(), other.get(), EVENT_CHAT, -250, 7);
    ASSERT_EQ(slot, 0);
    const episodic_entry &entry = local->events.episodic[0];
    EXPECT_EQ(entry.event, EVENT_CHAT);
    EXPECT_EQ(entry.affect, AFFECT_NEUTRAL - 250);
    EXPECT_EQ(entry.arg, 7);
    EXPECT_EQ(entry.space_time.date, TODAY);
    EXPECT_EQ(entry.space_time.time, 600u);
    EXPECT_EQ(entry.space_time.location[0], 1234);
    EXPECT_EQ(entry.space_time.location[1], 4321);
    EXPECT_EQ(entry.first_name[0], being_first_name_code(local.get()));
    EXPECT_EQ(entry.family_name[0], being_family_name_code(local.get()));
    EXPECT_EQ(entry.first_name[1], being_first_name_code(other.get()));
    EXPECT_EQ(entry.family_name[1], being_family_name_code(other.get()));
    EXPECT_EQ(error_log_count(&log), 0);
    // Different events fill the next empty entries.
    EXPECT_EQ(episodic_self(pop, local.get(), EVENT_SWIM, 100, 3000), 1);
    EXPECT_EQ(episodic_food(pop, local.get(), 40, FOOD_FRUIT), 2);
    EXPECT_EQ(local->events.episodic[2].food, FOOD_FRUIT);
}

TEST_F(Episodic, ASleepingBeingRemembersNothing)
{
    local->delta.awake = AWAKE_ASLEEP;
    EXPECT_EQ(episodic_interaction(pop, local.get(), other.get(), EVENT_HIT, 1000, 0), -1);
    EXPECT_EQ(episodic_food(pop, local.get(), 300, FOOD_SHELLFISH), -1);
    for (const episodic_entry &entry : local->events.episodic)
        EXPECT_EQ(entry.event, EVENT_NONE);
    // Half awake at night still remembers.
    local->delta.awake = AWAKE_NIGHT;
    EXPECT_EQ(episodic_self(pop, local.get(), EVENT_SWIM, 100, 0), 0);
}

TEST_F(Episodic, EventOutsideScopeIsReportedButStored)
{
    for (uint8_t kind : {uint8_t{0}, uint8_t{43}, uint8_t{100}}) {
        error_report(&log, nullptr, "tests/entity", __LINE__);
        auto fresh = make_being(ZERO_GENES, 5, 10, 11);
        const int32_t slot = episodic_self(pop, fresh.get(), kind, 500, 0);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(fresh->events.episodic[slot].event, kind);
        EXPECT_EQ(fresh->events.episodic[slot].affect, AFFECT_NEUTRAL + 500);
        ASSERT_EQ(error_log_count(&log), 1) << "kind " << int(kind);
        EXPECT_NE(std::strstr(error_log_line(&log, 0), "Event outside scope"), nullptr);
    }
    error_report(&log, nullptr, "tests/entity", __LINE__);
    episodic_self(pop, local.get(), EVENT_TICKLED_BY, 5, 0);
    EXPECT_EQ(error_log_count(&log), 0);
}

TEST_F(Episodic, AThirteenthEventReplacesOnlyAWeakerMemory)
{
    struct full_case {
        int32_t weakest; // strength of the weakest of twelve memories
        int32_t new_affect; // of the thirteenth
        int32_t slot; // where it goes
    };
    const full_case cases[] = {{49, 50, 7}, {50, 50, -1}, {49, -50, 7}, {60, 50, -1}};
    for (const full_case &c : cases) {
        auto full = make_being(ZERO_GENES, 5, 10, 11);
        for (int32_t i = 0; i < 12; ++i) {
            const int32_t affect = i == 7 ? -c.weakest : 200 + i;
            ASSERT_EQ(episodic_self(pop, full.get(), static_cast<uint8_t>(EVENT_HIT + i), affect, 0), i);
        }
        EXPECT_EQ(episodic_self(pop, full.get(), EVENT_TICKLED, c.new_affect, 0), c.slot)
            << "weakest " << c.weakest << " new " << c.new_affect;
        if (c.slot >= 0) {
            EXPECT_EQ(full->events.episodic[c.slot].event, EVENT_TICKLED);
        } else {
            EXPECT_EQ(count_kind(*full, EVENT_TICKLED), 0);
        }
    }
    // Of equally weak memories the first goes.
    auto ties = make_being(ZERO_GENES, 5, 10, 11);
    for (int32_t i = 0; i < 12; ++i) {
        episodic_self(pop, ties.get(), static_cast<uint8_t>(EVENT_HIT + i), (i == 4 || i == 9) ? 10 : 900, 0);
    }
    EXPECT_EQ(episodic_self(pop, ties.get(), EVENT_TICKLED, 50, 0), 4);
}

TEST_F(Episodic, EatingTwiceKeepsOneMemory)
{
    ASSERT_EQ(episodic_food(pop, local.get(), 100, FOOD_FRUIT), 0);
    episodic_self(pop, local.get(), EVENT_SWIM, 100, 0);
    // Not smaller: it replaces the first, food kind and all.
    EXPECT_EQ(episodic_food(pop, local.get(), 100, FOOD_SEAWEED), 0);
    EXPECT_EQ(local->events.episodic[0].food, FOOD_SEAWEED);
    // Smaller: dropped, the stronger memory stays.
    EXPECT_EQ(episodic_food(pop, local.get(), 60, FOOD_FRUIT), -1);
    EXPECT_EQ(local->events.episodic[0].affect, AFFECT_NEUTRAL + 100);
    EXPECT_EQ(count_kind(*local, EVENT_EAT), 1);
    // Another subject's eating is another memory.
    EXPECT_EQ(episodic_remember(pop, local.get(), EVENT_EAT, 10, 0x0206, 0x0D0C, 0, 0, 0, FOOD_FRUIT), 2);
    EXPECT_EQ(count_kind(*local, EVENT_EAT), 2);
}

TEST_F(Episodic, SameEventPicksTheWeakestNotAboveTheNewOne)
{
    const uint16_t own_first = being_first_name_code(local.get());
    const uint16_t own_family = being_family_name_code(local.get());
    // Three swims of strength 30, 80 and 30 (the later 30 is taken: the last of equals).
    episodic_entry *entries = local->events.episodic.data();
    // Written straight into the table, because remembering the same event three times would leave
    // one entry.
    for (int32_t i : {2, 5, 8}) {
        entries[i].event = EVENT_SWIM;
        entries[i].first_name[0] = own_first;
        entries[i].family_name[0] = own_family;
    }
    entries[2].affect = AFFECT_NEUTRAL + 30;
    entries[5].affect = AFFECT_NEUTRAL - 80;
    entries[8].affect = AFFECT_NEUTRAL - 30;
    // Strengths 30 and 30 are within 40 and 80 is not; of the two equal ones the later is chosen.
    EXPECT_EQ(episodic_choose_slot(EVENT_SWIM, 40, own_first, own_family, local.get()), 8);
    // Now 80 is within reach as well, but the weakest is still preferred.
    EXPECT_EQ(episodic_choose_slot(EVENT_SWIM, 90, own_first, own_family, local.get()), 8);
    // Each swim is stronger than 20, so the event is refused although empty entries remain.
    EXPECT_EQ(episodic_choose_slot(EVENT_SWIM, 20, own_first, own_family, local.get()), -1);
    // Without a same-event entry the first empty one is used.
    EXPECT_EQ(episodic_choose_slot(EVENT_CHAT, 1, own_first, own_family, local.get()), 0);
}

TEST_F(Episodic, FeelingsFadeTowardNeutral)
{
    struct fade_case {
        uint32_t genes;
        int32_t affect; // above or below neutral
        int32_t after;
    };
    const fade_case cases[] = {
        {ZERO_GENES, 6, 5},       {ZERO_GENES, 16, 15}, {ZERO_GENES, 17, 16}, {ZERO_GENES, 116, 115},
        {FULL_GENES, 116, 100},   {FULL_GENES, 6, 5},   {FULL_GENES, -6, -5}, {FULL_GENES, -116, -100},
        {ZERO_GENES, -116, -115}, {ZERO_GENES, -1, 0},  {ZERO_GENES, 0, 0},
    };
    for (const fade_case &c : cases) {
        auto fading = make_being(c.genes, 5, 10, 11);
        episodic_self(pop, fading.get(), EVENT_SWIM, c.affect == 0 ? 1 : c.affect, 0);
        fading->events.episodic[0].affect = static_cast<uint16_t>(AFFECT_NEUTRAL + c.affect);
        episodic_cycle(pop, fading.get(), nullptr);
        EXPECT_EQ(fading->events.episodic[0].affect, AFFECT_NEUTRAL + c.after)
            << "genes " << c.genes << " affect " << c.affect;
    }
    auto full = make_being(FULL_GENES, 5, 10, 11);
    EXPECT_EQ(episodic_recovery_gene(full.get()), 15);
    EXPECT_EQ(episodic_fading_gene(full.get()), 15);
    EXPECT_EQ(episodic_fading_gene(local.get()), 0);

    // Empty entries and sleeping beings are left alone.
    local->events.episodic[3].affect = AFFECT_NEUTRAL + 500;
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->events.episodic[3].affect, AFFECT_NEUTRAL + 500);
    episodic_self(pop, local.get(), EVENT_SWIM, 500, 0);
    local->delta.awake = AWAKE_ASLEEP;
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->events.episodic[0].affect, AFFECT_NEUTRAL + 500);
}

TEST_F(Episodic, IntentionToGroomMovesThePreferenceUntilItExpires)
{
    ASSERT_EQ(episodic_interaction(pop, local.get(), other.get(), EVENT_GROOM, 100, BODY_BACK), 0);
    // Bit 0: raise; bit 1: the male preference.
    ASSERT_TRUE(episodic_make_intention(pop, local.get(), 0, 3));
    const episodic_entry &intention = local->events.episodic[1];
    EXPECT_EQ(intention.event, EPISODIC_INTENTION + EVENT_GROOM);
    EXPECT_EQ(intention.arg, 3);
    EXPECT_EQ(intention.first_name[1], being_first_name_code(other.get()));
    EXPECT_EQ(local->events.episodic[0].event, EVENT_GROOM); // the memory stays

    for (int cycle = 1; cycle <= 3; ++cycle) {
        episodic_cycle(pop, local.get(), nullptr);
        EXPECT_EQ(local->changes.learned_preference[PREFERENCE_GROOM_MALE], PREFERENCE_NEUTRAL + cycle);
    }
    EXPECT_EQ(local->changes.learned_preference[PREFERENCE_GROOM_FEMALE], PREFERENCE_NEUTRAL);
    // Refreshing keeps it standing and can change its direction.
    ASSERT_TRUE(episodic_make_intention(pop, local.get(), 1, 0));
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->changes.learned_preference[PREFERENCE_GROOM_FEMALE], PREFERENCE_NEUTRAL - 1);
    // Once its minute has passed it is gone, and nothing moves any more.
    land_set_time(land, NOON + 1);
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->events.episodic[1].event, EVENT_NONE);
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->changes.learned_preference[PREFERENCE_GROOM_FEMALE], PREFERENCE_NEUTRAL - 1);
    EXPECT_EQ(local->changes.learned_preference[PREFERENCE_GROOM_MALE], PREFERENCE_NEUTRAL + 3);
}

TEST_F(Episodic, OnlyGroomAndChatBecomeIntentions)
{
    episodic_interaction(pop, local.get(), other.get(), EVENT_HIT, 100, 0);
    episodic_interaction(pop, local.get(), other.get(), EVENT_CHAT, 100, 0);
    EXPECT_FALSE(episodic_make_intention(pop, local.get(), 0, 1));
    EXPECT_FALSE(episodic_make_intention(pop, local.get(), 5, 1)); // empty
    EXPECT_FALSE(episodic_make_intention(pop, local.get(), 12, 1)); // past the table
    EXPECT_FALSE(episodic_make_intention(pop, local.get(), -1, 1));
    ASSERT_TRUE(episodic_make_intention(pop, local.get(), 1, 1));
    EXPECT_EQ(local->events.episodic[2].event, EPISODIC_INTENTION + EVENT_CHAT);
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->changes.learned_preference[PREFERENCE_CHAT], PREFERENCE_NEUTRAL + 1);
    // An intention told by another stands: it is not this being's to expire.
    local->events.episodic[2].first_name[0] = 0x0299;
    land_set_date(land, TODAY + 3);
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->events.episodic[2].event, EPISODIC_INTENTION + EVENT_CHAT);
    EXPECT_EQ(local->changes.learned_preference[PREFERENCE_CHAT], PREFERENCE_NEUTRAL + 2);
}

TEST(EpisodicTime, TextsOfHowLongAgo)
{
    // The rows sit on both sides of each change of wording. Minutes are counted up to 59, hours
    // are cut down to whole ones (119 minutes is still an hour, 120 is two), and once the date
    // differs only days count: 23:59 of the day before is already yesterday.
    struct ago_case {
        uint32_t date, time;
        const char *text;
    };
    // Seen from day 40, minute 720.
    const ago_case cases[] = {
        {40, 720, " now"},
        {40, 719, " a minute ago"},
        {40, 718, " a few minutes ago"},
        {40, 716, " a few minutes ago"},
        {40, 715, " 5 minutes ago"},
        {40, 661, " 59 minutes ago"},
        {40, 660, " an hour ago"},
        {40, 630, " an hour ago"},
        {40, 601, " an hour ago"},
        {40, 600, " 2 hours ago"},
        {40, 0, " 12 hours ago"},
        {39, 1439, " yesterday"},
        {39, 100, " yesterday"},
        {38, 720, " 2 days ago"},
        {1, 720, " 39 days ago"},
    };
    for (const ago_case &c : cases) {
        char text[64];
        const size_t length = episodic_time_text(c.date, c.time, 40, 720, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.date << " " << c.time;
        // The returned length leaves out the terminating zero.
        EXPECT_EQ(length, std::strlen(c.text));
    }
    char small[6];
    // Six bytes hold five characters and the terminator, so " 12 hours ago" is cut after the h.
    episodic_time_text(40, 0, 40, 720, small, sizeof(small));
    EXPECT_STREQ(small, " 12 h");
}

TEST_F(Episodic, DescriptionsOfEveryForm)
{
    const std::string other_name = name_of(*other);
    ASSERT_FALSE(other_name.empty());
    const std::string starred = "*" + other_name + "*";
    struct text_case {
        uint8_t kind;
        uint16_t arg;
        uint8_t food;
        std::string text;
        bool names_other;
    };
    const text_case cases[] = {
        {EVENT_EAT, 0, FOOD_LIZARD_EGGS, "Was eating lizard eggs now", false},
        {EVENT_EAT, 0, 9, "Was eating  now", false},
        {EVENT_MATE, 0, 0, "Mated with " + starred + " now", true},
        {EVENT_SWIM, 0, 0, "Went swimming now", false},
        {EVENT_GROOM, BODY_LEFT_FOOT | 8, 0, "Groomed " + starred + "'s Left foot now", true},
        {EVENT_SHOUT, 0, 0, "Shouted  now", false},
        {EVENT_HURLED_BY, 0, 0, "Hit by a rock hurled by " + starred + " now", true},
        {EVENT_DRAG, INVENTORY_BRANCH, 0, "Dragged a branch now", false},
        {EVENT_PICKEDUP, INVENTORY_GRASS, 0, "Picked up a piece of grass now", false},
        {EVENT_DROP, INVENTORY_GRASS | INVENTORY_ROCK, 0, "Dropped a thing being carried now", false},
        {EVENT_CHEW, INVENTORY_TWIG | 1, 0, "Chewing twig held in right hand  now", false},
        {EVENT_CHEW, INVENTORY_FISH | INVENTORY_GRASS, 0, "Chewing grass held in left hand  now", false},
        {EVENT_CHEW, INVENTORY_ROCK, 0, "Chewing held in left hand  now", false},
        {EVENT_BASH_OBJECTS, 0, 0, "Erroneous action (31) with " + starred + " now", true},
        {EVENT_FISH, 0, 0, "Caught a fish  now", false},
        {EVENT_TICKLED_BY, 0, 0, "Tickled by " + starred + " now", true},
        {EVENTS, 0, 0, "Erroneous action (43) with " + starred + " now", true},
    };
    for (const text_case &c : cases) {
        auto teller = make_being(ZERO_GENES, 5, 10, 11);
        error_report(&log, nullptr, "tests/entity", __LINE__);
        const int32_t slot = episodic_remember(pop, teller.get(), c.kind, 10, being_first_name_code(teller.get()),
                                               being_family_name_code(teller.get()), being_first_name_code(other.get()),
                                               being_family_name_code(other.get()), c.arg, c.food);
        ASSERT_EQ(slot, 0);
        char text[EPISODIC_TEXT_SIZE];
        EXPECT_EQ(episodic_describe(&log, land, teller.get(), 0, text, sizeof(text)), c.names_other) << c.text;
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(Episodic, DescriptionsWithTimeIntentionAndEmptiness)
{
    land_set_time(land, NOON - 90);
    episodic_self(pop, local.get(), EVENT_SWIM, 100, 0);
    land_set_time(land, NOON - 120);
    episodic_interaction(pop, local.get(), other.get(), EVENT_CHAT, 100, 0);
    set_clock(land, TODAY - 1, NOON);
    episodic_interaction(pop, local.get(), other.get(), EVENT_GROOMED, 100, 0);
    set_clock(land, TODAY, NOON);
    EXPECT_EQ(describe(land, &log, *local, 0), "Went swimming an hour ago");
    EXPECT_EQ(describe(land, &log, *local, 1), "Chatted with *" + name_of(*other) + "* 2 hours ago");
    EXPECT_EQ(describe(land, &log, *local, 2), "Groomed by *" + name_of(*other) + "* yesterday");

    ASSERT_TRUE(episodic_make_intention(pop, local.get(), 1, 1));
    EXPECT_EQ(describe(land, &log, *local, 3), "Intends Chatted with *" + name_of(*other) + "* now");

    // Empty, out of range, or about someone else: no text.
    EXPECT_EQ(describe(land, &log, *local, 4), "");
    EXPECT_EQ(describe(land, &log, *local, 12), "");
    episodic_remember(pop, local.get(), EVENT_HIT, 5, 0x0299, 0x0101, 0, 0, 0, 0);
    EXPECT_EQ(describe(land, &log, *local, 4), "");

    // A short buffer is cut, never overrun.
    char small[8];
    std::memset(small, 'x', sizeof(small));
    episodic_describe(&log, land, local.get(), 0, small, sizeof(small));
    EXPECT_STREQ(small, "Went sw");

    error_report(&log, nullptr, "tests/entity", __LINE__);
    char text[16];
    EXPECT_FALSE(episodic_describe(&log, land, nullptr, 0, text, sizeof(text)));
    EXPECT_STREQ(text, "");
    ASSERT_EQ(error_log_count(&log), 1);
    EXPECT_NE(std::strstr(error_log_line(&log, 0), "No episodic description"), nullptr);
}

TEST_F(Episodic, EventOutputLines)
{
    std::vector<std::string> output_lines;
    population_events events{collect_line, &output_lines, false};
    pop.events = &events;
    episodic_self(pop, local.get(), EVENT_SWIM, 100, 0);
    ASSERT_EQ(output_lines.size(), 1u);
    char stamp[TIME_STAMP_SIZE];
    time_stamp_text(land, stamp, sizeof(stamp));
    EXPECT_EQ(output_lines[0], name_of(*local) + " " + stamp + " Went swimming now");
    // The same kind again in the same entry is not news.
    episodic_self(pop, local.get(), EVENT_SWIM, 200, 0);
    EXPECT_EQ(output_lines.size(), 1u);

    events.social_only = true;
    episodic_food(pop, local.get(), 30, FOOD_FRUIT);
    EXPECT_EQ(output_lines.size(), 1u);
    episodic_interaction(pop, local.get(), other.get(), EVENT_HUGGED, 100, 0);
    ASSERT_EQ(output_lines.size(), 2u);
    EXPECT_NE(output_lines[1].find("Hugged *" + name_of(*other) + "* now"), std::string::npos);

    pop.events = nullptr;
    episodic_interaction(pop, local.get(), other.get(), EVENT_PATTED, 100, 0);
    EXPECT_EQ(output_lines.size(), 2u);
}

TEST_F(Episodic, TellingAMemory)
{
    episodic_interaction(pop, local.get(), other.get(), EVENT_GROOMED, 700, BODY_BACK);
    being_set_attention(local.get(), ATTENTION_EPISODE, 0);
    local->delta.random_seed = {0x1234, 0x5678};
    auto listener = make_being(ZERO_GENES, 7, 20, 21);
    // Least garbling: preferences 0 give chances of 5000 in 65536.
    local->changes.learned_preference[PREFERENCE_ANECDOTE_EVENT] = 0;
    local->changes.learned_preference[PREFERENCE_ANECDOTE_AFFECT] = 0;

    EXPECT_FALSE(episodic_tell_memory(local.get(), local.get()));
    EXPECT_FALSE(episodic_tell_memory(local.get(), nullptr));
    listener->delta.awake = AWAKE_ASLEEP;
    EXPECT_FALSE(episodic_tell_memory(local.get(), listener.get()));
    listener->delta.awake = AWAKE_FULLY;
    being_set_attention(local.get(), ATTENTION_EPISODE, 12);
    EXPECT_FALSE(episodic_tell_memory(local.get(), listener.get()));
    being_set_attention(local.get(), ATTENTION_EPISODE, 3); // an empty entry
    EXPECT_FALSE(episodic_tell_memory(local.get(), listener.get()));

    being_set_attention(local.get(), ATTENTION_EPISODE, 0);
    ASSERT_TRUE(episodic_tell_memory(local.get(), listener.get()));
    const episodic_entry &heard = listener->events.episodic[0];
    const episodic_entry &told = local->events.episodic[0];
    EXPECT_EQ(heard.first_name[0], told.first_name[0]); // still about the teller
    EXPECT_EQ(heard.family_name[1], told.family_name[1]);
    EXPECT_EQ(heard.space_time.time, told.space_time.time);
    EXPECT_EQ(heard.arg, told.arg);
    EXPECT_LT(heard.event, EVENTS);
    EXPECT_EQ(being_attention(local.get(), ATTENTION_EPISODE), 0);
    // The listener cannot describe it as its own.
    EXPECT_EQ(describe(land, &log, *listener, 0), "");
}

TEST_F(Episodic, TellingNeverTurnsABadFeelingGood)
{
    // Over many tellers the distortion is sure to strike; a bad memory stays bad.
    int32_t distorted = 0;
    int32_t clamped = 0;
    for (uint16_t seed = 1; seed <= 400; ++seed) {
        auto teller = make_being(ZERO_GENES, 5, 10, 11);
        teller->delta.random_seed = {seed, static_cast<uint16_t>(seed * 7 + 3)};
        teller->delta.awake = AWAKE_NIGHT;
        teller->changes.learned_preference[PREFERENCE_ANECDOTE_AFFECT] = 255;
        episodic_interaction(pop, teller.get(), other.get(), EVENT_HIT_BY, -16384, 0);
        being_set_attention(teller.get(), ATTENTION_EPISODE, 0);
        auto listener = make_being(ZERO_GENES, 7, 20, 21);
        ASSERT_TRUE(episodic_tell_memory(teller.get(), listener.get()));
        const uint16_t affect = listener->events.episodic[0].affect;
        EXPECT_LE(affect, AFFECT_NEUTRAL) << "seed " << seed;
        distorted += affect != 0; // scaled down
        clamped += affect == 0; // scaled up (or left alone): the worst feeling that can be stored
    }
    EXPECT_GT(distorted, 0);
    EXPECT_GT(clamped, 0);

    int32_t changed = 0;
    for (uint16_t seed = 1; seed <= 400; ++seed) {
        auto teller = make_being(ZERO_GENES, 5, 10, 11);
        teller->delta.random_seed = {seed, static_cast<uint16_t>(seed * 7 + 3)};
        teller->changes.learned_preference[PREFERENCE_ANECDOTE_AFFECT] = 255;
        episodic_interaction(pop, teller.get(), other.get(), EVENT_HIT_BY, 30000, 0);
        being_set_attention(teller.get(), ATTENTION_EPISODE, 0);
        auto listener = make_being(ZERO_GENES, 7, 20, 21);
        ASSERT_TRUE(episodic_tell_memory(teller.get(), listener.get()));
        const int32_t affect = listener->events.episodic[0].affect - AFFECT_NEUTRAL;
        EXPECT_LE(affect, 32000);
        EXPECT_GE(affect, 30000 * 64 / 128);
        changed += affect != 30000;
    }
    EXPECT_GT(changed, 0);
}

// A mixed genome gives the two genes values of their own, so a wrong field or an
// address one base off changes the pace.
TEST(EpisodicGenes, RecoveryAndFadingReadTheirOwnAddresses)
{
    land_record *land = support::new_land();
    error_log log{};
    const population pop{{}, nullptr, land, nullptr, &log};
    auto local = make_being(ZERO_GENES, 5, 10, 11);
    local->constant.genetics = {0xE4967A3Cu, 0x5B1DC2A9u, 0x9C3A51E6u, 0x2D71B48Fu};
    EXPECT_EQ(episodic_recovery_gene(local.get()), 11);
    EXPECT_EQ(episodic_fading_gene(local.get()), 10);

    episodic_self(pop, local.get(), EVENT_SWIM, -116, 0);
    episodic_interaction(pop, local.get(), nullptr, EVENT_CHAT, 116, 0);
    ASSERT_EQ(local->events.episodic[0].event, EVENT_SWIM);
    ASSERT_EQ(local->events.episodic[1].event, EVENT_CHAT);
    episodic_cycle(pop, local.get(), nullptr);
    EXPECT_EQ(local->events.episodic[0].affect, AFFECT_NEUTRAL - 116 + 11 + 1);
    EXPECT_EQ(local->events.episodic[1].affect, AFFECT_NEUTRAL + 116 - 10 - 1);
}

} // namespace episodic_test
