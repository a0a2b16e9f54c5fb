#pragma once
#include <vector>

#include "engine/ui/UiBinding.hpp"
#include "engine/ui/UiElement.hpp"

namespace ll {

// A region that reports the begin and end of a drag across it.
class DragArea : public ComponentOf<DragArea, UiElement> {
  public:
    LL_CLASS(DragArea)
    DragArea() { raycastTarget = true; }
    std::vector<UiBinding> onBeginDrag, onEndDrag;
    bool dragging = false;
};

}  // namespace ll
