/*
 * On-screen text: a string with its size and alignment, laid out as a UiElement.
 */
#pragma once
#include <string>

#include "engine/ui/UiElement.hpp"

namespace ll {

class Text : public ComponentOf<Text, UiElement> {
  public:
    LL_CLASS(Text)
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 28.0f;
    Align align = Align::Center;
};

}  // namespace ll
