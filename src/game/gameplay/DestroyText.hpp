#pragma once
#include "engine/core/Object.hpp"

namespace ll {

// A short-lived text: its object removes itself 0.4 s after it starts.
class DestroyText : public ComponentOf<DestroyText> {
  public:
    LL_CLASS(DestroyText)
    void onStart() override;
    void Hide();
};

}  // namespace ll
