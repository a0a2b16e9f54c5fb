/*
 * Turns a run's time into a medal and an author time into the four thresholds. Thresholds are
 * float seconds and runs are whole milliseconds, so earned() converts the thresholds before
 * comparing; next() builds on earned() and rank().
 */
#include "game/trial/Medals.hpp"

#include <cmath>

namespace ll {

namespace {
// Rounds, since a float such as 22.4f lies just below its decimal value and truncating would give
// 22399.
int ms(float seconds) {
    return static_cast<int>(std::lround(static_cast<double>(seconds) * 1000.0));
}
}  // namespace

std::string Medals::earned(int millis) const {
    if (!any() || millis <= 0) return "none";
    if (millis <= ms(author)) return "author";
    if (millis <= ms(gold)) return "gold";
    if (millis <= ms(silver)) return "silver";
    if (millis <= ms(bronze)) return "bronze";
    return "none";
}

std::string Medals::next(int bestMillis, float& seconds) const {
    seconds = 0;
    if (!any()) return {};
    const std::string have = bestMillis > 0 ? earned(bestMillis) : "none";
    // The rank held is the index of the next medal: silver has rank 2, and names[2] is gold.
    const int r = rank(have);
    if (r >= 4) return {};
    const char* names[] = {"bronze", "silver", "gold", "author"};
    const float times[] = {bronze, silver, gold, author};
    seconds = times[r];
    return names[r];
}

Medals Medals::fromAuthor(float a) {
    // Rounded up to a tenth, so the medal times read cleanly on the screen.
    auto up = [](double s) { return static_cast<float>(std::ceil(s * 10.0 - 1e-6) / 10.0); };
    Medals m;
    m.author = static_cast<float>(std::round(static_cast<double>(a) * 100.0) / 100.0);
    // From 20.33, gold 22.363 becomes 22.4, silver 25.4125 becomes 25.5 and bronze 30.495 becomes
    // 30.5.
    m.gold = up(a * 1.10);
    m.silver = up(a * 1.25);
    m.bronze = up(a * 1.50);
    return m;
}

int Medals::rank(const std::string& medal) {
    if (medal == "author") return 4;
    if (medal == "gold") return 3;
    if (medal == "silver") return 2;
    if (medal == "bronze") return 1;
    return 0;
}

}  // namespace ll
