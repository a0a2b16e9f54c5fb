// The runtime contract: hook order, time, delayed calls, routines, destroys, scene changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/SceneRegistry.hpp"
#include "engine/mesh/Camera.hpp"
#include "engine/services/Input.hpp"

namespace ll {
namespace {

// A plain pointer lets components, which the runtime creates and which know nothing of the
// fixture, reach the current test's list. It is null outside a test body, and note() then drops
// the event instead of writing to a list that is gone.
std::vector<std::string>* g_events = nullptr;
void note(const std::string& s) {
    if (g_events) g_events->push_back(s);
}

// Records every hook it receives as "tag:hook".
class Recorder : public ComponentOf<Recorder> {
  public:
    LL_CLASS(Recorder)
    std::string tag = "r";
    // Raised by Tick alone and recorded nowhere, so a test can tell how often a delayed call ran
    // without adding to the event list. The scene tests also use it as plain state that has to
    // outlive a load.
    int counter = 0;
    void onCreate() override { note(tag + ":create"); }
    void onEnable() override { note(tag + ":enable"); }
    void onStart() override { note(tag + ":start"); }
    void onFrame() override { note(tag + ":frame"); }
    void onLateFrame() override { note(tag + ":late"); }
    void onDisable() override { note(tag + ":disable"); }
    void onDestroy() override { note(tag + ":destroy"); }
    void Tick() { ++counter; }
    void Mark() { note(tag + ":mark"); }
};

// A routine owner that steps through the three kinds of wait.
class Waiter : public ComponentOf<Waiter> {
  public:
    // state names the last wait the routine has reached: "a" means it is inside the one-second
    // wait, "b" that it waits for the next frame, "c" for the end of that frame, and "d" that it
    // has finished. Each value is set before the co_await that follows it.
    LL_CLASS(Waiter)
    std::string state = "none";
    void onStart() override { startRoutine(run()); }
    Routine run() {
        state = "a";
        co_await WaitSeconds{1.0};
        state = "b";
        co_await NextFrame{};
        state = "c";
        co_await EndOfFrame{};
        state = "d";
    }
};

// Tests set steps back to zero after the first frame, so they count only the steps of the stretch
// they measure.
class StepCounter : public ComponentOf<StepCounter> {
  public:
    LL_CLASS(StepCounter)
    int steps = 0;
    void onPhysicsStep() override { ++steps; }
};

// Takes another object with it when it goes.
class Destroyer : public ComponentOf<Destroyer> {
  public:
    LL_CLASS(Destroyer)
    Handle<Object> target;
    // The handle reads empty when the target has already gone, so a target that went first is
    // passed over. Otherwise the destroy request is made from inside another object's teardown,
    // which is the case the survivor test needs.
    void onDestroy() override {
        if (Object* t = target.get()) runtime().destroy(*t);
    }
};

// Requests a scene change and then keeps working, as the result-screen buttons do.
class Leaver : public ComponentOf<Leaver> {
  public:
    LL_CLASS(Leaver)
    void Leave() {
        // The request only queues the change: this component and its scene are still alive for the
        // two lines below. A load done on the spot would destroy the object whose method is
        // running.
        runtime().loadScene("B");
        runtime().setTimeScale(1.0f);
        note("after-request");
    }
};

// Holds a handle to a child of its own template, which a copy must point at its own child.
class Linker : public ComponentOf<Linker> {
  public:
    LL_CLASS(Linker)
    Handle<Object> part;
    Handle<Recorder> rec;
};

// A hook that comes from a base class, and one a subclass adds: both must be called.
class FrameBase : public ComponentOf<FrameBase> {
  public:
    LL_CLASS(FrameBase)
    void onFrame() override { note("base:frame"); }
};
// Naming FrameBase as the second argument makes this class count as a FrameBase too, so
// getComponent<FrameBase>() also finds a FrameHeir.
class FrameHeir : public ComponentOf<FrameHeir, FrameBase> {
  public:
    LL_CLASS(FrameHeir)
    void onLateFrame() override { note("heir:late"); }
};
// Says nothing about its hooks: it gets them all.
class PlainStepper : public Component {
  public:
    // It derives from Component directly, not through ComponentOf, so it supplies cloneComponent
    // and classInfo by hand. The clone is a fresh default object, which is enough because the
    // class holds no data; a field added here would have to be copied there.
    LL_CLASS(PlainStepper)
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<PlainStepper>(); }
    const ClassInfo& classInfo() const override { return Registry::of<PlainStepper>(); }
    void onPhysicsStep() override { note("plain:step"); }
    void onAnimationPass() override { note("plain:anim"); }
};

}  // namespace
}  // namespace ll

