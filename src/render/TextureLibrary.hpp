#pragma once
#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ll {

// Textures the game names, drawn here by code: surface patterns for meshes and pictures for
// the UI. Both are light so that the material or image colour tints them.
//   surfaces: "stripes", "checker", "arrows", "road", "grid", "noise", "puff" (see-through rim)
//   sprites:  "padlock", "circle", "ring", "star", "pause", "banner", "gradient",
//             "arrowLeft", "arrowRight", "arrowUp", "arrowDown"
class TextureLibrary {
  public:
    TextureLibrary() = default;
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // 0 for "" and for names no generator knows (those are reported once through warn).
    GLuint surface(const std::string& name);
    // The white texel for "" and unknown names, so an image still shows its colour.
    GLuint sprite(const std::string& name);
    GLuint white();
    std::function<void(const std::string&)> warn;

    // Fills the bound 2D texture: the pixels (rows tightly packed, `channels` bytes each) as level
    // 0, then each level halved on the CPU down to 1x1. The driver's own mipmap pass builds a
    // shader the first time each kind of texture meets it: on the software rasteriser a stall of
    // a tenth of a second, the first time a dialog's icon or a new text size shows mid-game.
    static void uploadMipmapped(GLint internalFormat, GLenum format, int w, int h, int channels,
                                const unsigned char* pixels);
    // The next level down: each texel the rounded mean of the (up to) 2x2 texels above it.
    static void halve(const unsigned char* src, int w, int h, int channels, std::vector<unsigned char>& out);

  private:
    GLuint make(int w, int h, const unsigned char* rgba, bool repeat, bool mipmaps);
    void unknown(const std::string& what, const std::string& name);
    std::map<std::string, GLuint> surfaces_, sprites_;
    std::set<std::string> warned_;
    GLuint white_ = 0;
};

}  // namespace ll
