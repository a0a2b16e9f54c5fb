/*
 * Keeps the tree of objects and their components alive and drives it one frame at a time. frame()
 * advances the clocks, then runs the queues and hook lists in a fixed order. Requests made by
 * hooks, such as destroys, starts and scene loads, are only queued, and a later step of the loop
 * carries them out. Objects are owned by their parent, by roots_ or by templates_, while live_ and
 * hookLists_ hold raw pointers that must be cleared before a component is freed. Flags on each
 * component (created_, enabledCalled_, started_, destroying_) keep its life hooks paired and in
 * order.
 */
#include "engine/core/Runtime.hpp"

#include <algorithm>

#include "engine/core/ClassInfo.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/PhysicsSystem.hpp"
#include "engine/core/Registry.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "engine/services/Settings.hpp"
#include "engine/ui/SaveNotice.hpp"
#include "engine/ui/UiSystem.hpp"

namespace ll {

namespace {
// Slack for comparing summed times, so that rounding does not delay an event by a frame. A call
// due at 1.0 runs when the clock reads 0.99999995, because adding 1e-7 takes it past 1.0.
constexpr double kTimeEpsilon = 1e-7;

// Component::isActiveAndEnabled without the call, for the per-frame passes.
inline bool activeAndEnabled(const Component& c, const Object& o) {
    return c.enabled() && c.created() && !c.destroyed() && o.activeInWorld();
}
}  // namespace

// Marks the whole subtree at once, so lookups and hook passes skip it from here on, though the
// memory stays until destroyNow. It bumps the structure stamp, so a cached findComponent answer
// inside the subtree is not returned again.
void Runtime::markDestroying(Object& o) {
    ++o.rt_->structure_;
    o.destroying_ = true;
    for (auto& c : o.components_) c->destroying_ = true;
    o.componentsChanged();
    for (auto& ch : o.children_) markDestroying(*ch);
}

Runtime::Runtime()
    : log_(std::make_unique<Log>()),
      input_(std::make_unique<Input>()),
      device_(std::make_unique<Device>(*log_)),
      prefs_(std::make_unique<PreferenceStore>()),
      settings_(std::make_unique<Settings>()),
      ui_(std::make_unique<UiSystem>()),
      saveNotice_(std::make_unique<SaveNotice>()),
      scenes_(std::make_unique<SceneRegistry>()) {
    static_assert(kHookLists == Component::kListedHooks, "one list per listed hook");
}

// Depth first, in root order. The walk iterates the live vectors, so f must not add, remove or
// reorder roots or children.
void Runtime::forEachObject(const std::function<void(Object&)>& f) const {
    struct Walk {
        const std::function<void(Object&)>& f;
        void operator()(Object& o) const {
            f(o);
            for (auto& c : o.children()) (*this)(*c);
        }
    };
    Walk walk{f};
    for (auto& r : roots_) walk(*r);
}

Runtime::~Runtime() {
    // The roots are copied to a plain list because destroyNow erases from roots_. All of them are
    // marked before the first teardown, so a hook that runs during it sees every other root as
    // destroyed too.
    std::vector<Object*> all;
    for (auto& r : roots_) all.push_back(r.get());
    for (Object* o : all) markDestroying(*o);
    for (Object* o : all) destroyNow(*o);
    templates_.clear();
    for (auto& r : routines_)
        if (r.h) r.h.destroy();
    for (auto& r : endOfFrame_)
        if (r.h) r.h.destroy();
    routines_.clear();
    endOfFrame_.clear();
    // Dropped after the objects, so onDisable and onDestroy still find a physics system.
    physics_.reset();
}

// Takes ownership; null leaves the runtime without physics, which the callers here check for.
void Runtime::setPhysics(std::unique_ptr<PhysicsSystem> p) {
    physics_ = std::move(p);
    if (physics_) physics_->resetWorld();
}

// ---------------------------------------------------------------- objects

Object& Runtime::createObject(const std::string& name, Object* parent) {
    structureChanged();
    auto o = std::make_unique<Object>(*this, name);
    Object& ref = *o;
    // A child takes its side from the parent: under a template it is a template too and stays out
    // of the world. The active state is computed directly below, as there are no components yet
    // that would need hooks.
    if (parent) {
        o->parent_ = parent;
        o->template_ = parent->template_;
        o->inWorld_ = parent->inWorld_;
        parent->children_.push_back(std::move(o));
    } else {
        o->inWorld_ = true;
        roots_.push_back(std::move(o));
    }
    ref.activeInWorld_ = ref.inWorld_ && ref.active_ && (!parent || parent->activeInWorld_);
    return ref;
}

Object& Runtime::createTemplate(const std::string& name) {
    auto o = std::make_unique<Object>(*this, name);
    o->template_ = true;
    Object& ref = *o;
    templates_.push_back(std::move(o));
    return ref;
}

// First pass of a copy: objects only, each recorded in ctx.objects. Components follow in
// attachComponentClones, when every object of the copied tree already has its counterpart.
// Subtrees being destroyed are left out in both passes.
std::unique_ptr<Object> Runtime::cloneTree(const Object& src, CloneContext& ctx) {
    auto o = std::make_unique<Object>(*this, src.name);
    o->tag = src.tag;
    o->active_ = src.active_;
    o->setLocalPosition(src.localPosition());
    o->setLocalRotation(src.localRotation());
    o->setLocalScale(src.localScale());
    ctx.objects[&src] = o.get();
    for (auto& c : src.children_) {
        if (c->destroying_) continue;
        auto child = cloneTree(*c, ctx);
        child->parent_ = o.get();
        o->children_.push_back(std::move(child));
    }
    return o;
}

void Runtime::attachComponentClones(const Object& src, Object& dst, CloneContext& ctx) {
    for (auto& c : src.components_) {
        if (c->destroying_) continue;
        auto copy = c->cloneComponent();
        ctx.components[c.get()] = copy.get();
        copy->object_ = &dst;
        dst.components_.push_back(std::move(copy));
        dst.componentsChanged();
    }
    for (auto& c : src.children_) {
        if (c->destroying_) continue;
        if (Object* d = ctx.mapObject(c.get())) attachComponentClones(*c, *d, ctx);
    }
}

// Leaves the tree inactive even when it enters the world; instantiate calls refreshActive
// afterwards to work out the active state once the copy has its place.
void Runtime::markInWorld(Object& o, bool inWorld) {
    o.inWorld_ = inWorld;
    o.template_ = !inWorld;
    o.activeInWorld_ = false;
    for (auto& c : o.children_) markInWorld(*c, inWorld);
}

Object& Runtime::instantiate(const Object& original, Object* parent) {
    structureChanged();
    CloneContext ctx;
    // The current context is shared state. Saving and restoring the previous one lets an
    // instantiate nested in another copy hand back the outer context.
    CloneContext* prev = CloneContext::current();
    CloneContext::current() = &ctx;
    auto copy = cloneTree(original, ctx);
    attachComponentClones(original, *copy, ctx);
    ctx.finish();
    CloneContext::current() = prev;

    Object& ref = *copy;
    const bool inWorld = parent ? parent->inWorld_ : true;
    markInWorld(ref, inWorld);
    copy->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(copy));
    else
        roots_.push_back(std::move(copy));
    // Comes after the copy is attached to its owner, so hooks run on an object that is already
    // part of the tree. A copy placed under a template parent is not activated at all.
    if (inWorld) ref.refreshActive(parent ? parent->activeInWorld_ : true);
    return ref;
}

