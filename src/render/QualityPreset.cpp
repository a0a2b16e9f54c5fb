#include "render/QualityPreset.hpp"

#include <algorithm>

namespace ll {

QualityPreset QualityPreset::forLevel(int level) {
    QualityPreset p;
    p.level = std::clamp(level, 0, 5);
    switch (p.level) {
        case 0:
            p = {0, 0, 0, false, 0.5f, 180, false, false};
            break;
        case 1:
            p = {1, 512, 50, false, 0.67f, 260, false, false};
            break;
        case 2:
            p = {2, 1024, 70, false, 0.8f, 380, true, false};
            break;
        case 3:
            p = {3, 1024, 90, true, 1.0f, 550, true, true};
            break;
        case 4:
            p = {4, 2048, 120, true, 1.0f, 800, true, true};
            break;
        default:
            p = {5, 4096, 150, true, 1.0f, 1200, true, true};
            break;
    }
    return p;
}

}  // namespace ll
