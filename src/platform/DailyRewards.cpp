/*
 * Runs the daily prize panel: shows whether a prize waits, records the claim and tells the
 * listeners which streak day to pay. Each query builds a short-lived DailyRewardStreak from the
 * runtime's preferences and the device's date, so the component holds no claim state of its own.
 * The listener list sits in a runtime service and is shared by the panels of that runtime.
 */
#include "platform/DailyRewards.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "platform/DailyRewardStreak.hpp"

namespace ll {

std::vector<DailyRewards::Listener>& DailyRewards::listeners(Runtime& rt) {
    return rt.service<Listeners>().list;
}

// Replaces the owner's earlier listener, so adding twice does not pay twice.
void DailyRewards::addPrizeClaimed(Component& owner, std::function<void(int)> fn) {
    removePrizeClaimed(owner);
    listeners(owner.runtime()).push_back({&owner, std::move(fn)});
}

void DailyRewards::removePrizeClaimed(Component& owner) {
    auto& l = listeners(owner.runtime());
    // Entries whose owner handle has gone empty are swept out on the same pass.
    std::erase_if(l, [&](const Listener& x) { return !x.owner || x.owner.get() == &owner; });
}

bool DailyRewards::hasListeners(Runtime& rt) {
    for (auto& x : listeners(rt))
        if (Component* c = x.owner.get(); c && !c->destroyed()) return true;
    return false;
}

void DailyRewards::raisePrizeClaimed(Runtime& rt, int day) {
    // Copy: a listener may add or remove listeners; one whose owner is gone is skipped.
    auto list = listeners(rt);
    for (auto& x : list)
        if (Component* c = x.owner.get(); c && !c->destroyed()) x.fn(day);
}

void DailyRewards::onStart() {
    refresh();
    if (panel) panel->setActive(CanClaim());
}

bool DailyRewards::CanClaim() {
    return DailyRewardStreak(runtime().prefs()).canClaim(runtime().device().today().dayNumber());
}

// Once today's prize is claimed this answers 1, not tomorrow's day, so ask CanClaim() first.
int DailyRewards::NextDay() {
    return DailyRewardStreak(runtime().prefs()).dayFor(runtime().device().today().dayNumber());
}

void DailyRewards::Claim() {
    // Nobody to pay (the garage is not running): keep today's prize for later.
    if (!hasListeners(runtime())) return;
    // The claim is stored before listeners run, so one that calls Claim() again gets day 0 and
    // raises nothing.
    int day = DailyRewardStreak(runtime().prefs()).claim(runtime().device().today().dayNumber());
    if (day > 0) {
        runtime().log().info("Daily prize claimed: day " + std::to_string(day));
        raisePrizeClaimed(runtime(), day);
    }
    refresh();
    // The panel closes even when there was nothing to claim.
    if (panel) panel->setActive(false);
}

void DailyRewards::OpenPanel() {
    refresh();
    if (panel) panel->setActive(true);
}

void DailyRewards::ClosePanel() {
    if (panel) panel->setActive(false);
}

void DailyRewards::refresh() {
    bool can = CanClaim();
    if (dayText) dayText->text = can ? "Day " + std::to_string(NextDay()) : "Come back tomorrow";
    if (claimButton) claimButton->setActive(can);
    if (prizeText) {
        const size_t day = can ? static_cast<size_t>(NextDay()) : 0;
        // Streak days count from 1 and the list from 0, so day 3 shows prizes[2]. Day 0, or a day
        // past the end of the list, gives empty text.
        prizeText->text = day >= 1 && day <= prizes.size() ? "Today's prize: " + prizes[day - 1] : "";
    }
}

}  // namespace ll

LL_REFLECT(DailyRewards) {
    r.field("panel", &DailyRewards::panel);
    r.field("dayText", &DailyRewards::dayText);
    r.field("claimButton", &DailyRewards::claimButton);
    r.field("prizeText", &DailyRewards::prizeText);
    r.op("Claim", &DailyRewards::Claim);
    r.op("OpenPanel", &DailyRewards::OpenPanel);
    r.op("ClosePanel", &DailyRewards::ClosePanel);
    r.op("CanClaim", &DailyRewards::CanClaim);
    r.op("NextDay", &DailyRewards::NextDay);
}
