/*
 * Fills one text badge per level with the best medal and time that RecordStore holds for it.
 * Refresh does the work: it runs once at start and is reflected as an operation, so a later record
 * shows only after another call.
 */
#include "game/trial/LevelMedalsScript.hpp"

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "game/trial/RecordStore.hpp"
#include "game/trial/TimeTrialScript.hpp"

namespace ll {

void LevelMedalsScript::onStart() {
    Refresh();
}

void LevelMedalsScript::Refresh() {
    const RecordStore& records = runtime().service<RecordStore>();
    for (size_t k = 0; k < badges.size(); ++k) {
        Text* t = badges[k].get();
        if (!t) continue;
        // badges[0] shows level 1.
        const TrialRecord* best = records.bestOfLevel(mode, static_cast<int>(k) + 1);
        if (!best) {
            t->text.clear();
            continue;
        }
        const std::string& m = best->medal;
        t->color = m == "author"   ? glm::vec4(0.75f, 0.55f, 1.0f, 1.0f)
                   : m == "gold"   ? glm::vec4(1.0f, 0.82f, 0.2f, 1.0f)
                   : m == "silver" ? glm::vec4(0.8f, 0.85f, 0.9f, 1.0f)
                   : m == "bronze" ? glm::vec4(0.85f, 0.55f, 0.3f, 1.0f)
                                   : glm::vec4(1.0f);
        // A best without a medal shows its time alone, in white.
        t->text = (m == "none" ? std::string() : m + " ") + TimeTrialScript::clockTextOf(best->millis);
    }
}

}  // namespace ll

LL_REFLECT(LevelMedalsScript) {
    r.field("mode", &LevelMedalsScript::mode);
    r.field("badges", &LevelMedalsScript::badges);
    r.op("Refresh", &LevelMedalsScript::Refresh);
}
