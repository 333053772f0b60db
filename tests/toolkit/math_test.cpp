/*
 * Fixes the exact numbers that the integer math helpers must produce, from random draws and hashes
 * to sines, vectors, line walks and raw memory blocks. Angles are counted in 256 steps per turn,
 * and directions turned into vectors have to agree with the sine table. Adding with a null operand
 * or a zero divisor leaves the target vector as it was. The line tests collect points through a
 * callback, which can also end the walk.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "toolkit/math.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace math_test {

TEST(Random, FirstDrawsFromZeroPair)
{
    random_seed seed = {0, 0};
    // A draw returns the old second word, so the first two are 0. The step from {0x5A65, 0} then
    // makes (0x5A65 >> 2) ^ 0xAE06 = 0xB89F, which is 47263. It comes up twice because the next
    // step leaves the second word in place.
    const uint16_t expected[] = {0, 0, 47263, 47263, 48821, 59333, 26222, 61849};
    for (uint16_t value : expected)
        EXPECT_EQ(random_next(seed), value);
    EXPECT_EQ(seed[0], 61849);
    EXPECT_EQ(seed[1], 7842);
}

TEST(Random, ZeroPairLeavesZeroAndThreeDrawsMatchSingles)
{
    random_seed seed = {0, 0};
    EXPECT_EQ(random_next(seed), 0);
    EXPECT_EQ(seed[0], 0x5A65);
    EXPECT_EQ(seed[1], 0);

    random_seed single = {1234, 4321};
    random_seed triple = single;
    random_next(single);
    random_next(single);
    const uint16_t third = random_next(single);
    // The triple draw must return the third value and also leave the pair where three single draws
    // do, so both kinds can be mixed in one sequence.
    EXPECT_EQ(random_next3(triple), third);
    EXPECT_EQ(triple, single);
}

TEST(Random, EachBranchOfTheStep)
{
    // One case per value class of the first word's low three bits.
    struct step_case {
        uint16_t a, b, first, second;
    };
    // Low bits of 0, 3, 5 and 7 lead to four different formulas. With 0 the second word stays and
    // the first is replaced; in the other rows the second word moves to the front and a new second
    // word is mixed.
    const step_case cases[] = {
        {0x0008, 0x1234, static_cast<uint16_t>((0x0008 >> 3) ^ 0x1234 ^ 0x5A65), 0x1234},
        {0x0003, 0x1234, 0x1234, static_cast<uint16_t>((0x1234 >> 1) ^ 0x0003 ^ 0xD029)},
        {0x0005, 0x1234, 0x1234, static_cast<uint16_t>((0x0005 >> 2) ^ 0x1234 ^ 0xAE06)},
        {0xFFFF, 0x8001, 0x8001, static_cast<uint16_t>((0x8001 >> 1) ^ 0xFFFF)},
    };
    for (const step_case &c : cases) {
        random_seed seed = {c.a, c.b};
        EXPECT_EQ(random_next(seed), c.b);
        EXPECT_EQ(seed[0], c.first) << c.a;
        EXPECT_EQ(seed[1], c.second) << c.a;
    }
}

TEST(Hash, KnownValues)
{
    EXPECT_EQ(hash_bytes(nullptr, 0), 0xFAD7FA78u);
    EXPECT_EQ(hash_bytes(reinterpret_cast<const uint8_t *>("abc"), 3), 0x670E28FAu);
    // FNV-1 multiplies before it mixes in a byte. For the byte 0x80 below, 0x811C9DC5 * 0x01000193
    // wraps to 0x050C5D1F, and XOR with the sign-extended 0xFFFFFF80 gives 0xFAF3A29F. Unsigned
    // widening would give 0x050C5D9F.
    EXPECT_EQ(hash_fnv1(""), 0x811C9DC5u);
    EXPECT_EQ(hash_fnv1("abc"), 0x439C2F4Bu);
    // A high byte is widened as a signed character.
    EXPECT_EQ(hash_fnv1("\x80"), 0xFAF3A29Fu);
    // Only the given length counts.
    EXPECT_EQ(hash_bytes(reinterpret_cast<const uint8_t *>("abcdef"), 3), 0x670E28FAu);
}

TEST(Sine, ListedEntriesAndSymmetry)
{
    const int32_t listed[][2] = {{0, 0},      {1, 659},    {2, 1318}, {16, 10286},
                                 {32, 19007}, {64, 26880}, {128, 0},  {192, -26880}};
    for (const auto &entry : listed)
        EXPECT_EQ(sine_table[static_cast<size_t>(entry[0])], entry[1]) << entry[0];
    // Starts at 1 because entry 0 has no partner inside the table. At 128 an entry meets its own
    // negative, which forces it to 0. With the upper bound checked next, the symmetry also keeps
    // entries from going below -26880.
    for (size_t i = 1; i < 256; i++)
        EXPECT_EQ(sine_table[256 - i], -sine_table[i]) << i;
    for (size_t i = 0; i < 256; i++)
        EXPECT_LE(sine_table[i], 26880);
    // Angles wrap in both directions: 272 reads entry 16 and -64 reads entry 192. The second
    // argument divides the entry, so 10286 / 3360 gives 3.
    EXPECT_EQ(sine_lookup(256 + 16, 1), 10286);
    EXPECT_EQ(sine_lookup(-64, 1), -26880);
    EXPECT_EQ(sine_lookup(16, 3360), 3);
    EXPECT_EQ(sine_lookup(-16, 3360), -3); // truncates toward zero
}

TEST(Vector, DirectionAndBack)
{
    vector2 v{};
    vector_direction(&v, 0, 1);
    EXPECT_EQ(v.x, 26880);
    EXPECT_EQ(v.y, 0);
    vector_direction(&v, 64, 1);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 26880);
    vector_direction(&v, 320, 1);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 26880);
    vector_direction(&v, INT32_MAX, 1); // 255, without overflow in the quarter turn
    EXPECT_EQ(v.y, sine_table[255]);

    const vector2 up{0, 5};
    const vector2 left{-7, 0};
    const vector2 zero{0, 0};
    EXPECT_EQ(vector_to_direction(&up), 64);
    EXPECT_EQ(vector_to_direction(&left), 128);
    EXPECT_EQ(vector_to_direction(&zero), 0);
    // Each of the 256 directions must survive the trip to a vector and back, so rounding in the
    // table may not shift one to its neighbour.
    for (int32_t d = 0; d < 256; d++) {
        vector_direction(&v, d, 1);
        EXPECT_EQ(vector_to_direction(&v), d);
    }
}

TEST(Vector, ArithmeticAndNulls)
{
    vector2 out{1, 2};
    const vector2 a{10, -20};
    const vector2 b{3, 4};
    vector_add(&out, &a, &b);
    EXPECT_EQ(out.x, 13);
    EXPECT_EQ(out.y, -16);
    vector_subtract(&out, &a, &b);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, -24);
    vector_add(&out, nullptr, &b);
    EXPECT_EQ(out.x, 7);
    vector_offset(&out, 1, -1);
    EXPECT_EQ(out.x, 8);
    EXPECT_EQ(out.y, -25);
    vector_add_scaled(&out, &a, 3, 2); // += (15, -30)
    EXPECT_EQ(out.x, 23);
    EXPECT_EQ(out.y, -55);
    // With divisor 0 nothing is added, and no division takes place.
    vector_add_scaled(&out, &a, 3, 0);
    EXPECT_EQ(out.x, 23);
    EXPECT_EQ(vector_dot(&a, &b, 2, 5), 2 * (30 - 80) / 5);
    EXPECT_EQ(vector_dot(&a, nullptr, 2, 5), 0);
    vector2 r{3, 4};
    vector_rotate(&r);
    // x takes y and y takes -x, a turn back by 64 steps: {0, 5}, direction 64, would become {5,
    // 0}, direction 0.
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.y, -3);

    // Wrapping 32-bit arithmetic at the edges stays defined.
    const vector2 big{INT32_MIN, 1};
    const vector2 one{1, 0};
    // INT32_MIN / -1 does not fit in 32 bits and is undefined as a plain signed division; wrapped,
    // it gives INT32_MIN again.
    EXPECT_EQ(vector_dot(&big, &one, 1, -1), INT32_MIN);
    vector2 huge{INT32_MAX, 0};
    vector_add(&huge, &huge, &one);
    EXPECT_EQ(huge.x, INT32_MIN);
}

TEST(Vector, PairConversion)
{
    vector2 v{70000, -3};
    location_pair pair = {1, 1};
    // The clamp to 0..65535 is written back into the vector as well, so the caller's v changes
    // too.
    vector_to_pair(&v, &pair);
    EXPECT_EQ(pair[0], 65535);
    EXPECT_EQ(pair[1], 0);
    EXPECT_EQ(v.x, 65535);
    EXPECT_EQ(v.y, 0);
    const location_pair stored = {65535, 7};
    vector_from_pair(&v, &stored);
    EXPECT_EQ(v.x, 65535);
    EXPECT_EQ(v.y, 7);
}

TEST(ByteToSigned, Halves)
{
    // The lowest bit is the sign and the upper seven are the magnitude: 3 is magnitude 1 with the
    // sign set, so -1. The byte 1 is a negative zero and gives 0.
    const int32_t expected[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, -1}, {254, 127}, {255, -127}};
    for (const auto &c : expected)
        EXPECT_EQ(byte_to_signed(static_cast<uint8_t>(c[0])), c[1]) << c[0];
}

namespace {

struct walk_log {
    std::vector<std::array<int32_t, 4>> points;
    size_t stop_at; // index of the call that stops the walk, or SIZE_MAX
};

uint8_t walk_record(int32_t x, int32_t y, int32_t step_x, int32_t step_y, void *context)
{
    auto *log = static_cast<walk_log *>(context);
    log->points.push_back({x, y, step_x, step_y});
    // The point is stored before this test, so the one that stops the walk is in the log too.
    // Clearing points restarts the index.
    return log->points.size() - 1 == log->stop_at ? 1 : 0;
}

} // namespace

TEST(LineWalk, PointsStepsAndStops)
{
    walk_log log{{}, SIZE_MAX};
    line_walker walker{walk_record, &log};
    EXPECT_FALSE(line_walk(0, 0, 4, 1, &walker));
    // Each entry is a point and the step signs passed with it. The start has a zero step; the
    // later ones carry the line's signs on both axes even where y stayed put, as in {1, 0, 1, 1}.
    const std::vector<std::array<int32_t, 4>> shallow = {
        {0, 0, 0, 0}, {1, 0, 1, 1}, {2, 1, 1, 1}, {3, 1, 1, 1}, {4, 1, 1, 1}};
    EXPECT_EQ(log.points, shallow);

    log.points.clear();
    EXPECT_FALSE(line_walk(5, 5, 0, 0, &walker));
    EXPECT_EQ(log.points.size(), 1u);

    log.points.clear();
    EXPECT_FALSE(line_walk_between(0, 0, -1, -3, &walker));
    const std::vector<std::array<int32_t, 4>> steep = {
        {0, 0, 0, 0}, {0, -1, -1, -1}, {-1, -2, -1, -1}, {-1, -3, -1, -1}};
    EXPECT_EQ(log.points, steep);

    log.points.clear();
    log.stop_at = 2;
    const vector2 delta{10, 0};
    EXPECT_TRUE(line_walk_vector(0, 0, &delta, &walker));
    EXPECT_EQ(log.points.size(), 3u);

    // A missing walker or callback counts as stopped, so true does not prove that a callback ended
    // the walk.
    EXPECT_TRUE(line_walk(0, 0, 1, 1, nullptr));
    line_walker empty{nullptr, nullptr};
    EXPECT_TRUE(line_walk(0, 0, 1, 1, &empty));
}

TEST(Block, NewCopyZeroFree)
{
    EXPECT_EQ(block_new(0), nullptr);
    void *block = block_new(8);
    ASSERT_NE(block, nullptr);
    const char source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The source comes first and the target second, the reverse of memcpy.
    block_copy(source, block, 8);
    EXPECT_EQ(std::memcmp(block, source, 8), 0);
    block_zero(block, 4);
    EXPECT_EQ(static_cast<char *>(block)[3], 0);
    EXPECT_EQ(static_cast<char *>(block)[4], 5);
    // Takes the pointer's address so that it can be set to null, which makes the second call below
    // harmless.
    block_free(&block);
    EXPECT_EQ(block, nullptr);
    block_free(&block);

    size_t size = 1000;
    void *shrunk = block_new_shrinking(10, &size);
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(size, 1000u);
    block_free(&shrunk);
}

} // namespace math_test
