#pragma once
#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/Value.hpp"

namespace ll {

// One run as the player drove it: where and with what, the clock at the scene load, then every
// press and release of a control, each at its frame, and the frame steps. The game is repeatable,
// so driving these inputs again from the same start gives the same run, step for step.
//
// File layout (little-endian): "LLRP", u16 format version, u8 mode (0 free, 1 ladder, 2 mega
// ramp), u8 level, u8 vehicle, u8 0, u64 content checksum, u32 run time in ms, the clock (f64
// game time, f64 unscaled time, f64 physics backlog, u64 frame count, u64 physics steps, f32 time
// scale), then varint-coded lists: controls (object path, class, operation), frame steps (run
// length, f32 seconds), presses (frame delta, control, in-frame flag and argument), then from
// format 2 the vehicle's poses (position in millimetres as deltas, rotation as four i16); a CRC-32
// of everything before it closes the file. Format 1 files carry no poses and still re-drive.
struct Replay {
    static constexpr uint16_t kVersion = 2;
    // A pose every this many physics steps of the run's clock: enough for a ghost to follow.
    static constexpr int kPoseEvery = 2;
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    struct Control {
        std::string path;  // object names from the root, "Canvas/Controls/Left"
        std::string className;
        std::string op;
        bool operator==(const Control&) const = default;
    };
    struct Press {
        uint32_t frame = 0;    // frames since the scene load: before frame+1, or inside frame
        bool inFrame = false;  // from the frame's UI pass (the player), else before the frame
        uint32_t control = 0;
        Value arg;
    };
    struct Steps {
        uint32_t count = 0;
        float dt = 0;
    };

    std::string mode = "ladder";
    int level = 1;
    int vehicle = 0;
    uint64_t contentChecksum = 0;
    uint32_t millis = 0;
    double gameTime = 0, unscaledTime = 0, physicsBacklog = 0;
    uint64_t frameCount = 0, physicsSteps = 0;
    float timeScale = 1;
    std::vector<Control> controls;
    std::vector<Steps> steps;
    std::vector<Press> presses;
    std::vector<Pose> poses;  // pose k: the vehicle after k * kPoseEvery steps of the run's clock

    // The vehicle after `step` steps of the clock, between the poses either side; false when
    // there are none. Past the last pose the vehicle stays there.
    bool poseAt(double step, Pose& out) const;

    uint32_t frames() const;
    float dtOfFrame(uint32_t frame) const;  // frame counted from 1
    void addFrame(float dt);
    uint32_t controlIndex(const Control& c);

    std::vector<uint8_t> encode() const;
    enum class Read { Ok, NotAReplay, Truncated, Damaged, NewerVersion };
    static Read decode(const std::vector<uint8_t>& bytes, Replay& out, std::string& why);
    static Read load(const std::filesystem::path& file, Replay& out, std::string& why);
    // Written to a temporary name, synced and renamed, so a crash leaves the old file or the new.
    bool save(const std::filesystem::path& file, std::string& why) const;
};

}  // namespace ll
