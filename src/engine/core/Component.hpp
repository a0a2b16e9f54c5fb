#pragma once
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Value.hpp"

// Inside a class body: the name the registry knows the class by.
#define LL_CLASS(C) static constexpr const char* kClassName = #C;

namespace ll {

class Object;
class Runtime;
struct ClassInfo;

// Base of every behaviour. Hooks run in this order per component: created -> enabled -> started
// (once, before its first frame) -> frame -> late frame -> physics step -> trigger enter/exit ->
// disabled -> destroyed. Derive through ComponentOf<T> so that copies and names work.
class Component {
  public:
    Component() = default;
    Component(const Component& o) : enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onLateFrame() {}
    virtual void onPhysicsStep() {}
    virtual void onTriggerEnter(Object& /*other*/) {}
    virtual void onTriggerExit(Object& /*other*/) {}
    virtual void onAnimationPass() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // The per-frame hooks a class overrides: the runtime calls a hook only on components that
    // have it. A class that does not say (derived from Component directly) gets every hook.
    enum Hook : unsigned {
        kFrameHook = 1,
        kLateFrameHook = 2,
        kPhysicsStepHook = 4,
        kAnimationPassHook = 8,
        kTriggerHooks = 16,
        kAllHooks = 31,
    };
    static constexpr int kListedHooks = 4;  // the first four have a list each in the runtime
    virtual unsigned hooks() const { return kAllHooks; }

    virtual std::unique_ptr<Component> cloneComponent() const = 0;
    virtual const ClassInfo& classInfo() const = 0;
    const std::string& className() const;

    Object& object() const { return *object_; }
    Runtime& runtime() const;
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, on an object active in the world, created and not being destroyed.
    bool isActiveAndEnabled() const;
    bool created() const { return created_; }
    bool started() const { return started_; }
    bool destroyed() const { return destroying_; }

    // Delayed calls of a registered operation of this component, in game time.
    void invoke(const std::string& op, float delay);
    void invokeRepeating(const std::string& op, float delay, float period);
    // A scene change a button scheduled: in game time (a pause stops it), but it comes on time
    // while a full-screen advert holds the run.
    void invokeSceneChange(const std::string& op, float delay);
    void cancelInvoke(const std::string& op = {});
    bool isInvoking(const std::string& op) const;
    // Routines belong to this component and end with it.
    void startRoutine(Routine r);
    void stopAllRoutines();
    // Calls a registered operation of this component by name.
    bool call(const std::string& op, const Value& arg = {});

    std::shared_ptr<const void> lifeToken() const { return life_; }

  private:
    friend class Object;
    friend class Runtime;
    Object* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    bool destroying_ = false;
    size_t liveIndex_ = 0;                 // place in the runtime's live list, so leaving it costs no search
    size_t hookIndex_[kListedHooks] = {};  // and in its hook lists
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// CRTP helper: copying and the class's registered names.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
  public:
    using Base::Base;
    std::unique_ptr<Component> cloneComponent() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    const ClassInfo& classInfo() const override;
    // A hook named in Derived (or a base between) has a pointer type of that class; one left
    // alone is still Component's.
    unsigned hooks() const override {
        unsigned h = 0;
        if (!std::is_same_v<decltype(&Derived::onFrame), void (Component::*)()>) h |= Component::kFrameHook;
        if (!std::is_same_v<decltype(&Derived::onLateFrame), void (Component::*)()>)
            h |= Component::kLateFrameHook;
        if (!std::is_same_v<decltype(&Derived::onPhysicsStep), void (Component::*)()>)
            h |= Component::kPhysicsStepHook;
        if (!std::is_same_v<decltype(&Derived::onAnimationPass), void (Component::*)()>)
            h |= Component::kAnimationPassHook;
        if (!std::is_same_v<decltype(&Derived::onTriggerEnter), void (Component::*)(Object&)> ||
            !std::is_same_v<decltype(&Derived::onTriggerExit), void (Component::*)(Object&)>)
            h |= Component::kTriggerHooks;
        return h;
    }
};

}  // namespace ll
