/*
 * Poses a tree of named parts from float and bool parameters, then bends three-joint limbs toward
 * goals. Each pass returns parts to their recorded rest, applies the drives, resets the goals to
 * the posed limb ends, lets listeners move them, and solves the limbs last, since each step reads
 * what the one before left. The rest map ties the passes together and stops drift. Parts are
 * looked up by name at each use, and a missing one is skipped.
 */
#include "engine/mesh/Animator.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/Object.hpp"
#include "engine/core/Registry.hpp"
#include "engine/mesh/IkListener.hpp"

namespace ll {

namespace {
// Depth first, so of several parts with one name the first in walk order wins; o itself is not
// tested.
Object* findDescendant(const Object& o, const std::string& name) {
    for (auto& ch : o.children()) {
        if (ch->name == name) return ch.get();
        if (Object* f = findDescendant(*ch, name)) return f;
    }
    return nullptr;
}
// Same order as the object transforms: z, then x, then y.
glm::quat eulerQuat(glm::vec3 deg) {
    glm::vec3 r = glm::radians(deg);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}
}  // namespace

float Animator::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::addIkListener(Component& listener) {
    for (auto& h : listeners_)
        if (h.get() == &listener) return;
    listeners_.emplace_back(&listener);
}

void Animator::removeIkListener(Component& listener) {
    std::erase_if(listeners_, [&](const Handle<Component>& h) { return !h || h.get() == &listener; });
}

Object* Animator::part(const std::string& name) const {
    if (name.empty()) return nullptr;
    return findDescendant(object(), name);
}

// The rotation a part has now becomes its rest, so this must run before a pass has posed it.
// emplace keeps the first entry when several drives or limbs name one part.
void Animator::recordRest() {
    rest_.clear();
    auto keep = [&](const std::string& n) {
        if (Object* p = part(n)) rest_.emplace(n, p->localRotation());
    };
    for (auto& d : drives) keep(d.part);
    for (auto& l : limbs) {
        keep(l.upper);
        keep(l.lower);
        keep(l.end);
    }
}

void Animator::onCreate() {
    recordRest();
}

void Animator::onAnimationPass() {
    evaluate();
}

void Animator::applyPose() {
    // Back to rest first, so neither the pose nor the IK adds up over frames.
    for (auto& [n, q] : rest_)
        if (Object* p = part(n)) p->setLocalRotation(q);
    // Offsets are summed per part before anything turns, so two drives on one part add up.
    std::map<std::string, glm::vec3> offsets;
    for (auto& d : drives) {
        // An unknown parameter reads 0, and a float hides a bool of the same name.
        float v = 0.0f;
        if (floats_.count(d.parameter))
            v = floats_.at(d.parameter);
        else if (bools_.count(d.parameter))
            v = bools_.at(d.parameter) ? 1.0f : 0.0f;
        if (d.magnitude) v = std::fabs(v);
        // With range 6, a value of 3 gives half of fullEuler and -9 gives the full turn backwards;
        // range 0 turns nothing.
        float w = d.range != 0.0f ? glm::clamp(v / d.range, -1.0f, 1.0f) : 0.0f;
        offsets[d.part] += d.fullEuler * w;
    }
    for (auto& [n, e] : offsets) {
        Object* p = part(n);
        if (!p) continue;
        // A drive added after creation: its part's pose now is its rest.
        auto it = rest_.try_emplace(n, p->localRotation()).first;
        p->setLocalRotation(it->second * eulerQuat(e));
    }
}

void Animator::solve(const Limb& limb, const Goal& g) {
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) return;
    Object* upper = part(limb.upper);
    Object* lower = part(limb.lower);
    Object* end = part(limb.end);
    if (!upper || !lower || !end) return;
    // Limb parts without a rest get one before the first turn here, or the next pass could not
    // undo it.
    for (auto [n, p] :
         {std::pair{&limb.upper, upper}, std::pair{&limb.lower, lower}, std::pair{&limb.end, end}})
        rest_.try_emplace(*n, p->localRotation());
    if (g.positionWeight > 0.0f) {
        const glm::vec3 a = upper->position(), b = lower->position(), c = end->position();
        const glm::vec3 t = glm::mix(c, g.position, g.positionWeight);
        const float l1 = glm::length(b - a), l2 = glm::length(c - b);
        const glm::vec3 at = t - a;
        const float reach = glm::length(at);
        if (l1 > 1e-4f && l2 > 1e-4f && reach > 1e-4f) {
            // Keeps the triangle solvable: bones of 1 and 1 with a goal 5 away use d just under 2,
            // an almost straight limb.
            const float d = glm::clamp(reach, std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
            const glm::vec3 u = at / reach;
            // Keep the limb bending the way it bends now (knees forward, elbows out).
            glm::vec3 bend = (b - a) - glm::dot(b - a, u) * u;
            // A straight limb shows no bend direction, so the upper bone's forward axis stands in.
            if (glm::length(bend) < 1e-4f) bend = upper->rotation() * glm::vec3(0, 0, 1);
            bend -= glm::dot(bend, u) * u;
            if (glm::length(bend) > 1e-5f) {
                bend = glm::normalize(bend);
                // Law of cosines for the angle at the upper joint: bones of 1 and 1 with d = 1
                // give 0.5, or 60 degrees.
                const float cosA = glm::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f);
                const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
                const glm::vec3 bNew = a + l1 * (cosA * u + sinA * bend);
                upper->setRotation(glm::rotation(glm::normalize(b - a), glm::normalize(bNew - a)) *
                                   upper->rotation());
                // Read again, because turning the upper bone carries the joints below it.
                const glm::vec3 b2 = lower->position(), c2 = end->position();
                const glm::vec3 tNew = a + u * d;
                if (glm::length(c2 - b2) > 1e-5f && glm::length(tNew - b2) > 1e-5f)
                    lower->setRotation(glm::rotation(glm::normalize(c2 - b2), glm::normalize(tNew - b2)) *
                                       lower->rotation());
            }
        }
    }
    if (g.rotationWeight > 0.0f) end->setRotation(glm::slerp(end->rotation(), g.rotation, g.rotationWeight));
}

void Animator::evaluate() {
    ++passes_;
    applyPose();
    for (size_t i = 0; i < goals_.size(); ++i) {
        Goal& g = goals_[i];
        g = Goal{};
        if (Object* e = part(limbs[i].end)) {
            g.position = e->position();
            g.rotation = e->rotation();
        }
    }
    std::erase_if(listeners_, [](const Handle<Component>& h) { return !h; });
    // Iterates a copy, so a listener may add or remove listeners from inside onIkPass.
    auto list = listeners_;
    for (auto& h : list) {
        Component* c = h.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (auto* l = dynamic_cast<IkListener*>(c)) l->onIkPass(*this);
    }
    for (size_t i = 0; i < goals_.size(); ++i) solve(limbs[i], goals_[i]);
}

}  // namespace ll

LL_REFLECT(Animator) {
    r.op("passes", &Animator::passes);
}