// A class with no names to offer still gets an empty block, since SetUp runs a registration
// function for it as for the others.
LL_REFLECT(FrameBase) {}
LL_REFLECT(FrameHeir) {}

LL_REFLECT(Recorder) {
    // The strings are what invoke("Tick", ...), invokeRepeating("Mark", ...) and call("Leave")
    // look up, so renaming one here breaks the tests that pass the old name.
    r.op("Tick", &Recorder::Tick);
    r.op("Mark", &Recorder::Mark);
    r.field("counter", &Recorder::counter);
}
LL_REFLECT(Waiter) {
    r.field("state", &Waiter::state);
}
LL_REFLECT(Leaver) {
    r.op("Leave", &Leaver::Leave);
}
LL_REFLECT(Destroyer) {}
LL_REFLECT(Linker) {
    // Only part is registered; rec is not. The copy test expects both handles to point into the
    // copy, so remapping must not depend on a handle being a registered field.
    r.field("part", &Linker::part);
}

namespace ll {
namespace {

class RuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This runs before each test against the shared registry, so registering the same class
        // again has to be harmless.
        for (auto* reg : {&llRegister_Recorder, &llRegister_Waiter, &llRegister_Leaver, &llRegister_Destroyer,
                          &llRegister_Linker, &llRegister_FrameBase, &llRegister_FrameHeir})
            reg(Registry::instance());
        g_events = &events;
    }
    void TearDown() override { g_events = nullptr; }
    // With the default step, 60 frames make one second and 30 make half a second before the time
    // scale is applied. The tests below work out their due times from this.
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) rt.frame(dt);
    }
    // Declared before rt and therefore destroyed after it, so the list outlives the runtime whose
    // components write to it.
    std::vector<std::string> events;
    Runtime rt;
};

TEST_F(RuntimeTest, SceneLoadCreatesEveryComponentBeforeAnyStarts) {
    rt.scenes().add("A", [](Runtime& r) {
        // The tag is set after addComponent returns, yet the events read "x:create" and not
        // "r:create". During a scene load the create hook therefore waits until the builder has
        // set the component up.
        for (const char* t : {"x", "y"}) r.createObject(t).addComponent<Recorder>().tag = t;
    });
    rt.loadScene("A");
    // Carries out the queued load at once, so the create and enable events can be checked before a
    // frame adds its own.
    rt.flushSceneLoad();
    EXPECT_EQ(events, (std::vector<std::string>{"x:create", "x:enable", "y:create", "y:enable"}));
    events.clear();
    rt.frame(0.016f);
    // Starts come first in the next frame, then frames, then late frames after every frame hook.
    EXPECT_EQ(events,
              (std::vector<std::string>{"x:start", "y:start", "x:frame", "y:frame", "x:late", "y:late"}));
}

TEST_F(RuntimeTest, CopyOfTemplateIsCreatedDuringTheCallAndRemapsInnerHandles) {
    Object& tmpl = rt.createTemplate("T");
    Object& part = tmpl.addChild("Part");
    auto& link = tmpl.addComponent<Linker>();
    auto& rec = part.addComponent<Recorder>();
    // The copy's very first event is expected to be "copy:create", so the template's values must
    // be in the copy before its create hook runs.
    rec.tag = "copy";
    link.part = &part;
    link.rec = &rec;
    frames(1);
    EXPECT_TRUE(events.empty()) << "a template is kept out of the world";

    Object& copy = rt.instantiate(tmpl);
    EXPECT_EQ(events, (std::vector<std::string>{"copy:create", "copy:enable"}));
    auto* l = copy.getComponent<Linker>();
    ASSERT_NE(l, nullptr);
    // Both handles pointed at the template's child. In the copy they must lead to the copy's child
    // at the same place in the tree, or changing one instance would reach into the template.
    EXPECT_EQ(l->part.get(), copy.child(0));
    EXPECT_EQ(l->rec.get(), copy.child(0)->getComponent<Recorder>());
    EXPECT_EQ(link.part.get(), &part) << "the template keeps its own references";
    events.clear();
    frames(1);
    EXPECT_EQ(events.front(), "copy:start");
}

