#pragma once
#include <string>

#include "app/Options.hpp"
#include "app/ReplayDriver.hpp"
#include "engine/core/Handle.hpp"
#include "engine/services/Input.hpp"

namespace ll {

class Button;
class Camera;
class Object;
class Runtime;
class ScriptRunner;
class Text;
struct Replay;

// Watching a saved run: it re-drives as it was recorded, at a pace the viewer picks, seen through
// the run's own chase camera or a free orbit camera around the vehicle. The player's keys and
// clicks go to the viewer alone, so nothing they do can change the run being shown.
//   Space pause   Up / Down faster / slower   C chase or orbit camera
//   Left / Right or a drag: orbit   W / S closer / further   R from the start   Escape leave
class ReplayViewer {
  public:
    static constexpr float kSpeeds[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
    static constexpr int kNormalSpeed = 2;
    // More recorded frames than this in one shown frame are dropped from the pace, not owed.
    static constexpr int kMostFramesShown = 16;

    ReplayViewer(Runtime& rt, const Replay& replay) : rt_(rt), replay_(replay) {}
    // Puts the run at its start; empty on success.
    std::string start();
    // One shown frame of realDt seconds: the viewer's input, then the recorded frames due.
    void update(float realDt);
    // --replay FILE in the window; `script` (may be empty) runs on the shown frames' clock.
    static int watch(Runtime& rt, const Replay& replay, const Options& opt, ScriptRunner& script);

    bool paused = false;
    int speed = kNormalSpeed;  // into kSpeeds
    bool orbit = false;
    float yaw = 0, pitch = 20, distance = 12;  // of the orbit camera, degrees and metres
    bool quit = false;
    int framesLastShown = 0;  // recorded frames run in the last update
    const ReplayDriver& driver() const { return driver_; }
    Camera* orbitCamera() const;
    Text* status() const;

  private:
    void controls(float dt);
    void buildOverlay();
    void placeOrbit();
    void showStatus();
    bool clicked(const Handle<Button>& b) const;
    Runtime& rt_;
    const Replay& replay_;
    ReplayDriver driver_;
    Input in_;
    double owed_ = 0;  // seconds of recording due but not yet run
    Handle<Object> overlay_, orbitObject_;
    Handle<Text> status_;
    Handle<Button> pauseButton_, slowerButton_, fasterButton_, cameraButton_, restartButton_;
};

}  // namespace ll
