/*
 * Connects the game to a bare runtime and starts its window or autopilot mode. install() registers
 * the component classes ahead of the scenes and physics, then derives the ad settings from the
 * options. runWindow() lends its window module to the runtime's ScriptWindow service while the
 * loop runs; screenshot() draws on that module and stores each picture in the same service, where
 * picture() finds it. Without LOOPLINE_HAS_WINDOW the window functions still exist, but report
 * failure or do nothing.
 */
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
    // The registry is shared by the whole process while install() runs once per runtime, so the
    // flag lets later runtimes, such as the second play of Difficulty::measure(), pass through
    // without registering again.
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
    AdServices::Choice& ads = AdServices::choice(rt);
    // With --autoplay ladder 3 alone this gives Manual; adding --ads auto gives Automatic.
    ads.policy =
        opt.ads == "auto" || opt.demo || !byHand ? AdServices::Policy::Automatic : AdServices::Policy::Manual;
    // True only when someone can be watching: a script, the demo or the autopilot has no player to
    // close an advert.
    ads.viewerInWindow =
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
// The window module a script runs in, kept by its runtime for the screenshot command, and what
// each screenshot showed, for the script's picture expectations.
struct ScriptWindow {
    // Not owned here; null whenever no window loop has lent its module, which screenshot() checks.
    WindowModule* window = nullptr;
    struct Saved {
        std::vector<unsigned char> rgb;
        int w = 0, h = 0;
    };
    // Keyed by the file name exactly as the script gave it, so picture() must be asked with the
    // same text.
    std::map<std::string, Saved> pictures;
};
}  // namespace
#endif

void GameSetup::useScriptWindow(Runtime& rt, WindowModule* window) {
#ifdef LOOPLINE_HAS_WINDOW
    rt.service<ScriptWindow>().window = window;
#else
    (void)rt, (void)window;
#endif
}

bool GameSetup::picture(Runtime& rt, const std::string& file, std::vector<unsigned char>& rgb, int& width,
                        int& height) {
#ifdef LOOPLINE_HAS_WINDOW
    auto& pictures = rt.service<ScriptWindow>().pictures;
    auto it = pictures.find(file);
    // On a miss the caller's buffer and sizes are left as they were.
    if (it == pictures.end()) return false;
    rgb = it->second.rgb;
    width = it->second.w;
    height = it->second.h;
    return true;
#else
    (void)rt, (void)file, (void)rgb, (void)width, (void)height;
    return false;
#endif
}

std::string GameSetup::screenshot(Runtime& rt, const std::string& file) {
#ifdef LOOPLINE_HAS_WINDOW
    ScriptWindow& sw = rt.service<ScriptWindow>();
    if (!sw.window) return "screenshots need the window (run without --headless)";
    ScriptWindow::Saved saved;
    // The picture goes into a local first, so a failed screenshot leaves an earlier one of the
    // same name in place.
    if (std::string why = sw.window->screenshot(file, saved.rgb, saved.w, saved.h); !why.empty()) return why;
    sw.pictures[file] = std::move(saved);
    return "";
#else
    (void)rt, (void)file;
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
    // A script runs on the fixed step unless --realtime is given; without a script the window
    // keeps to the wall clock.
    w.realtime = opt.script.empty() || opt.realtime;
    w.fixedDt = opt.dt;
    w.offscreenAllowed = !opt.script.empty();
    w.onFocusLost = [&rt] { pauseOnFocusLoss(rt); };
    ScriptWindow& sw = rt.service<ScriptWindow>();
    sw.window = module;
    int status = module->run(rt, w, std::move(perFrame));
    // Cleared so that a later screenshot() gets its refusal text instead of using a window whose
    // loop has ended.
    sw.window = nullptr;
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
