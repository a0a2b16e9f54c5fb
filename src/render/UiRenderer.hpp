#pragma once
#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/ui/UiElement.hpp"
#include "render/Font.hpp"
#include "render/GlProgram.hpp"
#include "render/TextureLibrary.hpp"

namespace ll {

class Runtime;
class Image;
class Button;
class Text;

// Draws the runtime's UI model over the 3D view: every active element in tree order, laid out in
// the reference resolution and mapped onto the window's pixels.
class UiRenderer {
  public:
    UiRenderer(TextureLibrary& textures, Font& font) : textures_(textures), font_(font) {}
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    bool init(std::string& error);
    // Into the bound framebuffer covering w x h pixels.
    void draw(Runtime& rt, int w, int h);
    int elementsDrawn() const { return drawn_; }

    enum class Align { Left, Center, Right };
    // A block of text, wrapped to the box's width and centred on its height; sizes in pixels.
    void text(const std::string& s, float pixelSize, Align align, const UiRect& box, const glm::vec4& color);

  private:
    struct Vertex {
        float x, y, u, v, r, g, b, a, mode;
    };
    void quad(const UiRect& px, const UiRect& uv, const glm::vec4& color, GLuint texture, float mode);
    void flush();
    void image(const Image& img, const UiRect& px, glm::vec4 color);
    void button(const Button& b, const UiRect& px);

    TextureLibrary& textures_;
    Font& font_;
    GlProgram program_, solid_;
    GLuint vao_ = 0, vbo_ = 0;
    // The frame's quads, drawn in runs that share a texture.
    struct Run {
        GLuint texture;
        GLint first;
        GLsizei count;
    };
    std::vector<Vertex> batch_;
    std::vector<Run> runs_;
    float pixelsPerRef_ = 1;
    int drawn_ = 0;
};

}  // namespace ll
