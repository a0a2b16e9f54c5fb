// Replays: the file survives a round trip and refuses damage; recorded autopilot runs re-drive to
// the very step they finished at, and an edited or tampered run does not verify.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "app/ProgramRun.hpp"
#include "game/trial/Replay.hpp"

namespace ll {
namespace {

namespace fs = std::filesystem;

// A replay with varied values in its fields, shared by the format tests. It is built the same way
// each time, so tests can encode it separately and compare.
Replay sample() {
    Replay r;
    r.mode = "megaramp";
    r.level = 7;
    r.vehicle = 15;
    r.contentChecksum = 0x0123456789abcdefull;
    r.millis = 41230;
    r.gameTime = 12.345678901;
    r.unscaledTime = 13.5;
    r.physicsBacklog = 0.0066666;
    r.frameCount = 812;
    r.physicsSteps = 600;
    r.timeScale = 1;
    // A long run of equal frame times and then one that differs, so both a repeat and a change
    // pass through the file.
    for (int i = 0; i < 100; ++i) r.addFrame(1.0f / 60.0f);
    r.addFrame(0.02f);
    const uint32_t steer = r.controlIndex({"Canvas/Controls/Left", "VehicleStandardInput", "MySteer"});
    const uint32_t ok = r.controlIndex({"Canvas/Dialog#1/OK", "ObjectiveScript", "OKClicked"});
    // Asking again for a known control returns its first index and adds no entry, so the list
    // stays at two.
    EXPECT_EQ(r.controlIndex({"Canvas/Controls/Left", "VehicleStandardInput", "MySteer"}), steer);
    // The arguments cover none, float, integer, bool and text, with a negative number among them.
    // Frame 3 has two presses, one inside the frame and one not, so their order and that flag both
    // have to survive.
    r.presses = {{0, false, ok, {}},       {3, true, steer, -1.0f},           {3, false, steer, 0},
                 {40, false, steer, true}, {70, true, ok, std::string("go")}, {90, false, steer, -123456}};
    // Positions run from the origin to nearly 2000 along z, and the last two differ by only 0.001
    // in x.
    r.poses = {{{0.0f, 0.5f, 0.0f}, glm::quat(1, 0, 0, 0)},
               {{-12.3456f, 30.25f, 812.5f}, glm::normalize(glm::quat(0.3f, -0.2f, 0.9f, 0.1f))},
               {{-12.3446f, 29.0f, 1999.9996f}, glm::angleAxis(3.1f, glm::vec3(0, 1, 0))}};
    return r;
}

// The common reflected CRC-32, worked bit by bit over the first n bytes. It lets a test edit an
// encoded file and seal it again, so decoding gets past the checksum.
uint32_t crc32(const std::vector<uint8_t>& b, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= b[i];
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

TEST(ReplayFile, RoundTripsEveryField) {
    const Replay a = sample();
    Replay b;
    std::string why;
    ASSERT_EQ(Replay::decode(a.encode(), b, why), Replay::Read::Ok) << why;
    EXPECT_EQ(b.mode, a.mode);
    EXPECT_EQ(b.level, a.level);
    EXPECT_EQ(b.vehicle, a.vehicle);
    EXPECT_EQ(b.contentChecksum, a.contentChecksum);
    EXPECT_EQ(b.millis, a.millis);
    EXPECT_EQ(b.gameTime, a.gameTime);
    EXPECT_EQ(b.physicsBacklog, a.physicsBacklog);
    EXPECT_EQ(b.frameCount, a.frameCount);
    EXPECT_EQ(b.physicsSteps, a.physicsSteps);
    EXPECT_EQ(b.frames(), 101u);
    // Frames count from 1 here: the hundredth is the last of the equal ones and 101 is the odd
    // one.
    EXPECT_EQ(b.dtOfFrame(100), 1.0f / 60.0f);
    EXPECT_EQ(b.dtOfFrame(101), 0.02f);
    ASSERT_EQ(b.controls.size(), 2u);
    EXPECT_TRUE(b.controls[1] == a.controls[1]);
    ASSERT_EQ(b.presses.size(), a.presses.size());
    for (size_t i = 0; i < a.presses.size(); ++i) {
        EXPECT_EQ(b.presses[i].frame, a.presses[i].frame) << i;
        EXPECT_EQ(b.presses[i].inFrame, a.presses[i].inFrame) << i;
        EXPECT_EQ(b.presses[i].control, a.presses[i].control) << i;
        EXPECT_EQ(b.presses[i].arg, a.presses[i].arg) << i;
    }
    ASSERT_EQ(b.poses.size(), a.poses.size());
    for (size_t i = 0; i < a.poses.size(); ++i) {
        // Poses need not come back bit for bit: a thousandth of a unit is allowed in position and
        // about half a degree in rotation. abs accepts a quaternion with its sign flipped, which
        // is the same rotation.
        EXPECT_LT(glm::distance(b.poses[i].position, a.poses[i].position), 0.001f) << i;
        EXPECT_GT(std::abs(glm::dot(b.poses[i].rotation, a.poses[i].rotation)), 0.99999f) << i;
    }
}

// Files of the first format (no poses) are still read; they re-drive, with no ghost to show.
TEST(ReplayFile, FirstFormatFilesStillRead) {
    Replay a = sample();
    a.poses.clear();
    std::vector<uint8_t> bytes = a.encode();
    bytes[4] = 1;                  // the format
    // With no poses the list is a single byte, sitting just before the four checksum bytes. It has
    // to go before the checksum is worked out.
    bytes.erase(bytes.end() - 5);  // the empty pose list
    const uint32_t c = crc32(bytes, bytes.size() - 4);
    // The checksum is stored lowest byte first, over everything before it.
    for (int k = 0; k < 4; ++k) bytes[bytes.size() - 4 + size_t(k)] = uint8_t(c >> (8 * k));
    Replay b;
    std::string why;
    ASSERT_EQ(Replay::decode(bytes, b, why), Replay::Read::Ok) << why;
    EXPECT_EQ(b.presses.size(), a.presses.size());
    EXPECT_TRUE(b.poses.empty());
    Replay::Pose p;
    EXPECT_FALSE(b.poseAt(3, p));
    // The checksum is not renewed this time, so getting NewerVersion also shows that the format
    // number is judged before the checksum.
    bytes[4] = 3;
    EXPECT_EQ(Replay::decode(bytes, b, why), Replay::Read::NewerVersion);
}

TEST(ReplayFile, PosesBetweenSamplesAreInterpolated) {
    Replay r;
    // Samples lie two physics steps apart, so the second pose belongs to step 2.
    r.poses = {{{0, 0, 0}, glm::quat(1, 0, 0, 0)},
               {{2, 0, 4}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))}};
    struct Case {
        double step;
        glm::vec3 at;
        float degrees;
    };
    // Step 1.5 is three quarters of the way: x 1.5, z 3 and 67.5 degrees. Steps before the first
    // sample or after the last hold the end pose instead of running on.
    for (const Case& c : {Case{-5, {0, 0, 0}, 0}, Case{0, {0, 0, 0}, 0}, Case{1, {1, 0, 2}, 45},
                          Case{1.5, {1.5f, 0, 3}, 67.5f}, Case{2, {2, 0, 4}, 90}, Case{40, {2, 0, 4}, 90}}) {
        SCOPED_TRACE(c.step);
        Replay::Pose p;
        ASSERT_TRUE(r.poseAt(c.step, p));
        EXPECT_LT(glm::distance(p.position, c.at), 1e-5f);
        EXPECT_NEAR(glm::degrees(glm::angle(p.rotation)), c.degrees, 0.01f);
    }
}

TEST(ReplayFile, EveryCutAndEveryChangedByteIsRefused) {
    const std::vector<uint8_t> bytes = sample().encode();
    Replay r;
    std::string why;
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_NE(Replay::decode(cut, r, why), Replay::Read::Ok) << "cut at " << n;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> bad = bytes;
        // Flips a single bit, which a CRC-32 is certain to notice. The error may differ with the
        // byte hit, so the test only asks that the result is not Ok.
        bad[i] ^= 0x10;
        EXPECT_NE(Replay::decode(bad, r, why), Replay::Read::Ok) << "byte " << i;
    }
    // Foreign data gets an answer of its own, apart from damage.
    EXPECT_EQ(Replay::decode({'P', 'K', 3, 4, 0, 0, 0, 0}, r, why), Replay::Read::NotAReplay);
}

