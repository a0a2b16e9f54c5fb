#pragma once

namespace ll {

class Animator;

// Implemented by components that place inverse-kinematics goals; an Animator calls its listeners
// at every pass, after the parameters have posed the body and before the limbs are solved.
class IkListener {
  public:
    virtual ~IkListener() = default;
    virtual void onIkPass(Animator& animator) = 0;
};

}  // namespace ll
