#pragma once
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Object.hpp"
#include "engine/mesh/Mesh.hpp"

namespace ll {

// Draws a mesh with a material: a colour and an optional named texture whose offsets the game
// may move ("_MainTex").
class MeshRenderer : public ComponentOf<MeshRenderer> {
  public:
    LL_CLASS(MeshRenderer)
    std::shared_ptr<const Mesh> mesh;
    glm::vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
    std::string texture;  // "", "stripes", "checker", "arrows", ...
    bool castShadows = true;
    bool edges = true;         // crease lines where the quality draws them; off for busy scenery
    int minQuality = 0;        // drawn only from this quality level up (sparser scenery below)
    float glow = 0;            // 0 lit by the sun, 1 shines in its own colour (nitro strips)
    float detailDistance = 0;  // > 0: left out further than this from the camera (trim, sub-pixel there)
    std::map<std::string, glm::vec2> textureOffsets;
    void setTextureOffset(const std::string& name, glm::vec2 v) { textureOffsets[name] = v; }
    // A drawn part: a new child of `parent` at a local position, carrying this mesh and colour.
    static MeshRenderer& addPart(Object& parent, const std::string& name, std::shared_ptr<const Mesh> mesh,
                                 glm::vec3 localPosition, glm::vec4 colour) {
        Object& o = parent.addChild(name);
        o.setLocalPosition(localPosition);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = std::move(mesh);
        r.color = colour;
        return r;
    }
    glm::vec2 textureOffset(const std::string& name) const {
        auto it = textureOffsets.find(name);
        return it == textureOffsets.end() ? glm::vec2(0.0f) : it->second;
    }
};

}  // namespace ll
