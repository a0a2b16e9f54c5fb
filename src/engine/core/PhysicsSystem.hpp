#pragma once

namespace ll {

class Object;
class Runtime;

// The seam between the runtime's frame loop and the physics layer. The runtime drives it; the
// physics layer reports trigger contacts back through Runtime::dispatchTrigger.
class PhysicsSystem {
  public:
    virtual ~PhysicsSystem() = default;
    // Every scene load starts a fresh world, so runs repeat bit for bit.
    virtual void resetWorld() = 0;
    // One fixed step of dt seconds, after every component's physics step hook; trigger enter and
    // exit are delivered before it returns.
    virtual void step(float dt) = 0;
    // Fraction of a step the frame's game time is ahead of the last step, for drawing.
    virtual void setInterpolation(float /*alpha*/) {}
    // The frame's last step with its drawing pose right after, nothing run between: a world may
    // then write each moving pose once, the blend, instead of the step's pose and then the blend.
    virtual void stepThenBlend(float dt, float alpha) {
        step(dt);
        setInterpolation(alpha);
    }
    // A component with trigger hooks joined or left o: contacts of o's bodies and volumes that
    // nothing heard need not be tested, so the world may have to look at them again.
    virtual void triggerListenersChanged(Object& /*o*/) {}
};

}  // namespace ll
