// "at T move vehicle to TAG [N]": puts the spawned vehicle, at rest, in the middle of the N-th
// (from 0) object with that tag, so the next physics step reports the contact as driving would.
#include <cstdlib>
#include <glm/glm.hpp>

#include "app/ScriptRunner.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/core/Object.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "physics/Collider.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {

std::string checkMove(const ScriptRunner::Command& c) {
    const auto& w = c.words;
    if (w.size() < 4 || w.size() > 5 || w[1] != "vehicle" || w[2] != "to")
        return "expected \"move vehicle to TAG [N]\"";
    if (w.size() == 5) {
        char* end = nullptr;
        long n = std::strtol(w[4].c_str(), &end, 10);
        if (!end || *end || n < 0) return "N must be a whole number from 0";
    }
    return "";
}

std::string runMove(Runtime& rt, const ScriptRunner::Command& c) {
    const auto& w = c.words;
    const std::string& tag = w[3];
    const int n = w.size() == 5 ? std::atoi(w[4].c_str()) : 0;
    Object* v = VehicleManagerScript::SelectedVehhicle.get();
    if (!v) return "no spawned vehicle to move";
    Object* target = rt.findWithTag(tag, n);
    if (!target) return "no object number " + std::to_string(n) + " tagged " + tag;
    // The middle of the volume, not its origin (gates stand on the road with the volume above).
    glm::vec3 p = target->position();
    if (auto* col = target->getComponent<Collider>()) p = target->transformPoint(col->center);
    if (auto* rb = v->getComponent<Rigidbody>())
        rb->teleport(p, v->rotation());
    else
        v->setPosition(p);
    return "";
}

[[maybe_unused]] const bool registered = [] {
    ScriptRunner::addCommand("move", runMove, checkMove);
    return true;
}();

}  // namespace

}  // namespace ll
