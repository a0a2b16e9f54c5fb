#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/Engine.hpp"

namespace ll {

// Small builders shared by the scene layouts, so each layout reads as a list of parts.
class LayoutKit {
  public:
    static Camera& camera(Runtime& rt, const std::string& name, glm::vec3 pos, glm::vec3 lookAt,
                          float fov = 60.0f);
    // A full-screen root for the scene's UI.
    static Object& canvas(Runtime& rt, const std::string& name = "Canvas");
    static Image& panel(Object& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                        glm::vec2 size, glm::vec4 color, bool blocksPresses = true);
    static Image& fullPanel(Object& parent, const std::string& name, glm::vec4 color);
    // A transparent full-screen group that lets presses through.
    static Object& group(Object& parent, const std::string& name);
    // A hidden dialog: a shade over the whole screen (it takes every press) holding a centred box.
    // Returns the box; the shade, named `name`, is its parent.
    static Image& dialog(Object& parent, const std::string& name, glm::vec2 boxSize, glm::vec4 shade,
                         glm::vec4 box);
    static Image& image(Object& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                        glm::vec2 size, glm::vec4 color, const std::string& sprite = "");
    static Text& text(Object& parent, const std::string& name, const std::string& value, glm::vec2 anchor,
                      glm::vec2 offset, glm::vec2 size, float fontSize = 32.0f,
                      glm::vec4 color = glm::vec4(1.0f));
    // A button whose click calls `op` on `target` (with `arg`); its label is a child text.
    static Button& button(Object& parent, const std::string& name, const std::string& label, glm::vec2 anchor,
                          glm::vec2 offset, glm::vec2 size, Component* target, const std::string& op,
                          Value arg = {}, glm::vec4 color = glm::vec4(0.16f, 0.45f, 0.85f, 1.0f));
    // A held control: press calls op with pressArg, release calls it with releaseArg.
    static Button& holdButton(Object& parent, const std::string& name, const std::string& label,
                              glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, Component* target,
                              const std::string& op, Value pressArg, Value releaseArg,
                              std::vector<std::string> keys = {},
                              glm::vec4 color = glm::vec4(0.1f, 0.1f, 0.12f, 0.55f));
    static UiBinding bind(Component* target, const std::string& op, Value arg = {});
};

}  // namespace ll
