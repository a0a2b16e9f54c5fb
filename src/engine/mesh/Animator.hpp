#pragma once
#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

class IkListener;

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

// A small procedural animator for a jointed character made of named parts. Float and bool
// parameters drive a pose (each drive turns a part by an Euler offset in proportion to a
// parameter); then the IK listeners place goals, and two-bone chains bend so hands and feet reach
// them. It runs in the runtime's animation pass, after every late-frame hook.
class Animator : public ComponentOf<Animator> {
  public:
    LL_CLASS(Animator)
    Animator() = default;
    // Listeners belong to the original's neighbours; a copy's neighbours register themselves.
    Animator(const Animator& o)
        : ComponentOf(o), drives(o.drives), limbs(o.limbs), floats_(o.floats_), bools_(o.bools_) {}

    // Turns `part` by `fullEuler` degrees (on top of its rest pose) when `parameter` reads
    // `range`, in proportion below it; `magnitude` uses the parameter's size only. A bool
    // parameter reads 1 when set, 0 when not.
    struct Drive {
        std::string part;
        std::string parameter;
        float range = 1.0f;
        bool magnitude = false;
        glm::vec3 fullEuler{0.0f};
    };
    std::vector<Drive> drives;

    // The chain a goal moves: upper bone -> lower bone -> end (hand or foot), by part names.
    struct Limb {
        std::string upper, lower, end;
    };
    std::array<Limb, 4> limbs{
        Limb{"LeftThigh", "LeftShin", "LeftFoot"}, Limb{"RightThigh", "RightShin", "RightFoot"},
        Limb{"LeftUpperArm", "LeftForearm", "LeftHand"}, Limb{"RightUpperArm", "RightForearm", "RightHand"}};

    // --- parameters
    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool v) { bools_[name] = v; }
    bool GetBool(const std::string& name) const;

    // --- goals, valid during onIkPass; weights and goals start each pass at 0 and at the
    // animated pose, so a listener that sets nothing leaves the limb as the pose made it.
    void SetIKPosition(AvatarIKGoal g, glm::vec3 worldPos) { goal(g).position = worldPos; }
    void SetIKRotation(AvatarIKGoal g, glm::quat worldRot) { goal(g).rotation = worldRot; }
    void SetIKPositionWeight(AvatarIKGoal g, float w) { goal(g).positionWeight = glm::clamp(w, 0.0f, 1.0f); }
    void SetIKRotationWeight(AvatarIKGoal g, float w) { goal(g).rotationWeight = glm::clamp(w, 0.0f, 1.0f); }
    glm::vec3 GetIKPosition(AvatarIKGoal g) const { return goal(g).position; }
    glm::quat GetIKRotation(AvatarIKGoal g) const { return goal(g).rotation; }
    float GetIKPositionWeight(AvatarIKGoal g) const { return goal(g).positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal g) const { return goal(g).rotationWeight; }

    void addIkListener(Component& listener);
    void removeIkListener(Component& listener);
    int passes() const { return passes_; }

    void onCreate() override;
    void onAnimationPass() override;

    // Runs one pass now (the runtime calls it from onAnimationPass).
    void evaluate();

  private:
    struct Goal {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float positionWeight = 0.0f, rotationWeight = 0.0f;
    };
    Goal& goal(AvatarIKGoal g) { return goals_[static_cast<size_t>(g)]; }
    const Goal& goal(AvatarIKGoal g) const { return goals_[static_cast<size_t>(g)]; }
    Object* part(const std::string& name) const;
    void recordRest();
    void applyPose();
    void solve(const Limb& limb, const Goal& g);

    std::map<std::string, float> floats_;
    std::map<std::string, bool> bools_;
    std::map<std::string, glm::quat> rest_;
    std::array<Goal, 4> goals_{};
    std::vector<Handle<Component>> listeners_;
    int passes_ = 0;
};

}  // namespace ll