// A recorded autopilot run, and the replay file it saved.
struct Recorded {
    // Kept as printed text, so it can be compared with the verifier's output without rounding. It
    // stays empty if the run printed no trial line.
    std::string trialSeconds;
    fs::path best;
};

Recorded record(const std::string& mode, const std::string& level, const fs::path& dir) {
    auto r = test::runProgram({"--headless", "--data-dir", dir.string(), "--autoplay", mode, level});
    // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one. Callers have to check what they get.
    EXPECT_EQ(r.status, 0) << r.output;
    std::smatch m;
    Recorded out;
    if (std::regex_search(r.output, m, std::regex(R"(trial: \S+ \d+ vehicle 0 (\d+\.\d\d) s)")))
        out.trialSeconds = m[1];
    char name[64];
    // The level is padded to two digits, as in ladder-01-v0-best.llreplay.
    std::snprintf(name, sizeof name, "%s-%02d-v0-best.llreplay", mode.c_str(), std::atoi(level.c_str()));
    out.best = dir / "replays" / name;
    EXPECT_TRUE(fs::exists(out.best)) << r.output;
    EXPECT_NE(r.output.find("replay: " + (dir / "replays" / "runs").string()), std::string::npos) << r.output;
    return out;
}

// One mode a test, so each recorded run has a test's time of its own on a busy machine.
class ReplayProgram : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(ReplayProgram, RecordedRunsVerifyAndTamperedOnesDoNot) {
    {
        const auto& [mode, level] = GetParam();
        SCOPED_TRACE(mode);
        const fs::path dir = test::freshDir("replay-" + mode);
        const Recorded rec = record(mode, level, dir);
        ASSERT_FALSE(rec.trialSeconds.empty());
        // Holds the printed list of records, to compare after the replay has been checked.
        const std::string cashBefore = test::runProgram({"--records", "--data-dir", dir.string()}).output;