void Runtime::destroy(Object& o) {
    // An object is queued once at most. A child of an object already destroyed is marked as well,
    // so it is not queued separately and goes with its parent.
    if (o.destroying_) return;
    markDestroying(o);
    pendingDestroyObjects_.push_back(&o);
}

void Runtime::destroy(Component& c) {
    if (c.destroying_) return;
    structureChanged();
    c.destroying_ = true;
    if (c.object_) c.object_->componentsChanged();
    pendingDestroyComponents_.push_back(&c);
}

void Runtime::survive(Object& o) {
    // performLoad looks at survive_ on roots only, so a child has to leave its parent first or it
    // would go down with it.
    if (o.parent_) o.setParent(nullptr, true);
    o.survive_ = true;
}

void Runtime::bringToFront(Object& root) {
    if (root.parent_) return;
    structureChanged();
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &root; });
    // The rotation keeps the order of the others: with roots A, B, C, D, moving B gives A, C, D,
    // B. The stamp changes because findComponent returns the first match in this order.
    if (it != roots_.end() && it + 1 != roots_.end()) std::rotate(it, it + 1, roots_.end());
}

Object* Runtime::findObject(const std::string& name) const {
    Object* found = nullptr;
    forEachObject([&](Object& o) {
        if (!found && o.activeInWorld() && !o.destroyed() && o.name == name) found = &o;
    });
    return found;
}

