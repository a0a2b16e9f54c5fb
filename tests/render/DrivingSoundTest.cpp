// The sounds of a run, heard through the mixer's own output: the engine of every vehicle kind
// while the pedal is held and its pitch rising with speed, and each cue when its event happens.
#include <gtest/gtest.h>

#ifdef LOOPLINE_HAS_WINDOW

#include <cmath>
#include <vector>

#include "app/GameSetup.hpp"
#include "engine/Engine.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Input.hpp"
#include "engine/services/Log.hpp"
#include "engine/services/PreferenceStore.hpp"
#include "game/gameplay/CrashWatcher.hpp"
#include "game/gameplay/RunFeedback.hpp"
#include "game/gameplay/VehicleManagerScript.hpp"
#include "game/vehicles/VehicleSounds.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/Collider.hpp"
#include "physics/Rigidbody.hpp"
#include "render/AudioMixer.hpp"

namespace ll {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct Heard {
    float rms = 0;
    float crossingsPerSecond = 0;  // of the left channel: a stand-in for pitch
};

class DrivingSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(GameSetup::install(rt, Options{}), "");
        rt.log().setEchoLevel(LogLevel::Off);
        rt.device().fixReachability(Reachability::NotReachable);
    }
    // Level 1 of the ladder with vehicle `car`, through the countdown.
    void startRun(int car, float music = 0.0f) {
        rt.prefs().setInt("Privacy", 1);
        rt.prefs().setInt("Mode", 1);
        rt.prefs().setInt("C_Level", 1);
        rt.prefs().setInt("SelectedCar", car);
        rt.prefs().setFloat("Music", music);
        rt.loadScene(0);
        rt.flushSceneLoad();
        rt.loadScene("Level1");
        rt.flushSceneLoad();
        frames(200);
        ASSERT_TRUE(vehicle());
    }
    Object* vehicle() { return VehicleManagerScript::SelectedVehhicle.get(); }
    VehicleSounds& sounds() { return *vehicle()->getComponent<VehicleSounds>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            rt.frame(kDt);
            mixer.sync(rt, kDt);
        }
    }
    Heard listen(int n = 8192) {
        std::vector<float> out(2 * n, 0.0f);
        mixer.mix(out.data(), n);
        Heard h;
        int crossings = 0;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            sum += out[2 * i] * out[2 * i];
            if (i > 0 && (out[2 * i - 2] < 0) != (out[2 * i] < 0)) ++crossings;
        }
        h.rms = static_cast<float>(std::sqrt(sum / n));
        h.crossingsPerSecond = crossings * static_cast<float>(ClipSynth::kRate) / n;
        return h;
    }
    // The loudest a clip got over n frames, mixing each frame's worth of sound.
    float loudest(const char* clip, int n) {
        float peak = 0;
        std::vector<float> out(2 * 735);
        for (int i = 0; i < n; ++i) {
            frames(1);
            std::fill(out.begin(), out.end(), 0.0f);
            mixer.mix(out.data(), 735);
            peak = std::max(peak, mixer.peakOf(clip));
        }
        return peak;
    }
    void put(const char* tag, int n = 0) {
        Object* target = rt.findWithTag(tag, n);
        ASSERT_TRUE(target) << tag;
        glm::vec3 p = target->position();
        if (auto* col = target->getComponent<Collider>()) p = target->transformPoint(col->center);
        vehicle()->getComponent<Rigidbody>()->teleport(p, vehicle()->rotation());
    }
    float speed() { return glm::length(vehicle()->getComponent<Rigidbody>()->velocity()); }

    Runtime rt;
    AudioMixer mixer{rt.log()};  // no device: its own output is what a player would hear
};

