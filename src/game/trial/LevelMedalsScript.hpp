#pragma once
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/ui/Text.hpp"

namespace ll {

// The best medal of each level of a ladder, on its level button: over every vehicle, since the
// button picks the level, not the vehicle.
class LevelMedalsScript : public ComponentOf<LevelMedalsScript> {
  public:
    LL_CLASS(LevelMedalsScript)
    std::string mode = "ladder";
    std::vector<Handle<Text>> badges;  // level k (from 0) at k

    void onStart() override;
    void Refresh();
};

}  // namespace ll