TEST_F(RuntimeTest, DestroyIsDeferredAndTheObjectGetsNoFurtherHooks) {
    Object& o = rt.createObject("o");
    o.addComponent<Recorder>().tag = "o";
    Handle<Object> h = &o;
    frames(1);
    events.clear();
    rt.destroy(o);
    EXPECT_TRUE(h) << "still there until the end of the frame";
    frames(1);
    // The object was still present when this frame began, yet no "o:frame" or "o:late" appears: a
    // destroy request silences the ordinary hooks at once, and only disable and destroy are left
    // to run.
    EXPECT_EQ(events, (std::vector<std::string>{"o:disable", "o:destroy"}));
    EXPECT_FALSE(h) << "the handle reads empty once the target is gone";
    events.clear();
    frames(2);
    EXPECT_TRUE(events.empty());
}

TEST_F(RuntimeTest, DelayedCallsAndRoutinesStandStillAtTimeScaleZero) {
    Object& o = rt.createObject("o");
    auto& rec = o.addComponent<Recorder>();
    auto& w = o.addComponent<Waiter>();
    frames(1);  // starts: the routine runs to its first wait
    rec.invoke("Tick", 0.5f);
    // The first run comes after 0.25 s and the next 0.25 s later, so the 30 frames after the pause
    // hold two marks, at 0.25 s and 0.5 s. The single Tick falls due at 0.5 s as well.
    rec.invokeRepeating("Mark", 0.25f, 0.25f);
    EXPECT_EQ(w.state, "a");
    rt.setTimeScale(0.0f);
    events.clear();
    // Ten seconds of frames at scale zero, far beyond every delay set above. Anything that
    // measured real time instead of game time would have fired by now.
    frames(600);
    EXPECT_EQ(rec.counter, 0);
    EXPECT_EQ(w.state, "a");
    EXPECT_TRUE(std::find(events.begin(), events.end(), "r:mark") == events.end());
    rt.setTimeScale(1.0f);
    frames(30);  // 0.5 s
    EXPECT_EQ(rec.counter, 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "r:mark"), 2);
    frames(30);  // 1 s since the wait began, in game time
    // The state is "b" and not yet "c", because the wait for the next frame cannot end in the
    // frame that began it.
    EXPECT_EQ(w.state, "b");
    rec.cancelInvoke("Mark");
    events.clear();
    // Left in place, the repeating call would have marked four times in this second.
    frames(60);
    EXPECT_EQ(std::count(events.begin(), events.end(), "r:mark"), 0);
}

// A held run: game time, physics, delays, routines and new key presses wait; a scene change a
// button scheduled comes on time; the time scale the game set is there when the hold ends.
TEST_F(RuntimeTest, AHeldRunWaitsWhileSceneChangesComeOnTime) {
    Object& o = rt.createObject("o");
    auto& rec = o.addComponent<Recorder>();
    auto& w = o.addComponent<Waiter>();
    auto& steps = o.addComponent<StepCounter>();
    frames(1);
    rec.invoke("Tick", 0.5f);
    // Mark stands in for a scene change here. The 90 held frames last 1.5 s, so this call falls
    // due at 1 s, while the ordinary Tick, due at 0.5 s, has to wait.
    rec.invokeSceneChange("Mark", 1.0f);
    rt.holdRun(true);
    rt.setTimeScale(1.0f);  // the game may set its scale under the hold; it is kept
    steps.steps = 0;
    events.clear();
    const double gameTime = rt.time().time;
    rt.input().keyEvent("Up", true);
    frames(90);
    // The comparison is exact on purpose: held time must not advance at all, not merely by little.
    EXPECT_EQ(rt.time().time, gameTime);
    EXPECT_EQ(steps.steps, 0);
    EXPECT_EQ(rec.counter, 0);
    EXPECT_EQ(w.state, "a");
    EXPECT_EQ(std::count(events.begin(), events.end(), "r:mark"), 1) << "the scene change";
    EXPECT_FALSE(rt.input().key("Up")) << "a key pressed under the hold";
    rt.input().keyEvent("Up", false);
    rt.holdRun(false);
    EXPECT_EQ(rt.timeScale(), 1.0f);
    frames(30);
    EXPECT_EQ(rec.counter, 1);
    // Thirty frames are 0.5 s, and 0.5 / 0.02 gives 25 steps. Even with the 1/60 s of the first
    // frame carried over, 0.5167 / 0.02 still rounds down to 25. The 1.5 s under the hold must add
    // nothing.
    EXPECT_EQ(steps.steps, 25);
    frames(30);
    EXPECT_EQ(w.state, "b");
    // Paused, the scene change waits like everything else.
    rec.invokeSceneChange("Mark", 0.5f);
    // Time scale zero is the game's own pause and differs from a hold: here invokeSceneChange
    // stands still too, although 60 frames would cover its 0.5 s twice.
    rt.setTimeScale(0.0f);
    events.clear();
    frames(60);
    EXPECT_EQ(std::count(events.begin(), events.end(), "r:mark"), 0);
    rt.setTimeScale(1.0f);
    // 31 frames are about 0.517 s, just past the delay.
    frames(31);
    EXPECT_EQ(std::count(events.begin(), events.end(), "r:mark"), 1);
}

