#pragma once

namespace ll {

// Picks the 3D view's resolution scale from how long frames take: down when they run over the
// budget, up again when there is room, always within the quality level's range. The pixel work
// of a software rasteriser grows with the square of the scale, so steps follow the square root of
// the time ratio.
class RenderScaler {
  public:
    void setRange(float lowest, float highest);
    // One frame's wall time, start to start. Returns the scale to draw the next frame at.
    float frame(double ms);
    float scale() const { return scale_; }
    float lowest() const { return lowest_; }
    float highest() const { return highest_; }

    double budgetMs = 1000.0 / 60.0;

  private:
    float lowest_ = 1, highest_ = 1, scale_ = 1;
    double sumMs_ = 0;
    int frames_ = 0;
};

}  // namespace ll
