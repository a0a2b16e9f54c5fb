// The daily prize streak: which day a claim pays, on calendar day numbers, and the event.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "platform/DailyRewardStreak.hpp"
#include "platform/DailyRewards.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

// Opens a preference store in a directory named after the running test, emptied first, so no
// streak leaks in from another test or an earlier run.
class DailyRewardsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path dir =
            fs::path(LOOPLINE_TEST_TMP) /
            ("daily-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a store that
        // did not open.
        ASSERT_EQ(rt.prefs().open(dir, rt.log()), PreferenceStore::OpenResult::Ok);
    }
    Runtime rt;
};

TEST_F(DailyRewardsTest, ClaimSequences) {
    // Each row: the day numbers claimed in order and the streak day each claim pays (0: none).
    const long d = LocalDate{2024, 2, 26}.dayNumber();
    const struct {
        const char* what;
        std::vector<long> days;
        std::vector<int> paid;
    } cases[] = {
        {"a week and the next",
         {d, d + 1, d + 2, d + 3, d + 4, d + 5, d + 6, d + 7, d + 8},
         {1, 2, 3, 4, 5, 6, 7, 1, 2}},
        {"same day twice", {d, d, d + 1, d + 1}, {1, 0, 2, 0}},
        {"a missed day", {d, d + 1, d + 3, d + 4}, {1, 2, 1, 2}},
        {"clock set back", {d, d + 1, d - 3, d, d + 1, d + 2}, {1, 2, 0, 0, 0, 3}},
        {"long gap", {d, d + 400}, {1, 1}},
    };
    for (auto& c : cases) {
        // The rows share one store, so both saved keys go back to 0 before the streak object for
        // the row is made.
        for (const char* k : {DailyRewardStreak::kLastDayKey, DailyRewardStreak::kStreakKey})
            rt.prefs().setInt(k, 0);
        DailyRewardStreak s(rt.prefs());
        // Takes days and paid in step, so both lists in a row need the same length. In the clock
        // row, d - 3, d and d + 1 are not later than the last paid day d + 1 and pay 0; d + 2 then
        // follows on and pays 3.
        for (size_t i = 0; i < c.days.size(); ++i)
            EXPECT_EQ(s.claim(c.days[i]), c.paid[i]) << c.what << " #" << i;
    }
}

TEST_F(DailyRewardsTest, TheStreakOutlivesTheProcess) {
    const long d = LocalDate{2024, 12, 31}.dayNumber();
    // Two separate temporaries make the claims, so only the store can carry the streak from one to
    // the next, here also across New Year.
    DailyRewardStreak(rt.prefs()).claim(d);
    DailyRewardStreak(rt.prefs()).claim(d + 1);
    DailyRewardStreak again(rt.prefs());  // a fresh reader over the same store
    EXPECT_FALSE(again.canClaim(d + 1));
    EXPECT_EQ(again.dayFor(d + 2), 3);
}

// Receives the prize event.
class PrizeTaker : public ComponentOf<PrizeTaker> {
  public:
    LL_CLASS(PrizeTaker)
    std::vector<int> days;
    // Listens only while enabled. The callback captures this, so onDisable has to take it out
    // again.
    void onEnable() override {
        DailyRewards::addPrizeClaimed(*this, [this](int day) { days.push_back(day); });
    }
    void onDisable() override { DailyRewards::removePrizeClaimed(*this); }
};

TEST_F(DailyRewardsTest, ClaimRaisesTheDayOnlyWhileSomeoneListens) {
    rt.device().fixDate(LocalDate{2024, 5, 1});
    Object& o = rt.createObject("Garage");
    auto& taker = o.addComponent<PrizeTaker>();
    auto& daily = rt.createObject("Daily").addComponent<DailyRewards>();
    rt.frame(1.0f / 60);
    daily.Claim();
    // A second claim on the same date raises nothing, which is why the list holds a single 1.
    daily.Claim();
    EXPECT_EQ(taker.days, std::vector<int>{1});

    // Nobody listening: the claim waits instead of paying no one.
    o.setActive(false);
    rt.device().fixDate(LocalDate{2024, 5, 2});
    daily.Claim();
    EXPECT_TRUE(daily.CanClaim());
    o.setActive(true);
    // The claim made with no listener left the streak untouched, so this one on the same date
    // still pays day 2.
    daily.Claim();
    EXPECT_EQ(taker.days, (std::vector<int>{1, 2}));
    EXPECT_FALSE(daily.CanClaim());
}

}  // namespace
}  // namespace ll
