#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// The objective dialog shown before the run: the game waits frozen until the player confirms.
class ObjectiveScript : public ComponentOf<ObjectiveScript> {
  public:
    LL_CLASS(ObjectiveScript)
    Handle<Object> ObjDialouge;
    Handle<Object> controls;
    void onStart() override;
    void OKClicked();
};

}  // namespace ll
