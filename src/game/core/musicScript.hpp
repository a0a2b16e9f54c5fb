#pragma once
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/services/AudioSource.hpp"

namespace ll {

// The menu music player; its object lives on from scene to scene.
class musicScript : public ComponentOf<musicScript> {
  public:
    LL_CLASS(musicScript)
    Handle<AudioSource> ad;  // set in the layout; the code never uses it
    static Handle<musicScript> instance;
    static musicScript* Instance() { return instance.get(); }
    void onCreate() override;
};

}  // namespace ll
