#pragma once
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "engine/mesh/Mesh.hpp"
#include "engine/core/Object.hpp"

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
    std::map<std::string, glm::vec2> textureOffsets;
    void setTextureOffset(const std::string& name, glm::vec2 v) { textureOffsets[name] = v; }
    // A drawn part: a new child of `parent` at a local position, carrying this mesh and colour.
    static MeshRenderer& addPart(Object& parent, const std::string& name, std::shared_ptr<const Mesh> mesh,
                                 glm::vec3 localPosition, glm::vec4 colour) {
        Object& o = parent.addChild(name);
        o.localPosition = localPosition;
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
