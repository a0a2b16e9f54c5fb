#pragma once
#include <climits>
#include <string>

namespace ll {

class PreferenceStore;

// A saved-progress key with the value a player who never set it starts with. The game reads and
// writes progress only through these, so a misspelt key fails to compile instead of reading the
// default. (The daily rewards keep their own two keys beside their streak logic.)
template <class T>
struct SaveKey {
    std::string name;
    T fallback;
};
using IntKey = SaveKey<int>;
using FloatKey = SaveKey<float>;

namespace keys {
inline const IntKey Mode{"Mode", 0};                // a GameMode by number
inline const IntKey C_Level{"C_Level", 0};          // level being played, levels ladder
inline const IntKey T_Levels{"T_Levels", 1};        // highest open level, levels ladder
inline const IntKey C_LevelMega{"C_LevelMega", 0};  // the same for the mega-ramp ladder
inline const IntKey T_LevelsMegaRamp{"T_LevelsMegaRamp", 1};
inline const FloatKey Cash{"Cash", 0.0f};
inline const FloatKey Music{"Music", 0.0f};      // volume, 0 to 1
inline const FloatKey Quality{"Quality", 0.0f};  // the quality bar's fill, 0 to 1
inline const IntKey Resolution{"Resolution", 0};
inline const IntKey Loaded{"Loaded", 0};  // the camera's one reload per entry
inline const IntKey SelectedCar{"SelectedCar", 0};
inline const IntKey SelectedBus{"SelectedBus", 1};
inline const IntKey Privacy{"Privacy", 0};
inline const IntKey Firrrrr{"Firrrrr", 0};  // the first start's defaults are set
inline const IntKey RateCont{"RateCont", 0};
inline const IntKey AlreadyRated{"AlreadyRated", 0};
inline const IntKey AdsCall{"AdsCall", 0};
inline const FloatKey Sound{"Sound", 1.0f};               // effects volume, 0 to 1
inline const FloatKey FieldOfView{"FieldOfView", 50.0f};  // the driving view, degrees
inline const IntKey FullScreen{"FullScreen", 0};
}  // namespace keys

// Keys built at run time from a vehicle number: "Bus" + N + "Status" and "Video" + N.
inline std::string busStatusKey(int n) {
    return "Bus" + std::to_string(n) + "Status";
}
inline std::string videoKey(int n) {
    return "Video" + std::to_string(n);
}
inline IntKey busStatus(int n) {
    return {busStatusKey(n), 0};
}
inline IntKey videosLeft(int n) {
    return {videoKey(n), 0};
}
// A chosen driving key: "Key_" + the action, holding the key's place in the list of keys (-1 none).
inline IntKey keyBinding(const std::string& action) {
    return {"Key_" + action, -1};
}

int readSaved(const PreferenceStore& p, const IntKey& k);
float readSaved(const PreferenceStore& p, const FloatKey& k);
void writeSaved(PreferenceStore& p, const IntKey& k, int v);
void writeSaved(PreferenceStore& p, const FloatKey& k, float v);

// Steps of stored numbers, defined for every value a store can hold (a store may hold anything).
// A level number stops at the ends of the int range, which lie outside every ladder anyway.
inline int levelAbove(int n) {
    return n < INT_MAX ? n + 1 : n;
}
inline int levelBelow(int n) {
    return n > INT_MIN ? n - 1 : n;
}
// A counter starts again from 0 past the top, so its lowest bit keeps alternating.
inline int countOn(int n) {
    return n < INT_MAX ? n + 1 : 0;
}

}  // namespace ll
