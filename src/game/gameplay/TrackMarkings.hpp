#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/mesh/Mesh.hpp"

namespace ll {

class Object;

// Paint for the curved track pieces, as the flat roads have it: a painted top that follows the
// piece's centre line (asphalt with edge lines and a dashed centre, chevrons up a kicker) and red
// and white kerbs along both edges. Drawn only: no colliders.
class TrackMarkings {
  public:
    // A strip over the surface between path points `from` and `to` (inclusive), `width` wide and
    // 3 cm up; its texture runs across once and along once every `repeat` units.
    static std::shared_ptr<Mesh> strip(const std::vector<glm::vec3>& centre,
                                       const std::vector<glm::vec3>& normal, size_t from, size_t to,
                                       float width, float repeat);
    // Every other 2 m block along both edges of a road `width` wide; `odd` picks which half.
    static std::shared_ptr<Mesh> kerbs(const std::vector<glm::vec3>& centre,
                                       const std::vector<glm::vec3>& normal, float width, bool odd);
    // A road drawn along centre/normal: asphalt up to `chevronsFrom`, chevrons from there to the
    // end (none when it is past the end), kerbs on both edges when `withKerbs`.
    static void dress(Object& piece, const std::vector<glm::vec3>& centre,
                      const std::vector<glm::vec3>& normal, float width, size_t chevronsFrom, bool withKerbs);
};

}  // namespace ll
