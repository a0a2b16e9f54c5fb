// "at T move vehicle to TAG [N]": puts the spawned vehicle, at rest, in the middle of the N-th
// (from 0) object with that tag, so the next physics step reports the contact as driving would.
#include <glm/glm.hpp>

#include "app/NumberText.hpp"
#include "app/ScriptParser.hpp"
#include "app/ScriptRunner.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/Runtime.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "physics/Collider.hpp"
#include "physics/Rigidbody.hpp"

namespace ll {

namespace {

class MoveVehicleCommand : public ScriptCommand {
  public:
    std::string tag;
    int n = 0;
    std::string run(Runtime& rt) override {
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
};

std::unique_ptr<ScriptCommand> makeMove(const ScriptParser::Words& w, std::string& error) {
    if (w.size() < 4 || w.size() > 5 || w[1] != "vehicle" || w[2] != "to") {
        error = "expected \"move vehicle to TAG [N]\"";
        return nullptr;
    }
    auto c = std::make_unique<MoveVehicleCommand>();
    c->tag = ScriptParser::textOf(w[3]);
    if (w.size() == 5 && (!NumberText::whole(w[4], c->n) || c->n < 0)) {
        error = "N must be a whole number from 0, found " + w[4];
        return nullptr;
    }
    return c;
}

}  // namespace

void addVehicleScriptVerb(ScriptParser::Table& t) {
    t["move"] = makeMove;
}

}  // namespace ll