TEST_F(RuntimeTest, DueDelayedCallsRunAfterFrameHooksAndBeforeLateFrameHooks) {
    Object& o = rt.createObject("o");
    auto& rec = o.addComponent<Recorder>();
    frames(1);
    // 0.01 s is shorter than one frame of about 0.0167 s, so this call is due in the very next
    // frame.
    rec.invoke("Mark", 0.01f);
    rec.invokeRepeating("Mark", 0.05f, 0.02f);
    events.clear();
    frames(1);  // 1/60 s: the single call is due
    EXPECT_EQ(events, (std::vector<std::string>{"r:frame", "r:mark", "r:late"}));
    events.clear();
    // These frames end at about 0.033, 0.05 and 0.067 s. The first run falls in one of the last
    // two, depending on rounding, and the second is due only at 0.07 s, so exactly one mark
    // appears either way.
    frames(3);  // past 0.05 s: the repeating call's first run, in the same place of its frame
    ASSERT_EQ(std::count(events.begin(), events.end(), "r:mark"), 1);
    auto mark = std::find(events.begin(), events.end(), "r:mark");
    EXPECT_EQ(*(mark - 1), "r:frame");
    EXPECT_EQ(*(mark + 1), "r:late");
}

TEST_F(RuntimeTest, RoutineWaitsForNextFrameAndEndOfFrame) {
    Object& o = rt.createObject("o");
    auto& w = o.addComponent<Waiter>();
    std::string seenAtDraw;
    // Runs when a frame draws, so after a frame it holds the state as drawing saw it. Comparing it
    // with the state afterwards shows on which side of drawing the routine resumed.
    rt.drawHook = [&] { seenAtDraw = w.state; };
    frames(1);
    frames(60);  // the 1 s wait ends here
    ASSERT_EQ(w.state, "b");
    frames(1);
    // The next frame resumes after its frame hooks ("c"), then again after drawing ("d").
    EXPECT_EQ(seenAtDraw, "c");
    EXPECT_EQ(w.state, "d");
}

TEST_F(RuntimeTest, SceneChangeRequestedMidOperationHappensAfterTheFrame) {
    rt.scenes().add("A", [](Runtime& r) {
        auto& o = r.createObject("a");
        o.addComponent<Leaver>();
        o.addComponent<Recorder>().tag = "a";
    });
    rt.scenes().add("B", [](Runtime& r) { r.createObject("b").addComponent<Recorder>().tag = "b"; });
    rt.loadScene("A");
    rt.flushSceneLoad();
    frames(1);
    events.clear();
    // Set to zero so that the scale of 1 found after the call proves Leave went on past its
    // loadScene line.
    rt.setTimeScale(0.0f);
    rt.findFirst<Leaver>()->call("Leave");
    EXPECT_EQ(rt.sceneName(), "A");
    EXPECT_EQ(events, (std::vector<std::string>{"after-request"})) << "the rest of the operation still runs";
    EXPECT_FLOAT_EQ(rt.timeScale(), 1.0f);
    frames(1);
    EXPECT_EQ(rt.sceneName(), "B");
    // The old scene got its frame, then went; the new one is created and starts next frame.
    auto at = [&](const std::string& e) {
        // An event that never came gives the size of the list, which is past every real index.
        return std::find(events.begin(), events.end(), e) - events.begin();
    };
    EXPECT_LT(at("a:late"), at("a:destroy"));
    EXPECT_LT(at("a:destroy"), at("b:create"));
    EXPECT_EQ(std::count(events.begin(), events.end(), "b:start"), 0);
}

