/*
 * Gives a physics test its own runtime and world, helpers that place boxes and vehicles in it, and
 * loops that advance time in frames of 1/60 second. gtest calls SetUp before each test body, so
 * the world is installed before the first object is made. Nothing moves until a test steps frames.
 */
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/Log.hpp"
#include "game/vehicles/VehicleBuilder.hpp"
#include "game/vehicles/VehicleSpec.hpp"
#include "physics/BoxCollider.hpp"
#include "physics/BulletPhysics.hpp"
#include "physics/Physics.hpp"
#include "physics/Rigidbody.hpp"

namespace ll::test {

// Counts the trigger contacts its object receives.
class TriggerCounter : public ComponentOf<TriggerCounter> {
  public:
    LL_CLASS(TriggerCounter)
    int enters = 0, exits = 0;
    // Keeps enters and exits in the order they came, as in "enter Crate", which the two counts
    // alone cannot show.
    std::vector<std::string> log;
    void onTriggerEnter(Object& o) override {
        ++enters;
        log.push_back("enter " + o.name);
    }
    void onTriggerExit(Object& o) override {
        ++exits;
        log.push_back("exit " + o.name);
    }
};

// 1 when the object stands upright, -1 on its roof.
inline float upright(const Object& o) {
    // The cosine of the tilt: 60 degrees gives 0.5, lying on a side 0. Turning about the vertical
    // does not change it.
    return glm::dot(o.rotation() * glm::vec3(0, 1, 0), glm::vec3(0, 1, 0));
}

// A Runtime with a Bullet world, driven frame by frame at 60 Hz.
class PhysicsTest : public ::testing::Test {
  public:
    Runtime rt;
    BulletPhysics* world = nullptr;

    void SetUp() override {
        rt.log().setEchoLevel(LogLevel::Off);
        world = &Physics::install(rt);
    }

    Object& box(const std::string& name, glm::vec3 at, glm::vec3 size, bool trigger = false) {
        Object& o = rt.createObject(name);
        o.setLocalPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    // A flat ground whose top is at y = 0.
    Object& ground(float extent = 3000.0f) { return box("Ground", {0, -0.5f, 0}, {extent, 1, extent}); }

    // Only bikes and planes get their own numbers; a car keeps the defaults of VehicleSpec.
    static VehicleSpec spec(VehicleKind kind) {
        VehicleSpec s;
        s.kind = kind;
        s.name = "Test";
        if (kind == VehicleKind::Bike) {
            s.size = {0.6f, 1.1f, 2.0f};
            s.mass = 200;
            s.engineForce = 1800;
            s.topSpeed = 34;
        } else if (kind == VehicleKind::Plane) {
            s.size = {7, 2, 6};
            s.mass = 900;
            s.engineForce = 12600;
            s.topSpeed = 60;
        }
        return s;
    }
    // A vehicle standing on flat ground at (x, 0, z), facing heading degrees.
    Object& vehicle(const VehicleSpec& s, glm::vec3 at = {0, 0, 0}, float heading = 0.0f) {
        Object& tpl = VehicleBuilder::build(rt, s);
        Object& v = rt.instantiate(tpl);
        // Starts 0.05 above the ride height, so the vehicle drops a little and needs a moment to
        // settle.
        v.setLocalPosition(at + glm::vec3(0, VehicleBuilder::rideHeight(s) + 0.05f, 0));
        v.setLocalRotation(glm::angleAxis(glm::radians(heading), glm::vec3(0, 1, 0)));
        return v;
    }
    void run(float seconds) {
        // Rounded, so a product just under a whole number loses no frame: 0.5 s gives 30.
        int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i) rt.frame(1.0f / 60.0f);
    }
    template <class F>
    void runWhile(float seconds, F&& each) {
        int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i) {
            // The frame comes first, so each sees its result, and inputs set there act from the
            // next frame on.
            rt.frame(1.0f / 60.0f);
            each();
        }
    }
};

}  // namespace ll::test