TEST_F(DrivingSoundTest, EveryKindsEngineIsHeardWithThePedalAndRisesWithSpeed) {
    struct Case {
        const char* name;
        int car;
        const char* clip;
    };
    const Case cases[] = {{"car", 0, "engine_car"},
                          {"bus", 2, "engine_bus"},
                          {"bike", 3, "engine_bike"},
                          {"plane", 15, "engine_plane"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRun(c.car);
        frames(20);
        const Heard idle = listen();
        EXPECT_GT(mixer.peakOf(c.clip), 0.0f);  // its own voice, ticking over
        rt.input().keyEvent("Up", true);        // the pedal, as a player holds it
        frames(30);
        const float slow = speed();
        const Heard early = listen();
        frames(150);
        const float fast = speed();
        const Heard late = listen();
        rt.input().keyEvent("Up", false);
        frames(2);
        ASSERT_GT(fast, slow + 3.0f);
        EXPECT_GT(early.rms, idle.rms);  // the pedal makes it louder
        EXPECT_GT(late.rms, 0.03f);
        EXPECT_GT(late.crossingsPerSecond, idle.crossingsPerSecond * 1.3f);
        if (c.car != 3) {
            // The bike's revs fall at every gear change; the others' pitch follows the speed.
            EXPECT_GT(late.crossingsPerSecond, early.crossingsPerSecond * 1.1f);
        }
    }
}

TEST_F(DrivingSoundTest, TheBikesGearChangesAreHeard) {
    startRun(3);
    rt.input().keyEvent("Up", true);
    const float shift = loudest("shift", 360);
    EXPECT_GE(sounds().gearChanges, 2);
    EXPECT_GT(shift, 0.01f);
}

TEST_F(DrivingSoundTest, EveryCueSoundsWhenItsEventHappens) {
    startRun(0, 1.0f);
    EXPECT_GT(loudest("drive", 10), 0.01f) << "the run's music";

    put("Checkpoint");
    EXPECT_GT(loudest("checkpoint", 10), 0.01f);

    put("hurdle");
    EXPECT_GT(loudest("hurdle", 10), 0.01f);
    auto* fb = rt.findFirst<RunFeedback>();
    ASSERT_TRUE(fb);
    EXPECT_TRUE(fb->hitBanner->object().activeSelf());
    EXPECT_TRUE(fb->hitFlash->object().activeSelf());
    frames(120);
    EXPECT_FALSE(fb->hitBanner->object().activeSelf());

    put("mirror");
    EXPECT_GT(loudest("glass", 10), 0.01f);

    // Sliding sideways on the road squeals; driving straight does not.
    frames(60);
    Object* v = vehicle();
    auto* rb = v->getComponent<Rigidbody>();
    rb->teleport({0, 1.2f, 20}, glm::quat(1, 0, 0, 0));
    frames(60);
    EXPECT_EQ(mixer.peakOf("tyres"), 0.0f);
    rb->setVelocity(v->right() * 14.0f);
    EXPECT_GT(loudest("tyres", 6), 0.01f);

    // Dropped from a height: a landing thump.
    frames(90);
    rb->teleport({0, 9.0f, 30}, glm::quat(1, 0, 0, 0));
    rb->setVelocity(glm::vec3(0));
    EXPECT_GT(loudest("landing", 90), 0.01f);
    EXPECT_GE(sounds().landings, 1);

    // Into a wall at speed: a knock, louder the harder.
    frames(60);
    Object& wall = rt.createObject("TestWall");
    wall.setLocalPosition({0, 1.5f, 70});
    wall.addComponent<BoxCollider>().size = {12, 3, 1};
    frames(1);
    rb->teleport({0, 1.2f, 60}, glm::quat(1, 0, 0, 0));
    frames(5);
    rb->setVelocity({0, 0, 25});
    EXPECT_GT(loudest("impact", 40), 0.01f);
    EXPECT_GE(sounds().impacts, 1);

    // The crash banner comes with its cue.
    rt.findFirst<CrashWatcher>()->Crash();
    EXPECT_GT(loudest("crash", 10), 0.01f);

    // Buttons click: the pause button, by its key.
    rt.input().keyEvent("Escape", true);
    frames(1);
    rt.input().keyEvent("Escape", false);
    EXPECT_GT(loudest("click", 3), 0.01f);
}

TEST_F(DrivingSoundTest, OneMusicAtATimeFromMenuToRunAndBack) {
    rt.prefs().setFloat("Music", 1.0f);
    rt.prefs().setInt("Privacy", 1);
    rt.loadScene(0);
    rt.flushSceneLoad();
    rt.loadScene("MainMenu");
    rt.flushSceneLoad();
    EXPECT_GT(loudest("music", 10), 0.01f);
    rt.prefs().setInt("Mode", 1);
    rt.prefs().setInt("C_Level", 1);
    rt.loadScene("Level1");
    rt.flushSceneLoad();
    frames(2);
    EXPECT_EQ(loudest("music", 10), 0.0f);
    EXPECT_GT(mixer.peakOf("drive"), 0.01f);
    rt.loadScene("MainMenu");
    rt.flushSceneLoad();
    EXPECT_GT(loudest("music", 10), 0.01f);
    EXPECT_EQ(mixer.peakOf("drive"), 0.0f);
}

TEST_F(DrivingSoundTest, MusicFollowsTheSettingAndPauseSilencesTheEngine) {
    startRun(0, 0.0f);
    EXPECT_EQ(loudest("drive", 5), 0.0f);
    rt.setTimeScale(0.0f);
    EXPECT_EQ(loudest("engine_car", 5), 0.0f);
    rt.setTimeScale(1.0f);
    EXPECT_GT(loudest("engine_car", 5), 0.0f);
}

}  // namespace
}  // namespace ll
#endif