TEST_F(RuntimeTest, SurvivorsKeepTheirStateAcrossLoads) {
    rt.scenes().add("A", [](Runtime& r) { r.createObject("keep").addComponent<Recorder>().tag = "keep"; });
    rt.scenes().add("B", [](Runtime& r) { r.createObject("other"); });
    rt.loadScene("A");
    rt.flushSceneLoad();
    Object* keep = rt.findObject("keep");
    ASSERT_NE(keep, nullptr);
    rt.survive(*keep);
    // A freshly built "keep" would start at zero, so finding 42 after the load shows that the very
    // same component was carried over.
    keep->getComponent<Recorder>()->counter = 42;
    Handle<Object> h = keep;
    rt.loadScene("B");
    rt.flushSceneLoad();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getComponent<Recorder>()->counter, 42);
    EXPECT_NE(rt.findObject("other"), nullptr);
    // Scene A's builder runs again and makes a second "keep" beside the survivor, while "other"
    // goes with scene B. Surviving does not stop a scene from building its own object of the same
    // name.
    rt.loadScene("A");
    rt.flushSceneLoad();
    EXPECT_EQ(rt.findAllWithTag("").size(), 2u) << "the survivor and the new copy of scene A";
}

TEST_F(RuntimeTest, SurvivorDestroyedWhileALoadTearsTheOldSceneDownIsGone) {
    rt.scenes().add("A", [](Runtime& r) { r.createObject("keep").addComponent<Recorder>().tag = "keep"; });
    rt.scenes().add("B", [](Runtime& r) { r.createObject("destroyer").addComponent<Destroyer>(); });
    rt.loadScene("A");
    rt.flushSceneLoad();
    Object* keep = rt.findObject("keep");
    rt.survive(*keep);
    Handle<Object> h = keep;
    rt.loadScene("B");
    rt.flushSceneLoad();
    // Set from outside, once B is loaded, because B's builder has no access to the survivor.
    rt.findFirst<Destroyer>()->target = keep;
    events.clear();
    rt.loadScene("A");  // B's teardown destroys the survivor
    rt.flushSceneLoad();
    frames(1);
    EXPECT_FALSE(h);
    // Exactly one: the survivor goes once although the request comes in the middle of a teardown,
    // and the "keep" that the new scene A has just built is left alone.
    EXPECT_EQ(std::count(events.begin(), events.end(), "keep:destroy"), 1);
}

TEST_F(RuntimeTest, PhysicsStepsFollowGameTime) {
    auto& c = rt.createObject("c").addComponent<StepCounter>();
    frames(1);  // start
    c.steps = 0;
    frames(60);  // one second: 50 steps of 0.02 s
    EXPECT_EQ(c.steps, 50);
    rt.setTimeScale(0.0f);
    frames(60);
    EXPECT_EQ(c.steps, 50);
    rt.setTimeScale(1.0f);
    // One second would need 50 steps of 0.02 s, but the limit stops at 8, so the count goes from
    // 50 to 58 and not to 100. The limit keeps one slow frame from causing a still slower one.
    rt.frame(1.0f);  // a long frame catches up at most 8 steps
    EXPECT_EQ(c.steps, 58);
}

TEST_F(RuntimeTest, InactiveObjectsAreCreatedWhenFirstActivated) {
    Object& o = rt.createObject("o");
    // Switched off before the component is added, so not even the create hook may run until
    // setActive(true), which then runs create and enable within the call without waiting for a
    // frame.
    o.setActive(false);
    auto& rec = o.addComponent<Recorder>();
    rec.tag = "late";
    frames(2);
    EXPECT_TRUE(events.empty());
    o.setActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"late:create", "late:enable"}));
    o.setActive(false);
    EXPECT_EQ(events.back(), "late:disable");
    EXPECT_NE(rt.findComponent("Recorder"), nullptr) << "an inactive component is still live";
}