// Unlike findObject, this also returns inactive objects; only destroyed ones are left out.
std::vector<Object*> Runtime::findAllWithTag(const std::string& tag) const {
    std::vector<Object*> out;
    forEachObject([&](Object& o) {
        if (o.tag == tag && !o.destroyed()) out.push_back(&o);
    });
    return out;
}

Object* Runtime::findWithTag(const std::string& tag, int n) const {
    auto all = findAllWithTag(tag);
    // An index below 0 or past the last match gives null.
    return n >= 0 && static_cast<size_t>(n) < all.size() ? all[n] : nullptr;
}

Component* Runtime::findComponent(const std::string& className) const {
    // Asked every frame by some; the answer stands until objects or components change.
    Found& f = found_[className];
    // The stamp starts at 1 and a new entry holds 0, so a first lookup always walks the world. A
    // null answer is cached in the same way as a found one.
    if (f.structure == structure_) return f.component;
    Component* found = nullptr;
    forEachObject([&](Object& o) {
        if (found || o.destroyed()) return;
        for (auto& c : o.components())
            if (!c->destroyed() && c->classInfo().name == className) {
                found = c.get();
                return;
            }
    });
    f = {structure_, found};
    return found;
}

// ---------------------------------------------------------------- component life

void Runtime::createComponentsOf(Object& o) {
    // By index, because onCreate and onEnable may add components and make the vector reallocate.
    // Added ones are reached by this same loop.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        if (!o.activeInWorld_) break;  // a hook switched the object off
        Component* c = o.components_[i].get();
        if (c->destroying_) continue;
        if (!c->created_) {
            // Set before onCreate, so a nested call for the same object does not create the
            // component twice. On a later activation this block is skipped and only the enable
            // part runs.
            c->created_ = true;
            c->liveIndex_ = live_.size();
            live_.push_back(c);
            const unsigned hooks = c->hooks();
            for (int k = 0; k < kHookLists; ++k)
                if (hooks & (1u << k)) {
                    // Bit k of hooks() stands for list k. The stored position lets dropLive clear
                    // the entry without a search.
                    c->hookIndex_[k] = hookLists_[k].size();
                    hookLists_[k].push_back(c);
                }
            c->onCreate();
        }
        if (c->enabled_ && !c->enabledCalled_ && o.activeInWorld_ && !c->destroying_) {
            c->enabledCalled_ = true;
            c->onEnable();
        }
        // May queue the same component more than once, for example when its object is switched off
        // and on before the next start pass. runPendingStarts skips the repeats through started_.
        if (!c->started_ && c->enabled_) pendingStarts_.push_back(c);
    }
}

void Runtime::disableComponentsOf(Object& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        // enabledCalled_ records that onEnable ran without a matching onDisable, so a component
        // that was never enabled gets no onDisable. It is cleared before the hook, which keeps a
        // nested call from running it again.
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    }
}

