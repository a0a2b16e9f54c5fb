#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/mesh/Mesh.hpp"

namespace ll {

class Object;

// Paint for the track pieces, as the flat roads have it: a painted top that follows the piece's
// centre line (asphalt with edge lines and a dashed centre, chevrons up a kicker), red and white
// kerbs along both edges, yellow and black bands where the way off is a fall, and chevrons up the
// walls of a half-pipe. Drawn only: no colliders.
class TrackMarkings {
  public:
    // Paint and kerbs further than this are below a pixel: not drawn.
    static constexpr float kDetailDistance = 250.0f;
    // A strip over the surface between path points `from` and `to` (inclusive), `width` wide and
    // 3 cm up; its texture runs across once and along once every `repeat` units.
    static std::shared_ptr<Mesh> strip(const std::vector<glm::vec3>& centre,
                                       const std::vector<glm::vec3>& normal, size_t from, size_t to,
                                       float width, float repeat);
    // The same along the whole path with its middle `offset` to the right of the centre line.
    static std::shared_ptr<Mesh> band(const std::vector<glm::vec3>& centre,
                                      const std::vector<glm::vec3>& normal, float offset, float width,
                                      float repeat);
    // Paint over a surface swept straight along +z over `length`: `profile` is its cross-section
    // (points in x and y, in order across) with the surface's normals there. The texture runs
    // across the profile once and along once every `repeat` units.
    static std::shared_ptr<Mesh> sheet(const std::vector<glm::vec3>& profile,
                                       const std::vector<glm::vec3>& normal, float length, float repeat);
    // Every other 2 m block along both edges of a road `width` wide; `odd` picks which half.
    static std::shared_ptr<Mesh> kerbs(const std::vector<glm::vec3>& centre,
                                       const std::vector<glm::vec3>& normal, float width, bool odd);
    // A road drawn along centre/normal: asphalt up to `chevronsFrom`, chevrons from there to the
    // end (none when it is past the end), kerbs on both edges when `withKerbs`.
    static void dress(Object& piece, const std::vector<glm::vec3>& centre,
                      const std::vector<glm::vec3>& normal, float width, size_t chevronsFrom, bool withKerbs);
    // Hazard bands along both edges of a road `width` wide with nothing beside it ("Hazard").
    static void hazardEdges(Object& piece, const std::vector<glm::vec3>& centre,
                            const std::vector<glm::vec3>& normal, float width);
    // A straight road with open sides (a span, a beam) along +z from z0 to z1 at y = 0: asphalt
    // tinted `top` between hazard bands, or on a road too narrow for that the bands alone.
    static void openSpan(Object& piece, float width, float z0, float z1, glm::vec4 top);
    // A half-pipe `width` wide along +z over `length`, walls of `radius` rising to `wallDeg`: the
    // floor in asphalt, chevrons up each wall ("WallChevrons") and a hazard band at each lip.
    static void halfPipe(Object& piece, float width, float length, float radius, float wallDeg, bool left,
                         bool right);
    // A jump's two edges over its gap: a band across the lip of the take-off and across the top
    // of the landing ("GapEdges"). The take-off rises on a circle to `height` over `length`; the
    // landing starts `gap` after it at `landingHeight` and falls along a half cosine over
    // `landing`.
    static void jumpEdges(Object& piece, float width, float height, float length, float gap, float landing,
                          float landingHeight);
    // The same band across the top edge of a straight ramp rising `height` over `length`.
    static void rampLip(Object& piece, float width, float length, float height);
};

}  // namespace ll
