#pragma once
#include "engine/Engine.hpp"
#include "engine/mesh/Animator.hpp"
#include "engine/mesh/IkListener.hpp"

namespace ll {

// Pins a character's two hands to two target points.
class IKSCRIPT : public ComponentOf<IKSCRIPT>, public IkListener {
  public:
    LL_CLASS(IKSCRIPT)
    Handle<Object> rightHand;
    Handle<Object> leftHand;
    Handle<Animator> animator;
    void onCreate() override;
    void onDestroy() override;
    void onIkPass(Animator& a) override;
};

}  // namespace ll
