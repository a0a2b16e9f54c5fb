#pragma once
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ll {

// The centre lines of the track pieces that chain (curves, spirals, slopes) and where every piece
// lets a vehicle off, so the loader, the scenery and the level tools lay pieces end to end alike.
class TrackPath {
  public:
    // A point of a centre line in the piece's own axes: the road's middle, its surface normal
    // (leaned by the bank) and the direction of travel.
    struct Sample {
        glm::vec3 centre, up, forward;
    };
    // A place on the track in the level's axes, with the heading a vehicle drives on there.
    struct Pose {
        glm::vec3 position{0.0f};
        float heading = 0.0f;  // degrees, 0 is +Z, 90 is +X
    };

    // Curves and spirals: bank and climb fade in and out over this many degrees of arc at most.
    static constexpr float kFadeDegrees = 45.0f;
    // A bank builds up by at most a degree per this many metres of road, on average.
    static constexpr float kBankMetres = 3.0f;
    // Free height a spiral leaves over the road of the turn under it, on top of its thickness.
    static constexpr float kSpiralHeadroom = 6.0f;

    // Curve, spiral or slope.
    static bool hasCentreLine(const std::string& type);
    static std::vector<Sample> centreLine(const nlohmann::json& piece);
    // Where a vehicle drives off the piece; false for a piece that is not driven along (a gate,
    // a zone, a hurdle).
    static bool exit(const nlohmann::json& piece, Pose& out);
    // The piece's own position and heading.
    static Pose entry(const nlohmann::json& piece);
    // Local point of a piece into the level's axes (the piece's yaw only).
    static glm::vec3 toLevel(const Pose& at, glm::vec3 local);

    // Share of the climb done at t (0..1 along the piece): level at both ends, a steady grade
    // between; `fade` is the share of the length over which the grade builds up and dies away.
    static float climb(float t, float fade);
    static float climbRate(float t, float fade);  // its derivative in t
    // Share of the bank at t: 0 at both ends, 1 between the fades, smooth in between.
    static float bankShare(float t, float fade);
    // The most a curve or spiral leans, in degrees: its bank, or less when the curve is too short
    // to build that bank up and take it down again.
    static float reachableBank(const nlohmann::json& piece);
    // Least height of a spiral's road under the turn over it (huge for one that never overlaps).
    static float turnClearance(const nlohmann::json& piece);
};

}  // namespace ll
