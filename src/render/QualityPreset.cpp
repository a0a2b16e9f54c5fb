#include "render/QualityPreset.hpp"

#include <algorithm>

namespace ll {

QualityPreset QualityPreset::forLevel(int level) {
    QualityPreset p;
    p.level = std::clamp(level, 0, 5);
    switch (p.level) {
        case 0:
            p.resolutionScale = 0.5f;
            p.drawDistance = 180;
            break;
        case 1:
            p.shadowSize = 512;
            p.shadowRange = 40;
            p.resolutionScale = 0.67f;
            p.drawDistance = 260;
            break;
        case 2:
            p.shadowSize = 1024;
            p.shadowRange = 60;
            p.resolutionScale = 0.8f;
            p.drawDistance = 380;
            p.edges = true;
            break;
        case 3:
            p.shadowSize = 1024;
            p.shadowRange = 70;
            p.drawDistance = 550;
            p.edges = true;
            p.sunGlow = true;
            break;
        case 4:
            p.shadowSize = 2048;
            p.shadowRange = 90;
            p.drawDistance = 800;
            p.edges = true;
            p.sunGlow = true;
            break;
        default:
            p.shadowSize = 2048;
            p.shadowRange = 100;
            p.softShadows = true;
            p.drawDistance = 1000;
            p.edges = true;
            p.sunGlow = true;
            break;
    }
    return p;
}

}  // namespace ll
