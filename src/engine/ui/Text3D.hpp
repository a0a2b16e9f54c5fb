#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Object.hpp"

namespace ll {

// Text placed in the world (the bike's dashboard).
class Text3D : public ComponentOf<Text3D> {
  public:
    LL_CLASS(Text3D)
    std::string text;
    glm::vec4 color{1.0f};
    float characterSize = 0.1f;
};

}  // namespace ll
