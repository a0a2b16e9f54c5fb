#include "app/GameSetup.hpp"

#include <cstdio>
#include <map>
#include <mutex>

#include "app/Autopilot.hpp"
#include "engine/EngineClasses.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "game/GameClasses.hpp"
#include "game/scenes/Scenes.hpp"
#include "physics/Physics.hpp"
#include "physics/PhysicsClasses.hpp"
#include "platform/PlatformClasses.hpp"
#include "platform/ads/AdServices.hpp"
#ifdef LOOPLINE_HAS_WINDOW
#include "app/WindowModuleLoader.hpp"
#include "engine/services/Log.hpp"
#include "render/WindowModule.hpp"
#endif

namespace ll {

void GameSetup::registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        Registry& reg = Registry::instance();
        registerEngineClasses(reg);
        registerPhysicsClasses(reg);
        registerPlatformClasses(reg);
        registerGameClasses(reg);
    });
}

std::string GameSetup::install(Runtime& rt, const Options& opt) {
    registerClasses();
    registerScenes(rt.scenes());
    Physics::install(rt);
    // Scripts and the autopilot drive the simulated ad networks by hand unless --ads auto; play and
    // the demo use the seeded policy, and in the window the player closes the adverts.
    const bool byHand = !opt.script.empty() || !opt.autoplayMode.empty();
    AdServices::policy =
        opt.ads == "auto" || opt.demo || !byHand ? AdServices::Policy::Automatic : AdServices::Policy::Manual;
    AdServices::viewerInWindow =
        !opt.headless && hasWindow() && opt.script.empty() && !opt.demo && opt.autoplayMode.empty();
    return {};
}

bool GameSetup::hasWindow() {
#ifdef LOOPLINE_HAS_WINDOW
    return true;
#else
    return false;
#endif
}

#ifdef LOOPLINE_HAS_WINDOW
namespace {
// The loaded window module while a script runs in its window, for the screenshot command.
WindowModule* g_scriptWindow = nullptr;
// What each screenshot showed, for the script's picture expectations.
struct Saved {
    std::vector<unsigned char> rgb;
    int w = 0, h = 0;
};
std::map<std::string, Saved> g_pictures;
}  // namespace
#endif

bool GameSetup::picture(const std::string& file, std::vector<unsigned char>& rgb, int& width, int& height) {
#ifdef LOOPLINE_HAS_WINDOW
    auto it = g_pictures.find(file);
    if (it == g_pictures.end()) return false;
    rgb = it->second.rgb;
    width = it->second.w;
    height = it->second.h;
    return true;
#else
    (void)file, (void)rgb, (void)width, (void)height;
    return false;
#endif
}

std::string GameSetup::screenshot(const std::string& file) {
#ifdef LOOPLINE_HAS_WINDOW
    if (!g_scriptWindow) return "screenshots need the window (run without --headless)";
    Saved s;
    if (std::string why = g_scriptWindow->screenshot(file, s.rgb, s.w, s.h); !why.empty()) return why;
    g_pictures[file] = std::move(s);
    return "";
#else
    (void)file;
    return "this build has no window";
#endif
}

int GameSetup::runWindow(Runtime& rt, const Options& opt, std::function<bool()> perFrame) {
#ifdef LOOPLINE_HAS_WINDOW
    std::string error;
    WindowModule* module = WindowModuleLoader::load(rt.log(), error);
    if (!module) {
        std::fprintf(stderr, "loopline: no window: %s\n", error.c_str());
        return 2;
    }
    Window::Options w;
    w.realtime = opt.script.empty() || opt.realtime;
    w.fixedDt = opt.dt;
    w.offscreenAllowed = !opt.script.empty();
    w.onFocusLost = [&rt] { pauseOnFocusLoss(rt); };
    g_scriptWindow = module;
    int status = module->run(rt, w, std::move(perFrame));
    g_scriptWindow = nullptr;
    return status;
#else
    (void)rt;
    (void)opt;
    (void)perFrame;
    std::fprintf(stderr, "loopline: this build has no window\n");
    return 2;
#endif
}

void GameSetup::pauseOnFocusLoss(Runtime& rt) {
    // The pause button's own operation, so the pause screen shows as if the player pressed it.
    if (Component* c = rt.findComponent("GamePlayScript"); c && rt.timeScale() > 0)
        c->call("pausebuttonclicked");
}

int GameSetup::runAutoplay(Runtime& rt, const Options& opt) {
    return Autopilot::main(rt, opt);
}

}  // namespace ll