TEST_F(RuntimeTest, InheritedAndUndeclaredHooksAreCalled) {
    Object& o = rt.createObject("o");
    o.addComponent<FrameHeir>();
    o.addComponent<PlainStepper>();
    // A frame of 0.02 s is exactly one physics step, so a single frame passes through each phase
    // once: physics, frame, late frame, animation.
    frames(1, 0.02f);
    EXPECT_EQ(events, (std::vector<std::string>{"plain:step", "base:frame", "heir:late", "plain:anim"}));
}

TEST_F(RuntimeTest, HookOrderIsCreationOrderAcrossDestroysAndCopies) {
    Object& a = rt.createObject("a");
    a.addComponent<Recorder>().tag = "a";
    Object& b = rt.createObject("b");
    b.addComponent<Recorder>().tag = "b";
    Object& c = rt.createObject("c");
    c.addComponent<Recorder>().tag = "c";
    frames(1);
    rt.destroy(b);
    frames(1);
    // The copy must come last in the order and not slip into the place that b left free. The frame
    // after it lets the copy start, so that only steady frames are recorded.
    Object& d = rt.instantiate(a);
    d.getComponent<Recorder>()->tag = "d";
    frames(1);
    events.clear();
    frames(1);
    EXPECT_EQ(events,
              (std::vector<std::string>{"a:frame", "c:frame", "d:frame", "a:late", "c:late", "d:late"}));
}

// The first live component of a class, asked again after each kind of change.
TEST_F(RuntimeTest, FindComponentFollowsEveryChangeOfTheWorld) {
    Object& first = rt.createObject("first");
    Object& second = rt.createObject("second");
    // Added first in time, but to the later object. The search follows the order of the tree, so
    // the component added to the first object afterwards takes over as the answer.
    auto& late = second.addComponent<Recorder>();
    EXPECT_EQ(rt.findComponent("Recorder"), &late);
    auto& early = first.addComponent<Recorder>();
    EXPECT_EQ(rt.findComponent("Recorder"), &early) << "a component added earlier in the tree";
    rt.destroy(early);
    EXPECT_EQ(rt.findComponent("Recorder"), &late) << "a destroyed component is not live";
    frames(1);
    EXPECT_EQ(rt.findComponent("Recorder"), &late);
    Object& top = rt.createObject("top");
    second.setParent(&top);
    rt.bringToFront(first);
    Object& copy = rt.instantiate(second);
    EXPECT_EQ(rt.findComponent("Recorder"), &late);
    // Takes second and its Recorder along, because second became a child of top. The answer must
    // change at once, before any frame has removed them.
    rt.destroy(top);
    EXPECT_EQ(rt.findComponent("Recorder"), copy.getComponent<Recorder>()) << "the copy is what is left";
    rt.destroy(copy);
    EXPECT_EQ(rt.findComponent("Recorder"), nullptr);
}

// An object's component of a class, asked again after each change of its components.
TEST_F(RuntimeTest, GetComponentFollowsAddsDestroysAndCopies) {
    Object& o = rt.createObject("o");
    // Asked before there is anything to find, so an answer of "none" that was remembered would
    // show up as a failure once the component is added.
    EXPECT_EQ(o.getComponent<FrameBase>(), nullptr);
    auto& heir = o.addComponent<FrameHeir>();
    EXPECT_EQ(o.getComponent<FrameBase>(), &heir) << "added after a miss, found through its base";
    EXPECT_EQ(o.getComponent<FrameHeir>(), &heir);
    auto& base = o.addComponent<FrameBase>();
    EXPECT_EQ(o.getComponent<FrameBase>(), &heir) << "the first one stays the answer";
    rt.destroy(heir);
    EXPECT_EQ(o.getComponent<FrameBase>(), &base) << "a destroyed one is passed over at once";
    EXPECT_EQ(o.getComponent<FrameHeir>(), nullptr);
    frames(1);
    EXPECT_EQ(o.getComponent<FrameBase>(), &base);
    Object& copy = rt.instantiate(o);
    EXPECT_NE(copy.getComponent<FrameBase>(), nullptr);
    EXPECT_NE(copy.getComponent<FrameBase>(), &base) << "the copy answers with its own";
    rt.destroy(o);
    EXPECT_EQ(o.getComponent<FrameBase>(), nullptr) << "an object being destroyed has none left";
}

