#pragma once

namespace ll {

class PreferenceStore;

// The claim rules of the daily prizes, on day numbers (days since 1970-01-01, local calendar):
// one claim a day; the day after a claim continues the streak; a missed day starts again at day 1;
// after day 7 comes day 1. A date on or before the last claim never grants a claim, so a clock set
// back cannot pay a day twice.
class DailyRewardStreak {
  public:
    static constexpr int kDays = 7;
    static constexpr const char* kLastDayKey = "DailyRewardLastClaim";
    static constexpr const char* kStreakKey = "DailyRewardStreak";

    explicit DailyRewardStreak(PreferenceStore& prefs) : prefs_(prefs) {}

    bool canClaim(long today) const;
    // The streak day (1..7) a claim made today pays; meaningful when canClaim.
    int dayFor(long today) const;
    // Records the claim and returns its streak day, or 0 when nothing can be claimed today.
    int claim(long today);

  private:
    bool claimedBefore() const;
    long lastClaim() const;
    int lastStreak() const;
    PreferenceStore& prefs_;
};

}  // namespace ll