void Runtime::componentEnabledChanged(Component& c) {
    // Before creation or on an inactive object, the change only stands in enabled_;
    // createComponentsOf reads it when the object becomes active.
    if (!c.created_ || c.destroying_ || !c.object_->activeInWorld()) return;
    if (c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.onEnable();
        if (!c.started_) pendingStarts_.push_back(&c);
    } else if (!c.enabled_ && c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.onDisable();
    }
}

void Runtime::createObjectTree(Object& o) {
    if (!o.activeInWorld_ || o.destroying_) return;
    createComponentsOf(o);
    // By index, as a hook may add children. Parents are created before their children.
    for (size_t i = 0; i < o.children_.size(); ++i) createObjectTree(*o.children_[i]);
}

// Runs the closing hooks without freeing memory. All components of the object get onDisable before
// the first onDestroy, so an onDestroy meets no sibling that is still enabled. Children follow
// after their parent.
void Runtime::finalizeObject(Object& o) {
    for (auto& c : o.components_) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    }
    for (auto& c : o.components_) {
        if (c->created_) c->onDestroy();
        // Listeners, routines and live entries are dropped before life_ is reset, because the
        // first two are matched through handles to this component.
        removeSceneLoaded(*c);
        stopRoutines(*c);
        if (c->created_) dropLive(*c);
        c->life_.reset();
    }
    for (auto& ch : o.children_) finalizeObject(*ch);
    o.activeInWorld_ = false;
    o.life_.reset();
}

void Runtime::destroyNow(Object& o) {
    finalizeObject(o);
    // The list that owns the object depends on where it sits. Erasing its entry frees the object
    // with its whole subtree, so no reference to it may be used afterwards.
    auto& owner = o.parent_ ? o.parent_->children_ : (o.template_ ? templates_ : roots_);
    auto it = std::find_if(owner.begin(), owner.end(), [&](auto& p) { return p.get() == &o; });
    if (it != owner.end()) owner.erase(it);
}

void Runtime::flushDestroys() {
    // Hooks run here may destroy more, so the loop goes on until both queues are empty. Each queue
    // is moved out first, since those hooks append to the member while the batch is walked.
    while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
        auto comps = std::move(pendingDestroyComponents_);
        pendingDestroyComponents_.clear();
        for (auto& h : comps) {
            Component* c = h.get();
            if (!c) continue;
            Object& o = c->object();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            if (c->created_) c->onDestroy();
            removeSceneLoaded(*c);
            stopRoutines(*c);
            if (c->created_) dropLive(*c);
            structureChanged();
            // Read before the erase, which frees the component.
            const bool listened = (c->hooks() & Component::kTriggerHooks) != 0;
            auto& list = o.components_;
            list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }),
                       list.end());
            o.componentsChanged();
            if (listened && physics_ && o.inWorld() && !o.destroyed()) physics_->triggerListenersChanged(o);
        }
        auto objs = std::move(pendingDestroyObjects_);
        pendingDestroyObjects_.clear();
        for (auto& h : objs)
            if (Object* o = h.get()) destroyNow(*o);
    }
    if (liveDirty_) {
        // Cleared slots are removed here rather than in dropLive, so positions stay valid while a
        // hook pass is running. With A, null, C the list becomes A, C and the index of C goes from
        // 2 to 1.
        live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
        for (size_t i = 0; i < live_.size(); ++i) live_[i]->liveIndex_ = i;
        for (int k = 0; k < kHookLists; ++k) {
            auto& list = hookLists_[k];
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
            for (size_t i = 0; i < list.size(); ++i) list[i]->hookIndex_[k] = i;
        }
        liveDirty_ = false;
    }
}

void Runtime::dropLive(Component& c) {
    if (c.liveIndex_ < live_.size() && live_[c.liveIndex_] == &c) {
        live_[c.liveIndex_] = nullptr;
        liveDirty_ = true;
    }
    for (int k = 0; k < kHookLists; ++k) {
        auto& list = hookLists_[k];
        // The pointer comparison matters: a component whose class lacks hook k has no position of
        // its own in that list, and its index could point at another component's entry.
        if (c.hookIndex_[k] < list.size() && list[c.hookIndex_[k]] == &c) list[c.hookIndex_[k]] = nullptr;
    }
}

