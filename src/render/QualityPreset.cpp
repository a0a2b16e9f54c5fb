#include "render/QualityPreset.hpp"

#include <algorithm>

namespace ll {

// On a software rasteriser the pixels cost most: every level may lower its 3D resolution to hold
// the frame rate, and shadows cover only the area round the car, where a player looks at them.
QualityPreset QualityPreset::forLevel(int level) {
    QualityPreset p;
    p.level = std::clamp(level, 0, 5);
    switch (p.level) {
        case 0:
            p.resolutionScale = 0.5f;
            p.lowestScale = 0.35f;
            p.drawDistance = 180;
            break;
        case 1:
            p.shadowSize = 512;
            p.shadowRange = 30;
            p.resolutionScale = 0.67f;
            p.lowestScale = 0.4f;
            p.drawDistance = 260;
            break;
        case 2:
            p.shadowSize = 1024;
            p.shadowRange = 40;
            p.resolutionScale = 0.8f;
            p.lowestScale = 0.45f;
            p.drawDistance = 380;
            p.edges = true;
            break;
        case 3:
            p.shadowSize = 1024;
            p.shadowRange = 45;
            p.lowestScale = 0.5f;
            p.drawDistance = 450;
            p.edges = true;
            p.sunGlow = true;
            break;
        case 4:
            p.shadowSize = 1024;
            p.shadowRange = 50;
            p.lowestScale = 0.5f;
            p.drawDistance = 600;
            p.edges = true;
            p.sunGlow = true;
            break;
        default:
            p.shadowSize = 1024;
            p.shadowRange = 50;
            p.softShadows = true;
            p.lowestScale = 0.55f;
            p.drawDistance = 800;
            p.edges = true;
            p.sunGlow = true;
            break;
    }
    return p;
}

}  // namespace ll