// The enabled camera of the highest depth on an active object, after each kind of change.
TEST_F(RuntimeTest, MainCameraFollowsEveryChange) {
    EXPECT_EQ(Camera::main(rt), nullptr);
    Object& a = rt.createObject("a");
    auto& ca = a.addComponent<Camera>();
    EXPECT_EQ(Camera::main(rt), &ca);
    Object& b = rt.createObject("b");
    auto& cb = b.addComponent<Camera>();
    EXPECT_EQ(Camera::main(rt), &ca) << "equal depth: the first in the world";
    // depth is written as a plain field, with no setter to announce it, so Camera::main has to
    // notice the new value by itself.
    cb.depth = 1;
    EXPECT_EQ(Camera::main(rt), &cb) << "a higher depth";
    b.setActive(false);
    EXPECT_EQ(Camera::main(rt), &ca) << "its object switched off";
    b.setActive(true);
    cb.setEnabled(false);
    EXPECT_EQ(Camera::main(rt), &ca) << "switched off itself";
    cb.setEnabled(true);
    rt.destroy(b);
    frames(1);
    EXPECT_EQ(Camera::main(rt), &ca) << "its object gone";
    Object& copy = rt.instantiate(a);
    copy.getComponent<Camera>()->depth = 2;
    EXPECT_EQ(Camera::main(rt), copy.getComponent<Camera>()) << "a copy made later";
    // Destroys only the component and leaves its object active, and no frame runs before the
    // question, so a camera awaiting removal must already be passed over.
    rt.destroy(*copy.getComponent<Camera>());
    EXPECT_EQ(Camera::main(rt), &ca) << "a destroyed camera";
}

// A key holds the buttons that list it among those live in the world at the press, whatever
// was added, switched off, destroyed or copied since the last press.
TEST_F(RuntimeTest, KeysHoldTheButtonsOfTheWorldAsItIsAtThePress) {
    // Presses and releases K once, with a frame after each event because the buttons take up key
    // changes in a frame. It leaves the key up, so the next press is a new one.
    auto tap = [&](std::vector<Button*> expectHeld, const char* when) {
        rt.input().keyEvent("K", true);
        frames(1);
        for (Button* b : expectHeld) EXPECT_EQ(b->pressCount, 1) << when;
        rt.input().keyEvent("K", false);
        frames(1);
        for (Button* b : expectHeld) EXPECT_EQ(b->pressCount, 0) << when;
    };
    Object& a = rt.createObject("a");
    auto& ba = a.addComponent<Button>();
    ba.keys = {"K"};
    tap({&ba}, "one button");
    Object& b = rt.createObject("b");
    auto& bb = b.addComponent<Button>();
    bb.keys = {"J", "K"};
    tap({&ba, &bb}, "one added since");
    // This press is written out instead of using tap, which can only check buttons expected to be
    // held; here one button must stay at zero.
    b.setActive(false);
    rt.input().keyEvent("K", true);
    frames(1);
    EXPECT_EQ(ba.pressCount, 1);
    EXPECT_EQ(bb.pressCount, 0) << "its object switched off";
    rt.input().keyEvent("K", false);
    frames(1);
    b.setActive(true);
    rt.destroy(ba);
    frames(1);
    // The copy takes its key list from b, so K must hold both, while the button destroyed above is
    // no longer among those reached.
    Object& copy = rt.instantiate(b);
    Button* bc = copy.getComponent<Button>();
    ASSERT_NE(bc, nullptr);
    rt.input().keyEvent("K", true);
    frames(1);
    EXPECT_EQ(bb.pressCount, 1);
    EXPECT_EQ(bc->pressCount, 1) << "a copy made since";
    EXPECT_EQ(a.getComponent<Button>(), nullptr);
    rt.input().keyEvent("K", false);
    frames(1);
    EXPECT_EQ(bc->pressCount, 0);
}

}  // namespace
}  // namespace ll
