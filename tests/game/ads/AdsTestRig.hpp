#pragma once
// A game runtime with the start-up scene's ad objects, the shipped settings and the simulated
// networks driven by hand, online.
#include <string>

#include "app/GameSetup.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Settings.hpp"
#include "platform/ads/AdServices.hpp"

namespace ll {

struct AdsTestRig {
    Runtime rt;
    explicit AdsTestRig(bool online = true) {
        Options opt;
        opt.script = "test";  // by hand
        GameSetup::install(rt, opt);
        std::string err;
        rt.settings().load(rt.contentDir / "settings.json", err);
        rt.device().fixReachability(online ? Reachability::LocalNetwork : Reachability::NotReachable);
        rt.loadScene(0);
        rt.flushSceneLoad();
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) rt.frame(1.0f / 60.0f);
    }
    void load(const std::string& scene) {
        rt.loadScene(scene);
        rt.flushSceneLoad();
        frames(1);
    }
    AdServices& ads() { return AdServices::in(rt); }
    // A script's event; the handlers of the mobile service run on the next frame.
    std::string raise(const std::vector<std::string>& words) {
        std::string err = ads().raiseEvent(words);
        frames(1);
        return err;
    }
    float cash() { return rt.prefs().getFloat("Cash", 0.0f); }
};

}  // namespace ll
