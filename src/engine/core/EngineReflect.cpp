// Names of the engine's own components that scripts and bindings use.
#include "engine/core/Registry.hpp"
#include "engine/mesh/MeshRenderer.hpp"
#include "engine/mesh/SkyLook.hpp"
#include "engine/services/AudioSource.hpp"

LL_REFLECT(AudioSource) {
    r.field("volume", &AudioSource::volume);
    r.field("clip", &AudioSource::clip);
    r.op("Play", &AudioSource::play);
    r.op("Stop", &AudioSource::stop);
    r.op("isPlaying", &AudioSource::isPlaying);
}
LL_REFLECT(MeshRenderer) {
    r.field("texture", &MeshRenderer::texture);
}
LL_REFLECT(SkyLook) {
    r.field("clouds", &SkyLook::clouds);
}
