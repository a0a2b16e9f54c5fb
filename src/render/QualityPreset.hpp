#pragma once

namespace ll {

// What one of the engine's quality levels 0..5 costs and buys in the window. The game scales its
// own share (scenery tiers, particle counts) from the same level.
struct QualityPreset {
    int level = 3;
    int shadowSize = 0;         // shadow map edge in texels; 0: no shadows
    float shadowRange = 0;      // half size of the shadowed area around the view, world units
    bool softShadows = false;   // four filtered lookups instead of one
    float resolutionScale = 1;  // the 3D view is drawn at this fraction of the window, UI at full size
    float lowestScale = 1;      // how far the view may go below that when frames run slow
    float drawDistance = 600;   // objects beyond are not drawn; fog reaches full density there
    bool edges = false;         // dark lines along the creases of meshes (ramp edges)
    bool sunGlow = false;       // sun disc and haze in the sky

    static QualityPreset forLevel(int level);
};

}  // namespace ll
