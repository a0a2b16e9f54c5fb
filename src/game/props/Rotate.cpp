#include "game/props/Rotate.hpp"

#include "engine/core/Registry.hpp"
#include "platform/TweenEasing.hpp"
#include "platform/Tweener.hpp"

namespace ll {

// The axis key goes in as given; the tweener refuses anything but "x", "y" or "z" with a warning.
void Rotate::onStart() {
    Tweener::RotateBy(object(), Tweener::Hash(angle, rotationSpeed, "time", tim, "easetype", ease, "looptype",
                                              lop, "delay", delay));
}

}  // namespace ll

LL_REFLECT(Rotate) {
    r.field("angle", &Rotate::angle);
    r.field("rotationSpeed", &Rotate::rotationSpeed);
    r.field("tim", &Rotate::tim);
    r.field("ease", &Rotate::ease, TweenEasing::easeNames());
    r.field("lop", &Rotate::lop, TweenEasing::loopNames());
    r.field("delay", &Rotate::delay);
}
