#pragma once
#include <functional>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// Builds the level of the saved mode and level number when its scene starts and records the
// start point as the first checkpoint.
class LevelsHandlerScript : public ComponentOf<LevelsHandlerScript> {
  public:
    LL_CLASS(LevelsHandlerScript)
    Handle<Object> CarsPositions;  // the start point
    int currentLevel = 1;          // level number until set-up, list index after it
    static Handle<Object> lastCheckPointPosition;
    static Handle<LevelsHandlerScript> instance;
    std::vector<Handle<Object>> Levels;
    Handle<Object> parent;
    // Builds the template of a level (list index) that Levels does not hold yet; the scene
    // builds only the level it plays, so the others are left empty until asked for.
    std::function<Object*(int)> levelBuilder;

    void onStart() override;
    void InitializeLevels();
    void DeactiveAllLevels();

  private:
    void buildMissing(int index);
};

}  // namespace ll
