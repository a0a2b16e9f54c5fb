/*
 * Checks the synthesised sound clips and the mixer that plays them, with no audio device; built
 * only when LOOPLINE_HAS_WINDOW is defined. Tests change AudioSource components, then run game
 * frames, each followed by a mixer sync. That sync is where the mixer picks up plays, stops,
 * volumes and vanished sources, so a change shows in the voice count only after at least one
 * frame. Tests that need actual samples then call mix, which fills a buffer of interleaved left
 * and right values.
 */
#ifdef LOOPLINE_HAS_WINDOW
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Registry.hpp"
#include "engine/core/Runtime.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/services/Log.hpp"
#include "render/AudioMixer.hpp"
#include "render/ClipSynth.hpp"

namespace ll {
namespace {

TEST(ClipSynth, MakesEveryNamedClipAndLoopsTheLoops) {
    struct Case {
        const char* name;
        bool loop;
        float minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"engine", true, 0.5f, 2},       {"music", true, 8, 30},        {"checkpoint", false, 0.1f, 1},
        {"finish", false, 0.5f, 3},      {"fail", false, 0.5f, 3},      {"crash", false, 0.2f, 2},
        {"nitro", false, 0.3f, 2},       {"click", false, 0.01f, 0.2f}, {"drive", true, 8, 30},
        {"engine_car", true, 0.5f, 2},   {"engine_bus", true, 0.5f, 2}, {"engine_bike", true, 0.5f, 2},
        {"engine_plane", true, 0.5f, 2}, {"tyres", true, 0.3f, 2},      {"impact", false, 0.1f, 1},
        {"landing", false, 0.1f, 1},     {"hurdle", false, 0.2f, 2},    {"glass", false, 0.2f, 2},
        {"shift", false, 0.02f, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = ClipSynth::make(c.name);
        // Fatal, because the checks below read through the pointer.
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->loopable, c.loop);
        // Clips have one channel, so the sample count divided by the rate is the length in
        // seconds.
        float seconds = static_cast<float>(clip->samples.size()) / ClipSynth::kRate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        float peak = 0;
        for (size_t i = 0; i < clip->samples.size(); ++i) peak = std::max(peak, std::abs(clip->at(i)));
        EXPECT_GT(peak, 0.02f);  // audible
        EXPECT_LE(peak, 1.0f);
        if (c.loop) {
            // No click where the loop wraps.
            EXPECT_LT(std::abs(clip->at(clip->samples.size() - 1) - clip->at(0)), 0.1f);
        }
    }
    EXPECT_FALSE(ClipSynth::make("no-such-sound"));
}

// The mixer takes the runtime's log when it is constructed, so rt has to be declared before it; it
// is then also destroyed after it.
class AudioMixerTest : public ::testing::Test {
  protected:
    void SetUp() override { rt.log().setEchoLevel(LogLevel::Off); }
    // Creates an object named after its clip and sets the source up, but leaves it to the test to
    // call play().
    AudioSource& source(const char* clip, bool loop) {
        auto& s = rt.createObject(clip).addComponent<AudioSource>();
        s.clip = clip;
        s.loop = loop;
        return s;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            rt.frame(1.0f / 60.0f);
            // Syncs after the game frame with the same time step, so the mixer's clock keeps pace
            // with game time.
            mixer.sync(rt, 1.0f / 60.0f);
        }
    }
    Runtime rt;
    AudioMixer mixer{rt.log()};  // no device: the silent timing path
};

