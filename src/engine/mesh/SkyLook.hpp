#pragma once
#include <glm/glm.hpp>

#include "engine/core/Object.hpp"

namespace ll {

// How the sky and the light of a place look; the renderer takes the first active one, and the
// camera's clear colour and its own defaults when there is none.
class SkyLook : public ComponentOf<SkyLook> {
  public:
    LL_CLASS(SkyLook)
    glm::vec3 horizon{0.62f, 0.76f, 0.9f};  // also the fog's colour
    glm::vec3 zenith{0.18f, 0.38f, 0.72f};
    glm::vec3 sunDirection = glm::normalize(glm::vec3(0.35f, 0.85f, 0.4f));  // towards the sun
    glm::vec3 sunColour{0.85f, 0.8f, 0.72f};
    glm::vec3 skyAmbient{0.42f, 0.47f, 0.56f};
    glm::vec3 groundAmbient{0.27f, 0.25f, 0.23f};
    glm::vec3 cloudColour{1.0f, 1.0f, 1.0f};
    float clouds = 0.5f;     // share of the sky covered, 0..1
    float fogStart = 0.35f;  // fraction of the draw distance where fog begins
};

}  // namespace ll
