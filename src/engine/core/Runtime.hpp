#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameTime.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

namespace ll {

// Services are only named here, so a change to one rebuilds only the files that use it.
class Component;
struct UiBinding;
class Device;
class Input;
class Log;
class Object;
class PhysicsSystem;
class PreferenceStore;
class SaveNotice;
class SceneRegistry;
class Settings;
class UiSystem;
class CloneContext;

// The engine runtime: objects in the world, the frame loop with its fixed order, time and time
// scale, delayed calls and routines, scene loads, and the services components reach through it.
//
// One frame: pending starts -> physics steps (hooks, world step, triggers) -> input snapshot and
// UI -> frame hooks -> due delayed calls and resumed routines -> late frame hooks -> animation
// pass -> drawing -> end-of-frame routines -> deferred destroys -> a requested scene change.
class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // --- services
    Log& log() { return *log_; }
    Input& input() { return *input_; }
    Device& device() { return *device_; }
    PreferenceStore& prefs() { return *prefs_; }
    Settings& settings() { return *settings_; }
    UiSystem& ui() { return *ui_; }
    const SaveNotice& saveNotice() const { return *saveNotice_; }
    GameTime& time() { return time_; }
    const GameTime& time() const { return time_; }
    float timeScale() const { return time_.timeScale; }
    void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
    // Holds the run under a full-screen layer: see GameTime::held. Keys pressed meanwhile do not
    // reach the game; the time scale the game set is kept for when the hold ends.
    void holdRun(bool on);
    bool runHeld() const { return time_.held; }
    SceneRegistry& scenes() { return *scenes_; }
    PhysicsSystem* physics() { return physics_.get(); }
    void setPhysics(std::unique_ptr<PhysicsSystem> p);
    std::filesystem::path contentDir = LOOPLINE_CONTENT_DIR;
    // A service of a higher layer (the game's records), made on first use and kept for the
    // runtime's life, so the engine holds it without knowing it.
    template <class T>
    T& service() {
        auto& slot = services_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // --- objects
    Object& createObject(const std::string& name, Object* parent = nullptr);
    // A template is kept out of the world until copied; it belongs to the current scene.
    Object& createTemplate(const std::string& name);
    // Copies a template (or any object) with every component and field into the world. Its
    // components are created during this call; they start before their first frame.
    Object& instantiate(const Object& original, Object* parent = nullptr);
    // Deferred to the end of the frame; a destroyed object gets no further hooks.
    void destroy(Object& o);
    void destroy(Component& c);
    // Keeps a top-level object across scene loads.
    void survive(Object& o);
    // Moves a top-level object to the end of the roots: drawn last, so over the others.
    void bringToFront(Object& root);
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    Object* findObject(const std::string& name) const;  // active objects in the world
    Object* findWithTag(const std::string& tag, int n = 0) const;
    std::vector<Object*> findAllWithTag(const std::string& tag) const;
    // First live component (in a loaded scene, not destroyed, active or not) of a class name.
    Component* findComponent(const std::string& className) const;
    template <class T>
    T* findFirst() const {
        return static_cast<T*>(findComponent(T::kClassName));
    }
    // Changes whenever objects or components come, go or change order: answers found by a walk
    // over the world stand while it holds.
    uint64_t structureStamp() const { return structure_; }
    // Every object in the world, parents before their children.
    void forEachObject(const std::function<void(Object&)>& f) const;

    // --- scenes
    // Requests a load; it takes effect after the current frame (at once before the first frame).
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    const std::string& sceneName() const { return sceneName_; }
    int sceneIndex() const { return sceneIndex_; }
    uint64_t sceneLoads() const { return loads_; }
    bool sceneChangePending() const { return pendingScene_ >= 0; }
    // "Scene finished loading", to listeners owned by a component (removed with it).
    void onSceneLoaded(Component& owner, std::function<void(const std::string&)> fn);
    void removeSceneLoaded(Component& owner);

    // --- frame loop
    void frame(float unscaledDt);
    // Runs a pending scene load now (start-up and --start-scene).
    void flushSceneLoad();
    std::function<void()> drawHook;
    // The player's inputs: every control's call reaches a component through fire(), which shows
    // it to this watcher first (the replay recorder). inFrame: from the frame's UI pass.
    std::function<void(const UiBinding&, bool inFrame)> inputWatcher;
    // Runs right after the frame's UI pass, where a replay re-issues the recorded presses.
    std::function<void()> afterUiHook;
    bool inFrame() const { return inFrame_; }
    // Game time not yet stepped by physics; a replay restores it with the clock.
    double physicsBacklog() const { return physicsAccumulator_; }
    void setPhysicsBacklog(double s) { physicsAccumulator_ = s; }
    // Jobs handed from other threads, run before the frame hooks on the main thread.
    void post(std::function<void()> job);

    // --- used by the physics layer and components
    void dispatchTrigger(Object& self, Object& other, bool enter);
    // throughHold: counted in flow time, so it comes on time under a full-screen advert.
    void scheduleInvoke(Component& c, const std::string& op, float delay, float period, bool repeat,
                        bool throughHold = false);
    void cancelInvoke(Component& c, const std::string& op);
    bool isInvoking(const Component& c, const std::string& op) const;
    void startRoutine(Component& c, Routine r);
    void stopRoutines(Component& c);
    bool building() const { return building_; }
    void createComponentsOf(Object& o);  // created -> enabled, for an object now active
    void disableComponentsOf(Object& o);
    void componentEnabledChanged(Component& c);
    const std::vector<Component*>& liveComponents() const { return live_; }

  private:
    friend class Object;
    struct Invocation {
        Handle<Component> owner;
        std::string op;
        double due;
        float period;
        bool repeat;
        uint64_t seq;
        bool throughHold = false;
    };
    struct Running {
        Handle<Component> owner;
        Routine::HandleType h;
        double due = 0;
        uint64_t frame = 0;
        bool endOfFrame = false;
    };
    static void markDestroying(Object& o);
    void performLoad(int index);
    void runPendingStarts();
    void runPhysics();
    void runInvokes();
    void runRoutines();
    void runEndOfFrame();
    void flushDestroys();
    void resumeRoutine(Running r);
    void destroyNow(Object& o);
    void finalizeObject(Object& o);
    void dropLive(Component& c);
    void runHook(int list, void (Component::*hook)());
    // Something findComponent's answer depends on changed: objects, components, their order.
    void structureChanged() { ++structure_; }
    void createObjectTree(Object& o);
    std::unique_ptr<Object> cloneTree(const Object& src, CloneContext& ctx);
    void attachComponentClones(const Object& src, Object& dst, CloneContext& ctx);
    void markInWorld(Object& o, bool inWorld);
    void runJobs();

    std::unique_ptr<Log> log_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<SaveNotice> saveNotice_;
    GameTime time_;
    std::unique_ptr<SceneRegistry> scenes_;
    std::unique_ptr<PhysicsSystem> physics_;
    double physicsAccumulator_ = 0;

    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<std::unique_ptr<Object>> templates_;
    std::vector<Component*> live_;
    // Per frame hook, the live components whose class has it, in live order (Component's four
    // listed hooks; Runtime.cpp checks the count).
    static constexpr int kHookLists = 4;
    std::vector<Component*> hookLists_[kHookLists];
    bool liveDirty_ = false;
    uint64_t structure_ = 1;
    struct Found {
        uint64_t structure = 0;
        Component* component = nullptr;
    };
    mutable std::unordered_map<std::string, Found> found_;  // findComponent's answers
    std::vector<Handle<Component>> pendingStarts_;
    std::vector<Handle<Object>> pendingDestroyObjects_;
    std::vector<Handle<Component>> pendingDestroyComponents_;
    std::vector<Invocation> invokes_;
    uint64_t invokeSeq_ = 0;
    std::vector<Running> routines_;
    std::vector<Running> endOfFrame_;
    struct Listener {
        Handle<Component> owner;
        std::function<void(const std::string&)> fn;
    };
    std::vector<Listener> sceneListeners_;
    std::vector<std::function<void()>> jobs_;
    std::mutex jobsMutex_;

    std::string sceneName_;
    int sceneIndex_ = -1;
    int pendingScene_ = -1;
    uint64_t loads_ = 0;
    bool building_ = false;
    bool inFrame_ = false;
};

}  // namespace ll