        auto ok = test::runProgram({"--headless", "--replay", rec.best.string(), "--data-dir", dir.string()});
        EXPECT_EQ(ok.status, 0) << ok.output;
        // The whole output must be this one line, with the time the recorded run printed. Exit
        // status is 0 for a verified run, 1 for one that drives differently and 2 for a file that
        // cannot be used.
        EXPECT_EQ(ok.output, "verified " + rec.trialSeconds + "\n");
        // Checking a run saves nothing: the records are as they were.
        EXPECT_EQ(test::runProgram({"--records", "--data-dir", dir.string()}).output, cashBefore);

        // One byte changed, in the middle of the presses.
        std::ifstream in(rec.best, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> bad = bytes;
        bad[bad.size() * 2 / 3] ^= 0x01;
        const fs::path tampered = dir / "tampered.llreplay";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the program reads it.
        std::ofstream(tampered, std::ios::binary)
            .write(reinterpret_cast<const char*>(bad.data()), long(bad.size()));
        auto t = test::runProgram({"--headless", "--replay", tampered.string()});
        EXPECT_EQ(t.status, 2) << t.output;
        EXPECT_NE(t.output.find("damaged"), std::string::npos) << t.output;

        // A well-formed file with the presses a frame late drives another run.
        Replay r;
        std::string why;
        ASSERT_EQ(Replay::load(rec.best, r, why), Replay::Read::Ok) << why;
        // Saving writes a fresh checksum, so this file reads as sound and only driving it again
        // can show the difference.
        for (auto& p : r.presses) ++p.frame;
        const fs::path late = dir / "late.llreplay";
        ASSERT_TRUE(r.save(late, why)) << why;
        auto l = test::runProgram({"--headless", "--replay", late.string()});
        EXPECT_EQ(l.status, 1) << l.output;
        EXPECT_NE(l.output.find("differs: "), std::string::npos) << l.output;

        // Without the presses the vehicle never leaves the start.
        r.presses.clear();
        const fs::path idle = dir / "idle.llreplay";
        ASSERT_TRUE(r.save(idle, why)) << why;
        // A run that never finishes also ends with status 1, but with its own message.
        auto i = test::runProgram({"--headless", "--replay", idle.string()});
        EXPECT_EQ(i.status, 1) << i.output;
        EXPECT_NE(i.output.find("did not reach the finish"), std::string::npos) << i.output;
    }
}

// The mode alone names both the test and its folder, so a second level of the same mode would need
// more in both names.
INSTANTIATE_TEST_SUITE_P(Modes, ReplayProgram,
                         ::testing::Values(std::pair<std::string, std::string>{"ladder", "1"},
                                           std::pair<std::string, std::string>{"megaramp", "1"},
                                           std::pair<std::string, std::string>{"free", "1"}),
                         [](const auto& info) { return info.param.first; });

TEST(ReplayProgramContent, OtherContentOrNoReplayStopsBeforeAnythingRuns) {
    const fs::path dir = test::freshDir("replay-content");
    const Recorded rec = record("ladder", "1", dir);
    // The same content with the level's track moved a little.
    const fs::path content = dir / "content";
    // Works on a copy, so the content used by other tests stays as it is.
    fs::copy(LOOPLINE_CONTENT_DIR, content, fs::copy_options::recursive);
    std::ifstream in(content / "levels/ladder/01.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same path is written again below.
    in.close();
    const size_t at = text.find("\"timeLimit\": ");
    ASSERT_NE(at, std::string::npos);
    // Brings its own trailing comma, so the JSON stays well formed and the refusal comes from
    // changed content, not from a parse error.
    text.insert(at, "\"fallHeight\": -31, ");
    test::writeFile(content / "levels/ladder/01.json", text);
    auto r =
        test::runProgram({"--headless", "--replay", rec.best.string(), "--content-dir", content.string()});
    // The replay carries a checksum of the content it was driven on, and a mismatch counts as an
    // unusable file, not as a run that differs.
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("other content"), std::string::npos) << r.output;

    test::writeFile(dir / "notes.llreplay", "these are not the inputs you are looking for");
    auto n = test::runProgram({"--headless", "--replay", (dir / "notes.llreplay").string()});
    EXPECT_EQ(n.status, 2);
    // The full message is compared, path included, so nothing else may be printed.
    EXPECT_EQ(n.output, "loopline: " + (dir / "notes.llreplay").string() + ": not a Loopline replay\n");
    auto m = test::runProgram({"--headless", "--replay", (dir / "missing.llreplay").string()});
    EXPECT_EQ(m.status, 2);
}

}  // namespace
}  // namespace ll
