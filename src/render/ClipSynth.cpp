#include "render/ClipSynth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace ll {

namespace {

constexpr float kTau = 6.28318530718f;

// A clip as it is synthesised, in floats; it is kept in 16 bits.
struct Raw {
    std::vector<float> samples;
    bool loopable = false;
};

struct Noise {
    uint32_t s = 0x12345678u;
    float next() {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        return static_cast<float>(s & 0xffffff) / 8388608.0f - 1.0f;
    }
};

int frames(float seconds) {
    return static_cast<int>(seconds * ClipSynth::kRate);
}

// A sine tone with a soft attack and an exponential decay, added into out from start.
void tone(std::vector<float>& out, float start, float freq, float len, float gain, float decay,
          float harmonics = 0.3f) {
    int s0 = frames(start), n = frames(len);
    for (int i = 0; i < n && s0 + i < static_cast<int>(out.size()); ++i) {
        float t = static_cast<float>(i) / ClipSynth::kRate;
        float env = std::min(1.0f, t * 200.0f) * std::exp(-t * decay);
        float ph = kTau * freq * t;
        out[s0 + i] +=
            gain * env * (std::sin(ph) + harmonics * std::sin(2 * ph) + harmonics * 0.4f * std::sin(3 * ph));
    }
}

float midi(int note) {
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

std::unique_ptr<Raw> engine() {
    // 55 Hz and its 5 Hz wobble fit whole cycles in 1 s, so the loop has no click.
    auto c = std::make_unique<Raw>();
    c->loopable = true;
    c->samples.resize(ClipSynth::kRate);
    for (int i = 0; i < ClipSynth::kRate; ++i) {
        float t = static_cast<float>(i) / ClipSynth::kRate;
        float ph = kTau * 55.0f * t;
        float v = 0.5f * std::sin(ph) + 0.35f * std::sin(2 * ph + 0.3f * std::sin(kTau * 5 * t)) +
                  0.2f * std::sin(3 * ph) + 0.12f * std::sin(4 * ph) + 0.08f * std::sin(6 * ph);
        c->samples[i] = 0.35f * std::tanh(1.6f * v);
    }
    return c;
}

std::unique_ptr<Raw> music() {
    // Eight bars at 120 bpm: C, A minor, F, G, twice, with bass, a plucked arpeggio and a hat.
    const float beat = 0.5f;
    auto c = std::make_unique<Raw>();
    c->loopable = true;
    const int total = frames(beat * 32);
    c->samples.assign(total + frames(2.0f), 0.0f);
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    Noise noise;
    for (int bar = 0; bar < 8; ++bar) {
        const int* ch = chords[bar % 4];
        float t0 = bar * 4 * beat;
        tone(c->samples, t0, midi(ch[0] - 24), beat * 2, 0.22f, 1.5f, 0.5f);
        tone(c->samples, t0 + beat * 2, midi(ch[0] - 24), beat * 2, 0.18f, 1.5f, 0.5f);
        for (int k = 0; k < 8; ++k) {
            int note = ch[k % 3] + (k >= 4 ? 12 : 0);
            tone(c->samples, t0 + k * beat * 0.5f, midi(note), beat * 0.5f, 0.09f, 7.0f, 0.2f);
        }
        for (int k = 0; k < 8; ++k) {
            int s0 = frames(t0 + k * beat * 0.5f);
            for (int i = 0; i < frames(0.03f); ++i)
                c->samples[s0 + i] += 0.03f * noise.next() * std::exp(-i / 300.0f);
        }
    }
    // The tails that ring past the end are folded onto the start, so the loop has no seam.
    for (size_t i = total; i < c->samples.size(); ++i) c->samples[i - total] += c->samples[i];
    c->samples.resize(total);
    return c;
}

// An engine loop of one second: whole cycles of `base` Hz and of the wobble, so it repeats without
// a seam. `odd` favours odd harmonics (a lumpy twin or a diesel), `buzz` adds a rasp on top.
std::unique_ptr<Raw> engineVoice(float base, float wobble, float odd, float buzz, float drive) {
    auto c = std::make_unique<Raw>();
    c->loopable = true;
    c->samples.resize(ClipSynth::kRate);
    for (int i = 0; i < ClipSynth::kRate; ++i) {
        float t = static_cast<float>(i) / ClipSynth::kRate;
        float ph = kTau * base * t;
        float w = 0.25f * std::sin(kTau * wobble * t);
        float v = 0.55f * std::sin(ph) + 0.3f * std::sin(2 * ph + w) + odd * std::sin(3 * ph) +
                  0.15f * std::sin(4 * ph + w) + odd * 0.5f * std::sin(5 * ph) +
                  buzz * std::sin(8 * ph + 2 * w) + buzz * 0.6f * std::sin(11 * ph);
        c->samples[i] = 0.32f * std::tanh(drive * v);
    }
    return c;
}

// Looped noise through a band of two one-pole filters; the end is cross-faded into the start.
std::unique_ptr<Raw> noiseLoop(float seconds, float lowCut, float highCut, float gain) {
    auto c = std::make_unique<Raw>();
    c->loopable = true;
    const int n = frames(seconds), fade = frames(0.05f);
    std::vector<float> raw(n + fade);
    Noise noise;
    float lo = 0, hi = 0;
    for (auto& x : raw) {
        float r = noise.next();
        hi += highCut * (r - hi);
        lo += lowCut * (hi - lo);
        x = std::clamp((hi - lo) * gain, -0.9f, 0.9f);
    }
    c->samples.assign(raw.begin(), raw.begin() + n);
    for (int i = 0; i < fade; ++i) {
        float k = static_cast<float>(i) / fade;
        c->samples[i] = c->samples[i] * k + raw[n + i] * (1 - k);
    }
    return c;
}

// The driving loop: eight bars at 128 bpm in A minor, with a pushing bass, a stab on the
// off-beats, kick and hat. Tails past the end are folded onto the start, as in the menu loop.
std::unique_ptr<Raw> driveMusic() {
    const float beat = 60.0f / 128.0f;
    auto c = std::make_unique<Raw>();
    c->loopable = true;
    const int total = frames(beat * 32);
    c->samples.assign(total + frames(1.5f), 0.0f);
    const int roots[8] = {57, 57, 53, 53, 55, 55, 52, 52};
    const int thirds[8] = {60, 60, 57, 57, 59, 59, 56, 56};
    Noise noise;
    for (int bar = 0; bar < 8; ++bar) {
        float t0 = bar * 4 * beat;
        for (int k = 0; k < 8; ++k)  // eighth-note bass
            tone(c->samples, t0 + k * beat * 0.5f, midi(roots[bar] - 24 + (k == 7 ? 12 : 0)), beat * 0.5f,
                 0.16f, 9.0f, 0.7f);
        for (int k = 0; k < 4; ++k) {  // off-beat stabs
            float t = t0 + (k + 0.5f) * beat;
            tone(c->samples, t, midi(roots[bar]), beat * 0.4f, 0.05f, 12.0f, 0.4f);
            tone(c->samples, t, midi(thirds[bar]), beat * 0.4f, 0.05f, 12.0f, 0.4f);
            tone(c->samples, t, midi(roots[bar] + 7), beat * 0.4f, 0.05f, 12.0f, 0.4f);
        }
        if (bar % 2 == 1)  // a short lead answer every second bar
            for (int k = 0; k < 3; ++k)
                tone(c->samples, t0 + (2 + k * 0.5f) * beat,
                     midi(roots[bar] + 12 +
                          (k == 1   ? 3
                           : k == 2 ? 7
                                    : 0)),
                     beat * 0.5f, 0.06f, 6.0f, 0.25f);
        for (int k = 0; k < 4; ++k) {  // kick on every beat
            int s0 = frames(t0 + k * beat);
            for (int i = 0; i < frames(0.18f); ++i) {
                float t = static_cast<float>(i) / ClipSynth::kRate;
                c->samples[s0 + i] +=
                    0.3f * std::sin(kTau * (50.0f + 90.0f * std::exp(-t * 30.0f)) * t) * std::exp(-t * 18.0f);
            }
        }
        for (int k = 0; k < 8; ++k) {  // hat on the eighths
            int s0 = frames(t0 + k * beat * 0.5f);
            float g = k % 2 ? 0.035f : 0.02f;
            float prev = 0;
            for (int i = 0; i < frames(0.04f); ++i) {
                float r = noise.next();
                c->samples[s0 + i] += g * (r - prev) * std::exp(-i / 250.0f);
                prev = r;
            }
        }
    }
    for (size_t i = total; i < c->samples.size(); ++i) c->samples[i - total] += c->samples[i];
    c->samples.resize(total);
    return c;
}

// A decaying burst: low thud plus filtered noise; `low` is the thud's pitch.
void thud(std::vector<float>& s, float low, float noiseGain, float thudGain, float decay, Noise& noise) {
    float lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / ClipSynth::kRate;
        lp += 0.05f * (noise.next() - lp);
        float f = low * (1.0f + 1.5f * std::exp(-t * 25.0f));
        s[i] += thudGain * std::sin(kTau * f * t) * std::exp(-t * decay) +
                noiseGain * lp * 4.0f * std::exp(-t * decay * 1.5f);
    }
}

std::unique_ptr<Raw> synth(const std::string& name) {
    if (name == "engine") return engine();
    if (name == "music") return music();
    if (name == "drive") return driveMusic();
    // One voice per vehicle kind; the game bends their pitch with the revs.
    if (name == "engine_car") return engineVoice(60.0f, 6.0f, 0.2f, 0.05f, 1.6f);
    if (name == "engine_bus") return engineVoice(38.0f, 2.0f, 0.35f, 0.12f, 2.2f);
    if (name == "engine_bike") return engineVoice(75.0f, 15.0f, 0.3f, 0.14f, 2.0f);
    if (name == "engine_plane") return engineVoice(50.0f, 25.0f, 0.15f, 0.2f, 1.4f);
    if (name == "tyres") return noiseLoop(1.0f, 0.08f, 0.35f, 0.8f);
    auto c = std::make_unique<Raw>();
    auto& s = c->samples;
    Noise noise;
    if (name == "checkpoint") {
        s.assign(frames(0.45f), 0.0f);
        tone(s, 0.0f, 880.0f, 0.45f, 0.3f, 9.0f);
        tone(s, 0.09f, 1318.5f, 0.36f, 0.3f, 8.0f);
    } else if (name == "finish") {
        s.assign(frames(1.6f), 0.0f);
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i)
            tone(s, i * 0.14f, midi(notes[i]), 1.6f - i * 0.14f, 0.2f, i == 3 ? 2.0f : 6.0f);
    } else if (name == "fail") {
        s.assign(frames(1.2f), 0.0f);
        const int notes[] = {67, 63, 60};
        for (int i = 0; i < 3; ++i)
            tone(s, i * 0.25f, midi(notes[i]), 1.2f - i * 0.25f, 0.25f, i == 2 ? 2.5f : 7.0f, 0.6f);
    } else if (name == "crash") {
        s.assign(frames(0.8f), 0.0f);
        float low = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = static_cast<float>(i) / ClipSynth::kRate;
            low += 0.08f * (noise.next() - low);
            s[i] = (0.6f * noise.next() * std::exp(-t * 9.0f) + 1.5f * low * std::exp(-t * 4.0f) +
                    0.5f * std::sin(kTau * 60.0f * t) * std::exp(-t * 10.0f)) *
                   0.6f;
        }
    } else if (name == "nitro") {
        s.assign(frames(1.0f), 0.0f);
        float lp = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = static_cast<float>(i) / ClipSynth::kRate;
            float k = 0.02f + 0.25f * t;  // the hiss opens up
            lp += k * (noise.next() - lp);
            float env = std::min(1.0f, t * 10.0f) * std::exp(-t * 2.0f);
            s[i] = 0.7f * lp * env;
        }
    } else if (name == "impact") {
        s.assign(frames(0.5f), 0.0f);
        thud(s, 70.0f, 0.5f, 0.45f, 11.0f, noise);
        tone(s, 0.0f, 420.0f, 0.3f, 0.08f, 18.0f, 0.8f);  // a bit of bodywork rattling
    } else if (name == "landing") {
        s.assign(frames(0.45f), 0.0f);
        thud(s, 48.0f, 0.25f, 0.6f, 9.0f, noise);
    } else if (name == "hurdle") {
        // A metal clang and a low buzz: something was hit and a try is gone.
        s.assign(frames(0.7f), 0.0f);
        thud(s, 60.0f, 0.4f, 0.35f, 10.0f, noise);
        tone(s, 0.0f, 523.0f, 0.6f, 0.14f, 6.0f, 0.9f);
        tone(s, 0.0f, 741.0f, 0.6f, 0.1f, 7.0f, 0.6f);
        tone(s, 0.12f, 110.0f, 0.5f, 0.16f, 5.0f, 1.0f);
    } else if (name == "glass") {
        s.assign(frames(0.9f), 0.0f);
        float prev = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = static_cast<float>(i) / ClipSynth::kRate;
            float r = noise.next();
            s[i] = 0.5f * (r - prev) * std::exp(-t * 7.0f);  // bright crackle
            prev = r;
        }
        const float pings[] = {2637.0f, 3136.0f, 3951.0f, 2349.0f, 4699.0f, 2960.0f};
        for (int k = 0; k < 6; ++k) tone(s, 0.03f + 0.07f * k, pings[k], 0.4f, 0.06f, 14.0f, 0.1f);
    } else if (name == "shift") {
        s.assign(frames(0.08f), 0.0f);
        thud(s, 180.0f, 0.3f, 0.25f, 60.0f, noise);
    } else if (name == "click") {
        s.assign(frames(0.04f), 0.0f);
        tone(s, 0.0f, 1800.0f, 0.04f, 0.25f, 90.0f, 0.0f);
    } else {
        return nullptr;
    }
    return c;
}

}  // namespace

std::shared_ptr<const Clip> ClipSynth::make(const std::string& name) {
    const std::unique_ptr<Raw> raw = synth(name);
    if (!raw) return nullptr;
    auto c = std::make_shared<Clip>();
    c->loopable = raw->loopable;
    c->samples.resize(raw->samples.size());
    for (size_t i = 0; i < raw->samples.size(); ++i)
        c->samples[i] =
            static_cast<int16_t>(std::lround(std::clamp(raw->samples[i], -1.0f, 1.0f) * Clip::kFull));
    return c;
}

}  // namespace ll
