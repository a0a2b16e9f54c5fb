#pragma once
#include "engine/core/Object.hpp"
#include "engine/mesh/MeshRenderer.hpp"

namespace ll {

// Slides the obstacle's main texture along its V direction so the surface looks as if it moved.
class ExampleClass : public ComponentOf<ExampleClass> {
  public:
    LL_CLASS(ExampleClass)
    float scrollSpeed = 0.5f;  // texture lengths per second of game time
    Handle<MeshRenderer> rend;
    void onStart() override;
    void onFrame() override;
};

}  // namespace ll
