#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace ll {

class Log;

enum class Reachability { NotReachable = 0, CarrierData = 1, LocalNetwork = 2 };

struct LocalDate {
    int year = 1970, month = 1, day = 1;
    bool operator==(const LocalDate&) const = default;
    // Days since 1970-01-01, for comparing dates.
    long dayNumber() const;
    static bool parse(const std::string& text, LocalDate& out);  // YYYY-MM-DD
    std::string text() const;
};

// Device services: reachability, links, the application id, quitting, the local date,
// screen size and the graphics quality level.
class Device {
  public:
    explicit Device(Log& log) : log_(log) {}

    // From the operating system unless fixed by a script or a setting.
    Reachability reachability() const;
    void fixReachability(std::optional<Reachability> r) { fixedReach_ = r; }
    bool online() const { return reachability() != Reachability::NotReachable; }

    // Only https:// and market:// addresses are accepted. On the desktop an https address is
    // handed to xdg-open as a single argument, never through a shell; the rest is logged.
    bool openUrl(const std::string& url);
    void setOpensExternally(bool on) { external_ = on; }
    const std::string& lastOpenedUrl() const { return lastUrl_; }

    std::string applicationId;
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    LocalDate today() const;
    void fixDate(std::optional<LocalDate> d) { fixedDate_ = d; }

    // Screen: the window follows these; headless keeps them as state.
    int screenWidth = 1280, screenHeight = 720;
    bool fullScreen = false;
    // The player's settings the drawing and the mixer follow: the driving cameras' field of view
    // (degrees, without nitro) and the volume of every sound but the music.
    float fieldOfView = 50.0f;
    float effectsVolume = 1.0f;
    void setResolution(int w, int h, bool full);
    std::function<void(int, int, bool)> onResolutionChanged;

    // Graphics quality presets 0..5.
    int qualityLevel() const { return quality_; }
    void setQualityLevel(int level, bool applyExpensiveChanges = true);
    std::function<void(int)> onQualityChanged;

  private:
    Log& log_;
    std::optional<Reachability> fixedReach_;
    // The interfaces asked at most once a second: a scene load asks several times, and each
    // question is a dump of every interface from the kernel.
    mutable std::optional<Reachability> seenReach_;
    mutable std::chrono::steady_clock::time_point seenAt_;
    std::optional<LocalDate> fixedDate_;
    std::string lastUrl_;
    bool external_ = false;
    bool quitRequested_ = false;
    int quality_ = 3;
};

}  // namespace ll
