#include "platform/DailyRewardStreak.hpp"

#include "engine/services/PreferenceStore.hpp"

namespace ll {

bool DailyRewardStreak::claimedBefore() const {
    return prefs_.getInt(kStreakKey, 0) > 0;
}

long DailyRewardStreak::lastClaim() const {
    return prefs_.getInt(kLastDayKey, 0);
}

int DailyRewardStreak::lastStreak() const {
    return prefs_.getInt(kStreakKey, 0);
}

bool DailyRewardStreak::canClaim(long today) const {
    return !claimedBefore() || today > lastClaim();
}

int DailyRewardStreak::dayFor(long today) const {
    if (!claimedBefore() || today != lastClaim() + 1) return 1;
    int s = lastStreak();
    return (s >= 1 && s < kDays) ? s + 1 : 1;
}

int DailyRewardStreak::claim(long today) {
    if (!canClaim(today)) return 0;
    int day = dayFor(today);
    // The day first: a streak written without its date would let the same day pay again.
    prefs_.setInt(kLastDayKey, static_cast<int>(today));
    prefs_.setInt(kStreakKey, day);
    return day;
}

}  // namespace ll