// ---------------------------------------------------------------- scenes

bool Runtime::loadScene(const std::string& name) {
    int i = scenes_->indexOf(name);
    if (i < 0) {
        log_->error("No scene named " + name);
        return false;
    }
    // Only one request is kept, so a second load in the same frame replaces the first.
    pendingScene_ = i;
    return true;
}

bool Runtime::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= scenes_->count()) {
        log_->error("No scene at build position " + std::to_string(buildIndex));
        return false;
    }
    pendingScene_ = buildIndex;
    return true;
}

void Runtime::flushSceneLoad() {
    if (pendingScene_ < 0) return;
    int s = pendingScene_;
    // Cleared before the load, so a scene requested by a hook during it stays pending and is not
    // wiped out.
    pendingScene_ = -1;
    performLoad(s);
}

// Tears down everything but surviving roots, then builds the new scene. The layout runs to its end
// before any component is created, so an onCreate can find objects laid out after its own.
void Runtime::performLoad(int index) {
    std::vector<Object*> doomed;
    for (auto& r : roots_)
        if (!r->survive_) doomed.push_back(r.get());
    for (Object* o : doomed) markDestroying(*o);
    for (Object* o : doomed) destroyNow(*o);
    templates_.clear();
    // Destroys still pending are those of survivors (the others are gone, their handles empty).
    flushDestroys();
    if (physics_) physics_->resetWorld();

    sceneIndex_ = index;
    sceneName_ = scenes_->name(index);
    ++loads_;
    building_ = true;
    scenes_->layout(index)(*this);
    building_ = false;

    std::vector<Object*> fresh;
    for (auto& r : roots_)
        if (!r->survive_) fresh.push_back(r.get());
    for (Object* o : fresh) createObjectTree(*o);

    // Works on a copy, since a callback may add or remove listeners. The owner is checked for each
    // call because an earlier callback may have ended it.
    auto listeners = sceneListeners_;
    for (auto& l : listeners)
        if (l.owner) l.fn(sceneName_);
}

void Runtime::onSceneLoaded(Component& owner, std::function<void(const std::string&)> fn) {
    sceneListeners_.push_back({&owner, std::move(fn)});
}

void Runtime::removeSceneLoaded(Component& owner) {
    std::erase_if(sceneListeners_, [&](const Listener& l) { return !l.owner || l.owner.get() == &owner; });
}

// ---------------------------------------------------------------- delayed calls and routines

void Runtime::scheduleInvoke(Component& c, const std::string& op, float delay, float period, bool repeat,
                             bool throughHold) {
    // The due time is taken on the clock the call is later compared with; runInvokes picks the
    // clock by the same flag.
    const double now = throughHold ? time_.flowTime : time_.time;
    invokes_.push_back({&c, op, now + delay, period, repeat, invokeSeq_++, throughHold});
}

void Runtime::holdRun(bool on) {
    time_.held = on;
    input_->setCaptured(on);
}

void Runtime::cancelInvoke(Component& c, const std::string& op) {
    // An empty op matches every delayed call of the component.
    std::erase_if(invokes_,
                  [&](const Invocation& i) { return i.owner.get() == &c && (op.empty() || i.op == op); });
}

// A one-shot entry leaves the list before its call runs, so it no longer counts during that call.
bool Runtime::isInvoking(const Component& c, const std::string& op) const {
    return std::any_of(invokes_.begin(), invokes_.end(), [&](const Invocation& i) {
        return i.owner.get() == &c && (op.empty() || i.op == op);
    });
}

