/*
 * Builds the camera and UI objects that scene layouts are made of, returning a reference through
 * which the caller can adjust the result. A layout makes its canvas first and hangs the other UI
 * parts under it; later siblings are expected to lie over earlier ones, so call order matters.
 * Buttons reach game code through bindings, which pair a component with an operation name and an
 * argument.
 */
#include "game/scenes/LayoutKit.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Object.hpp"
#include "game/core/ButtonClickSound.hpp"

namespace ll {

Camera& LayoutKit::camera(Runtime& rt, const std::string& name, glm::vec3 pos, glm::vec3 lookAt, float fov) {
    Object& o = rt.createObject(name);
    o.tag = "MainCamera";
    o.setPosition(pos);
    // The two points must differ, as a zero vector has no direction. Yaw turns from +z towards +x
    // and positive pitch looks down: from {0, 3, -10} to the origin f.y is about -0.29, so yaw is
    // 0 and pitch about 16.7 degrees. The clamp keeps a rounding error from taking asin out of its
    // domain.
    glm::vec3 f = glm::normalize(lookAt - pos);
    float yaw = glm::degrees(std::atan2(f.x, f.z));
    float pitch = glm::degrees(-std::asin(glm::clamp(f.y, -1.0f, 1.0f)));
    o.setEuler({pitch, yaw, 0});
    Camera& c = o.addComponent<Camera>();
    c.fieldOfView = fov;
    return c;
}

Object& LayoutKit::canvas(Runtime& rt, const std::string& name) {
    // Every screen with buttons clicks when one is clicked.
    ButtonClickSound::ensure(rt);
    Object& o = rt.createObject(name);
    auto& e = o.addComponent<UiElement>();
    e.stretch = true;
    e.color = glm::vec4(0.0f);
    return o;
}

Image& LayoutKit::panel(Object& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                        glm::vec2 size, glm::vec4 color, bool blocksPresses) {
    Object& o = parent.addChild(name);
    auto& img = o.addComponent<Image>();
    img.anchor = anchor;
    // The pivot follows the anchor, so anchor {0, 1} pins the element's own top left corner to the
    // parent's, and offset {30, -30} moves it inward from there.
    img.pivot = anchor;
    img.offset = offset;
    img.size = size;
    img.color = color;
    img.raycastTarget = blocksPresses;
    return img;
}

Image& LayoutKit::fullPanel(Object& parent, const std::string& name, glm::vec4 color) {
    Object& o = parent.addChild(name);
    auto& img = o.addComponent<Image>();
    img.stretch = true;
    img.color = color;
    img.raycastTarget = true;
    return img;
}

Object& LayoutKit::group(Object& parent, const std::string& name) {
    Object& o = parent.addChild(name);
    auto& e = o.addComponent<UiElement>();
    e.stretch = true;
    e.color = glm::vec4(0.0f);
    return o;
}

Image& LayoutKit::dialog(Object& parent, const std::string& name, glm::vec2 boxSize, glm::vec4 shade,
                         glm::vec4 box) {
    Object& d = fullPanel(parent, name, shade).object();
    // Only the shade is switched off; the box stays active in itself and appears with its parent.
    d.setActive(false);
    return panel(d, "Box", {0.5f, 0.5f}, {0, 0}, boxSize, box);
}

Image& LayoutKit::image(Object& parent, const std::string& name, glm::vec2 anchor, glm::vec2 offset,
                        glm::vec2 size, glm::vec4 color, const std::string& sprite) {
    // Pictures don't take presses, so one laid over a button leaves the button usable.
    Image& img = panel(parent, name, anchor, offset, size, color, false);
    img.sprite = sprite;
    return img;
}

Text& LayoutKit::text(Object& parent, const std::string& name, const std::string& value, glm::vec2 anchor,
                      glm::vec2 offset, glm::vec2 size, float fontSize, glm::vec4 color) {
    Object& o = parent.addChild(name);
    auto& t = o.addComponent<Text>();
    t.anchor = anchor;
    t.pivot = anchor;
    t.offset = offset;
    t.size = size;
    t.text = value;
    t.fontSize = fontSize;
    t.color = color;
    return t;
}

// The operation travels as text, so the compiler can't catch a misspelt name.
UiBinding LayoutKit::bind(Component* target, const std::string& op, Value arg) {
    return {target, op, std::move(arg)};
}

Button& LayoutKit::button(Object& parent, const std::string& name, const std::string& label, glm::vec2 anchor,
                          glm::vec2 offset, glm::vec2 size, Component* target, const std::string& op,
                          Value arg, glm::vec4 color) {
    Object& o = parent.addChild(name);
    auto& b = o.addComponent<Button>();
    b.anchor = anchor;
    b.pivot = anchor;
    b.offset = offset;
    b.size = size;
    b.color = color;
    b.label = label;
    // Without a target the click list stays empty, which holdButton relies on.
    if (target) b.onClick.push_back(bind(target, op, std::move(arg)));
    return b;
}

Button& LayoutKit::holdButton(Object& parent, const std::string& name, const std::string& label,
                              glm::vec2 anchor, glm::vec2 offset, glm::vec2 size, Component* target,
                              const std::string& op, Value pressArg, Value releaseArg,
                              std::vector<std::string> keys, glm::vec4 color) {
    // Built with no click action, so one tap runs only the press and release bindings.
    Button& b = button(parent, name, label, anchor, offset, size, nullptr, "", {}, color);
    b.onPress.push_back(bind(target, op, std::move(pressArg)));
    b.onRelease.push_back(bind(target, op, std::move(releaseArg)));
    b.keys = std::move(keys);
    return b;
}

}  // namespace ll
