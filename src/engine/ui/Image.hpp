#pragma once
#include <string>

#include "engine/ui/UiElement.hpp"

namespace ll {

// A coloured rectangle or picture with a fill amount (bars, padlocks, banners, panels).
class Image : public ComponentOf<Image, UiElement> {
  public:
    LL_CLASS(Image)
    float fillAmount = 1.0f;     // 0..1
    bool fillHorizontal = true;  // fills from the left, else from the bottom
    std::string sprite;          // a picture the renderer draws: "", "padlock", "banner", ...
    void setFill(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); }
};

}  // namespace ll