void Runtime::runInvokes() {
    auto clock = [this](const Invocation& i) { return i.throughHold ? time_.flowTime : time_.time; };
    // Due calls are collected first and run afterwards, because an operation may schedule or
    // cancel calls and so change invokes_.
    std::vector<Invocation> due;
    for (auto it = invokes_.begin(); it != invokes_.end();) {
        if (!it->owner || it->owner->destroyed()) {
            it = invokes_.erase(it);
            continue;
        }
        if (it->due <= clock(*it) + kTimeEpsilon) {
            due.push_back(*it);
            // For example, due 9.9 at clock 10.0 becomes -0.1, and due 4.98 at clock 5.0 becomes
            // -0.02; the first is later, so it runs first. Equal values run in the order they were
            // scheduled.
            due.back().due -= clock(*it);  // how late, so both clocks sort together
            if (it->repeat) {
                // Counted from the previous due time, not from now, so lateness does not add up.
                // An entry fires at most once per pass, and the floor of 1e-4 keeps a zero period
                // moving forward.
                it->due += std::max(it->period, 1e-4f);
                ++it;
            } else {
                it = invokes_.erase(it);
            }
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (auto& i : due) {
        Component* c = i.owner.get();
        if (!c || c->destroyed()) continue;
        if (const OperationInfo* op = c->classInfo().operation(i.op))
            op->fn(c, {});
        else
            log_->warning("Delayed call of unknown operation " + c->className() + "." + i.op);
    }
}

// Takes over the coroutine and runs it at once up to its first wait, inside the caller's call. An
// empty routine is ignored.
void Runtime::startRoutine(Component& c, Routine r) {
    Routine::HandleType h = r.release();
    if (!h) return;
    resumeRoutine({&c, h});
}

void Runtime::resumeRoutine(Running r) {
    r.h.resume();
    if (r.h.done()) {
        // A finished coroutine stays suspended at its end, so its frame has to be destroyed by
        // hand.
        r.h.destroy();
        return;
    }
    auto& p = r.h.promise();
    switch (p.wait) {
        case Routine::Wait::Seconds:
            // Counted from the moment of this wait, so a late resume also shifts the waits after
            // it.
            r.due = time_.time + p.seconds;
            routines_.push_back(r);
            break;
        case Routine::Wait::EndOfFrame:
            endOfFrame_.push_back(r);
            break;
        default:
            // runRoutines wants a smaller frame number than the current one: a wait made in frame
            // 7 is passed over for the rest of 7 and resumes in 8.
            r.frame = time_.frameCount;
            r.due = -1;
            routines_.push_back(r);
            break;
    }
}

// Also clears out routines whose owner no longer exists. Destroying a suspended coroutine runs the
// destructors of its locals.
void Runtime::stopRoutines(Component& c) {
    auto stop = [&](std::vector<Running>& list) {
        for (auto& r : list)
            if (r.owner.get() == &c || !r.owner) {
                if (r.h) r.h.destroy();
                r.h = {};
            }
        std::erase_if(list, [](const Running& r) { return !r.h; });
    };
    stop(routines_);
    stop(endOfFrame_);
}

void Runtime::runRoutines() {
    const double now = time_.time + kTimeEpsilon;
    // Moved out, so a routine that waits again joins the new list and is not looked at twice in
    // one pass. Even a wait of 0 seconds made here resumes in the next frame.
    auto list = std::move(routines_);
    routines_.clear();
    for (auto& r : list) {
        Component* c = r.owner.get();
        if (!c || c->destroyed()) {
            r.h.destroy();
            continue;
        }
        const bool ready =
            r.h.promise().wait == Routine::Wait::Seconds ? r.due <= now : r.frame < time_.frameCount;
        if (ready)
            resumeRoutine(r);
        else
            routines_.push_back(r);
    }
}

void Runtime::runEndOfFrame() {
    // A routine that awaits EndOfFrame again during this pass lands in the emptied list and runs
    // at the end of the next frame.
    auto list = std::move(endOfFrame_);
    endOfFrame_.clear();
    for (auto& r : list) {
        Component* c = r.owner.get();
        if (!c || c->destroyed()) {
            r.h.destroy();
            continue;
        }
        resumeRoutine(r);
    }
}

// ---------------------------------------------------------------- frame

void Runtime::post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(jobsMutex_);
    jobs_.push_back(std::move(job));
}

void Runtime::runJobs() {
    // The jobs run with the mutex released, so a job may call post() without a deadlock; what it
    // posts runs in the next frame.
    std::vector<std::function<void()>> jobs;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        jobs.swap(jobs_);
    }
    for (auto& j : jobs) j();
}

