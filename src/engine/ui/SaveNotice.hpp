#pragma once
#include "engine/core/Handle.hpp"

namespace ll {

class Object;
class Runtime;

// Tells the player, on screen, that progress is not being saved: a banner at the top of the
// screen while the store refuses saves, gone once a save succeeds again. One banner, however
// many saves are refused; it survives scene changes and is drawn over every scene.
class SaveNotice {
  public:
    static constexpr const char* kObjectName = "SaveNotice";
    static constexpr const char* kText =
        "Progress cannot be saved: the disk refuses it. The game keeps trying.";

    // Once a frame, before drawing.
    void update(Runtime& rt);
    // The banner while shown, else null.
    Object* shown() const;

  private:
    Handle<Object> banner_;
};

}  // namespace ll
