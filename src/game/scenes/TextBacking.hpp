#pragma once
#include "engine/Engine.hpp"

namespace ll {

// A soft backing under a HUD text, shown only while the text has something to say, so short
// messages stay readable over a bright track without leaving an empty box behind.
class TextBacking : public ComponentOf<TextBacking> {
  public:
    LL_CLASS(TextBacking)
    Handle<Text> text;
    float alpha = 0.4f;
    void onStart() override;
    void onLateFrame() override;
};

}  // namespace ll