void Runtime::runPendingStarts() {
    auto list = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (auto& h : list) {
        Component* c = h.get();
        // A component that is off at this point is dropped from the queue; enabling it later
        // queues it again. Those queued by an onStart wait for the next frame.
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->onStart();
    }
}

void Runtime::runPhysics() {
    physicsAccumulator_ += time_.deltaTime;
    int steps = 0;
    const double step = GameTime::kPhysicsStep;
    auto another = [&] {
        return physicsAccumulator_ + kTimeEpsilon >= step && steps < GameTime::kMaxStepsPerFrame;
    };
    // Too far behind: drop the backlog rather than spiral.
    auto dropBacklog = [&] {
        if (steps == GameTime::kMaxStepsPerFrame && physicsAccumulator_ > step) physicsAccumulator_ = 0;
    };
    while (another()) {
        physicsAccumulator_ -= step;
        ++steps;
        time_.inPhysicsStep = true;
        runHook(2, &Component::onPhysicsStep);
        const bool last = !another();
        // Has to come before the blend: with the cap reached, the remaining backlog could exceed
        // one step and give a fraction above 1.
        if (last) dropBacklog();
        if (physics_) {
            if (last)
                physics_->stepThenBlend(GameTime::kPhysicsStep,
                                        static_cast<float>(physicsAccumulator_ / step));
            else
                physics_->step(GameTime::kPhysicsStep);
        }
        time_.inPhysicsStep = false;
        ++time_.physicsSteps;
    }
    // Without a step in this frame, the blend still moves on with the leftover time, so motion
    // stays smooth when frames are shorter than steps.
    if (steps == 0 && physics_) physics_->setInterpolation(static_cast<float>(physicsAccumulator_ / step));
}

void Runtime::runHook(int k, void (Component::*hook)()) {
    // By index: a hook may create components, which join the end of the list.
    const auto& list = hookLists_[k];
    // The length is fixed at the start, so components added by a hook wait for the next run.
    // Entries cleared by dropLive are null and are skipped.
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (c && c->started_ && activeAndEnabled(*c, *c->object_)) (c->*hook)();
    }
}

void Runtime::dispatchTrigger(Object& self, Object& other, bool enter) {
    for (size_t i = 0; i < self.components_.size(); ++i) {
        Component* c = self.components_[i].get();
        // Neither enabled_ nor started_ is tested, so a disabled component receives trigger calls
        // as well.
        if (!c->created_ || c->destroying_) continue;
        if (enter)
            c->onTriggerEnter(other);
        else
            c->onTriggerExit(other);
    }
}

void Runtime::frame(float unscaledDt) {
    inFrame_ = true;
    time_.unscaledDeltaTime = unscaledDt;
    const float scaled = unscaledDt * time_.timeScale;
    // With a 0.02 frame, scale 0.5 and the run held, time stays put, flowTime gains 0.01 and
    // unscaledTime gains 0.02.
    time_.deltaTime = time_.held ? 0.0f : scaled;
    time_.time += time_.deltaTime;
    time_.flowTime += scaled;
    time_.unscaledTime += unscaledDt;
    ++time_.frameCount;

    runPendingStarts();
    runPhysics();
    input_->snapshot();
    runJobs();
    ui_->dispatch(*this);
    if (afterUiHook) afterUiHook();
    runHook(0, &Component::onFrame);
    runInvokes();
    runRoutines();
    runHook(1, &Component::onLateFrame);
    runHook(3, &Component::onAnimationPass);
    saveNotice_->update(*this);
    if (drawHook) drawHook();
    runEndOfFrame();
    // Destroys come before the scene change and after drawing, so objects destroyed in this frame
    // keep their memory through every earlier step.
    flushDestroys();
    if (pendingScene_ >= 0) flushSceneLoad();
    inFrame_ = false;
}

}  // namespace ll