TEST_F(AudioMixerTest, OneShotEndsWhenPlayedOutAndLoopsKeepGoing) {
    auto& click = source("click", false);  // 0.04 s
    auto& engine = source("engine", true);
    frames(1);
    click.play();
    engine.play();
    frames(1);
    EXPECT_EQ(mixer.voiceCount(), 2u);
    EXPECT_TRUE(click.isPlaying());
    // Seven frames since play() make about 0.117 s, well past the 0.04 s click, while the loop
    // keeps its voice.
    frames(6);
    EXPECT_FALSE(click.isPlaying());
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_EQ(mixer.voiceCount(), 1u);

    engine.stop();
    frames(1);
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST_F(AudioMixerTest, PlayAgainRestartsAndUnknownClipsStillEnd) {
    auto& cp = source("checkpoint", false);  // 0.45 s
    cp.play();
    frames(20);  // 0.33 s
    cp.play();   // again before it ended: starts over
    frames(12);  // 0.53 s after the first start, 0.2 s after the second
    EXPECT_TRUE(cp.isPlaying());
    // Now 30 frames, 0.5 s, after the second start, longer than the 0.45 s clip. The check before
    // this shows the restart: 0.53 s after the first start the clip would already have been over.
    frames(18);
    EXPECT_FALSE(cp.isPlaying());

    auto& odd = source("no-such-sound", false);
    odd.play();
    // No clip exists under this name, yet the source must still report an end, or game code
    // waiting for it would wait forever.
    frames(3);
    EXPECT_FALSE(odd.isPlaying());
    EXPECT_TRUE(rt.log().contains("no-such-sound"));
}

TEST_F(AudioMixerTest, SourcesThatGoAwayOrSwitchOffFallSilent) {
    auto& music = source("music", true);
    music.play();
    frames(1);
    ASSERT_EQ(mixer.voiceCount(), 1u);
    music.object().setActive(false);
    frames(1);
    EXPECT_EQ(mixer.voiceCount(), 0u);
    EXPECT_TRUE(music.isPlaying());  // the state stays for the game to read
    // No second play() is needed: the source still counted as playing, so the next sync gives it a
    // voice again.
    music.object().setActive(true);
    frames(1);
    EXPECT_EQ(mixer.voiceCount(), 1u);
    // The music reference belongs to the destroyed object and must not be used from here on.
    rt.destroy(music.object());
    frames(2);
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST_F(AudioMixerTest, LongClipsNobodyPlaysAreDroppedAndComeBack) {
    // The menu music goes once a run has been driving a while; the running loop and the short
    // sounds stay, and the music plays again when asked.
    auto& music = source("music", true);
    auto& drive = source("drive", true);
    auto& click = source("click", false);
    music.play();
    click.play();
    frames(2);
    // Clips are cached once they are played, so drive does not count yet.
    ASSERT_EQ(mixer.cachedClips(), 2u);
    music.stop();
    drive.play();
    // Idle time is counted in syncs, and frames() makes one per frame.
    const int idle = static_cast<int>(AudioMixer::kIdleSyncs);
    frames(idle / 2);
    EXPECT_EQ(mixer.cachedClips(), 3u);  // not idle long enough yet
    // By now music has been idle for more than kIdleSyncs. Click has been silent about as long but
    // is short enough to stay, and drive is still playing.
    frames(idle + 60);
    EXPECT_EQ(mixer.cachedClips(), 2u);  // drive and click
    EXPECT_EQ(mixer.voiceCount(), 1u);
    music.play();
    frames(1);
    EXPECT_EQ(mixer.cachedClips(), 3u);
    ASSERT_EQ(mixer.voiceCount(), 2u);
    // 512 sample frames with a left and a right value each, 1024 floats.
    std::vector<float> out(2 * 512);
    mixer.mix(out.data(), 512);
    EXPECT_GT(mixer.peakOf("music"), 0.0f);
}

TEST_F(AudioMixerTest, MixPlaysTheClipAtItsOwnLevel) {
    // At the clip's own rate the mix is the clip times the volume, on both sides: the samples are
    // kept in 16 bits and must come back at full scale.
    auto& a = source("engine", true);
    a.volume = 0.5f;
    a.play();
    frames(1);
    // A second copy made for comparison, which relies on the synthesiser giving the same samples
    // for the same name.
    const auto clip = ClipSynth::make("engine");
    std::vector<float> out(2 * 512, 0.0f);
    mixer.mix(out.data(), 512);
    float loudest = 0;
    for (int i = 0; i < 512; ++i) {
        // Sample i of the mix matches sample i of the clip, so the first mix must start at the
        // very beginning of the clip, with no fade in.
        ASSERT_NEAR(out[2 * i], 0.5f * clip->at(static_cast<size_t>(i)), 1e-6f) << i;
        ASSERT_EQ(out[2 * i], out[2 * i + 1]);
        loudest = std::max(loudest, std::abs(out[2 * i]));
    }
    // Keeps the comparison from passing on silence alone.
    EXPECT_GT(loudest, 0.05f);
}

TEST_F(AudioMixerTest, MixFollowsVolumeAndStaysInRange) {
    auto& a = source("engine", true);
    auto& b = source("crash", false);
    a.play();
    b.play();
    frames(1);
    std::vector<float> out(2 * 512, 0.0f);
    mixer.mix(out.data(), 512);
    float loud = 0;
    for (float s : out) {
        // Two sources at once could add up to more than full scale; the mix has to stay within -1
        // to 1 all the same.
        ASSERT_LE(std::abs(s), 1.0f);
        loud = std::max(loud, std::abs(s));
    }
    EXPECT_GT(loud, 0.05f);

    a.volume = 0;
    b.volume = 0;
    // The new volumes reach the mixer with this sync; mixing straight away would not show them.
    frames(1);
    // Clears the earlier mix so that old samples cannot decide the silence check.
    std::fill(out.begin(), out.end(), 0.0f);
    mixer.mix(out.data(), 512);
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace ll
#endif
