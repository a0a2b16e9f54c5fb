/*
 * Passes typed keys to the preference store, supplying each key's own fallback on reads so that
 * callers never repeat a default.
 */
#include "game/core/SaveKeys.hpp"

#include "engine/services/PreferenceStore.hpp"

namespace ll {

int readSaved(const PreferenceStore& p, const IntKey& k) {
    return p.getInt(k.name, k.fallback);
}
float readSaved(const PreferenceStore& p, const FloatKey& k) {
    return p.getFloat(k.name, k.fallback);
}
void writeSaved(PreferenceStore& p, const IntKey& k, int v) {
    p.setInt(k.name, v);
}
void writeSaved(PreferenceStore& p, const FloatKey& k, float v) {
    p.setFloat(k.name, v);
}

}  // namespace ll
