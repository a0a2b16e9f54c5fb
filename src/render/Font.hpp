#pragma once
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ll {

// A TrueType font baked into glyph atlases, one per pixel size in use.
class Font {
  public:
    struct Glyph {
        float x0, y0, x1, y1;  // atlas box, texels
        float xoff, yoff, xoff2, yoff2, advance;
    };
    struct Atlas {
        GLuint texture = 0;
        int width = 0, height = 0;
        float pixelSize = 0;
        float ascent = 0, descent = 0, lineGap = 0;  // pixels at this size (descent < 0)
        std::map<int, Glyph> glyphs;
        int used = 0;  // the last frame that asked for it
        const Glyph* glyph(int cp) const;
    };
    // One glyph's quad: screen box (y up, bottom-left first) and texture box.
    struct Quad {
        float x0, y0, x1, y1, s0, t0, s1, t1;
    };

    Font() = default;
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool load(const std::string& path, std::string& error);
    bool loaded() const { return !data_.empty(); }
    // The atlas for a size; sizes above the largest baked one reuse it scaled. Valid until the
    // next endFrame().
    const Atlas* atlas(float pixelSize);
    // Frees the atlases no text asked for over the last idleFrames frames (a menu's sizes once a
    // run is on); they are baked again when needed.
    void endFrame(int idleFrames = kIdleFrames);
    size_t atlasCount() const { return atlases_.size(); }
    static constexpr int kIdleFrames = 30;
    static float bakedSize(float pixelSize);
    static std::vector<int> decode(std::string_view utf8);
    // Width of one line at the atlas size times scale.
    static float measure(const Atlas& a, const std::vector<int>& line, float scale);
    // Appends the quads of one line starting at x on the baseline (y up).
    static void layout(const Atlas& a, const std::vector<int>& line, float x, float baseline, float scale,
                       std::vector<Quad>& out);

  private:
    std::vector<unsigned char> data_;
    std::map<int, std::unique_ptr<Atlas>> atlases_;
    int frame_ = 0;
};

}  // namespace ll
