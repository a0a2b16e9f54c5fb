#pragma once
#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <set>
#include <string>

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

  private:
    GLuint make(int w, int h, const unsigned char* rgba, bool repeat, bool mipmaps);
    void unknown(const std::string& what, const std::string& name);
    std::map<std::string, GLuint> surfaces_, sprites_;
    std::set<std::string> warned_;
    GLuint white_ = 0;
};

}  // namespace ll
