#include <gtest/gtest.h>

#include "render/SlotArena.hpp"

namespace ll {
namespace {

TEST(SlotArena, HandsOutRunsFirstFitAndRefusesWhatDoesNotFit) {
    SlotArena a(10);
    EXPECT_EQ(a.take(4), 0u);
    EXPECT_EQ(a.take(4), 4u);
    EXPECT_EQ(a.take(3), SlotArena::kNone);  // two left
    EXPECT_EQ(a.take(2), 8u);
    EXPECT_EQ(a.used(), 10u);
    EXPECT_EQ(a.take(1), SlotArena::kNone);
    EXPECT_EQ(a.take(0), SlotArena::kNone);
    EXPECT_EQ(SlotArena(3).take(4), SlotArena::kNone);
}

TEST(SlotArena, FreedNeighboursMergeIntoOneRun) {
    // Given back in every order, three runs of 3 merge into one run of 9 again.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& order : orders) {
        SlotArena a(9);
        const uint32_t first[3] = {a.take(3), a.take(3), a.take(3)};
        for (int i : order) a.give(first[i], 3);
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.take(9), 0u) << order[0] << order[1] << order[2];
    }
}

TEST(SlotArena, AHoleIsReusedAndBadReturnsLeaveTheBooksAlone) {
    SlotArena a(12);
    const uint32_t x = a.take(4), y = a.take(4), z = a.take(4);
    a.give(y, 4);
    EXPECT_EQ(a.take(5), SlotArena::kNone);  // the hole is 4 long
    EXPECT_EQ(a.take(2), y);
    EXPECT_EQ(a.take(2), y + 2);
    a.give(y, 2);
    a.give(y, 2);      // twice: ignored
    a.give(y + 1, 2);  // overlaps the free run: ignored
    a.give(11, 5);     // runs past the end: ignored
    EXPECT_EQ(a.used(), 10u);
    a.give(x, 4);
    a.give(z, 4);
    a.give(y + 2, 2);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.take(12), 0u);
}

}  // namespace
}  // namespace ll
