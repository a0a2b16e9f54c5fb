#include "render/ClipSynth.hpp"

#include <cmath>
#include <cstdint>

namespace ll {

namespace {

constexpr float kTau = 6.28318530718f;

struct Noise {
    uint32_t s = 0x12345678u;
    float next() {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        return static_cast<float>(s & 0xffffff) / 8388608.0f - 1.0f;
    }
};

int frames(float seconds) { return static_cast<int>(seconds * ClipSynth::kRate); }

// A sine tone with a soft attack and an exponential decay, added into out from start.
void tone(std::vector<float>& out, float start, float freq, float len, float gain, float decay, float harmonics = 0.3f) {
    int s0 = frames(start), n = frames(len);
    for (int i = 0; i < n && s0 + i < static_cast<int>(out.size()); ++i) {
        float t = static_cast<float>(i) / ClipSynth::kRate;
        float env = std::min(1.0f, t * 200.0f) * std::exp(-t * decay);
        float ph = kTau * freq * t;
        out[s0 + i] += gain * env * (std::sin(ph) + harmonics * std::sin(2 * ph) + harmonics * 0.4f * std::sin(3 * ph));
    }
}

float midi(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

std::shared_ptr<Clip> engine() {
    // 55 Hz and its 5 Hz wobble fit whole cycles in 1 s, so the loop has no click.
    auto c = std::make_shared<Clip>();
    c->loopable = true;
    c->samples.resize(ClipSynth::kRate);
    for (int i = 0; i < ClipSynth::kRate; ++i) {
        float t = static_cast<float>(i) / ClipSynth::kRate;
        float ph = kTau * 55.0f * t;
        float v = 0.5f * std::sin(ph) + 0.35f * std::sin(2 * ph + 0.3f * std::sin(kTau * 5 * t)) + 0.2f * std::sin(3 * ph) +
                  0.12f * std::sin(4 * ph) + 0.08f * std::sin(6 * ph);
        c->samples[i] = 0.35f * std::tanh(1.6f * v);
    }
    return c;
}

std::shared_ptr<Clip> music() {
    // Eight bars at 120 bpm: C, A minor, F, G, twice, with bass, a plucked arpeggio and a hat.
    const float beat = 0.5f;
    auto c = std::make_shared<Clip>();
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

}  // namespace

std::shared_ptr<const Clip> ClipSynth::make(const std::string& name) {
    if (name == "engine") return engine();
    if (name == "music") return music();
    auto c = std::make_shared<Clip>();
    auto& s = c->samples;
    Noise noise;
    if (name == "checkpoint") {
        s.assign(frames(0.45f), 0.0f);
        tone(s, 0.0f, 880.0f, 0.45f, 0.3f, 9.0f);
        tone(s, 0.09f, 1318.5f, 0.36f, 0.3f, 8.0f);
    } else if (name == "finish") {
        s.assign(frames(1.6f), 0.0f);
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) tone(s, i * 0.14f, midi(notes[i]), 1.6f - i * 0.14f, 0.2f, i == 3 ? 2.0f : 6.0f);
    } else if (name == "fail") {
        s.assign(frames(1.2f), 0.0f);
        const int notes[] = {67, 63, 60};
        for (int i = 0; i < 3; ++i) tone(s, i * 0.25f, midi(notes[i]), 1.2f - i * 0.25f, 0.25f, i == 2 ? 2.5f : 7.0f, 0.6f);
    } else if (name == "crash") {
        s.assign(frames(0.8f), 0.0f);
        float low = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = static_cast<float>(i) / kRate;
            low += 0.08f * (noise.next() - low);
            s[i] = (0.6f * noise.next() * std::exp(-t * 9.0f) + 1.5f * low * std::exp(-t * 4.0f) +
                    0.5f * std::sin(kTau * 60.0f * t) * std::exp(-t * 10.0f)) * 0.6f;
        }
    } else if (name == "nitro") {
        s.assign(frames(1.0f), 0.0f);
        float lp = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            float t = static_cast<float>(i) / kRate;
            float k = 0.02f + 0.25f * t;  // the hiss opens up
            lp += k * (noise.next() - lp);
            float env = std::min(1.0f, t * 10.0f) * std::exp(-t * 2.0f);
            s[i] = 0.7f * lp * env;
        }
    } else if (name == "click") {
        s.assign(frames(0.04f), 0.0f);
        tone(s, 0.0f, 1800.0f, 0.04f, 0.25f, 90.0f, 0.0f);
    } else {
        return nullptr;
    }
    return c;
}

}  // namespace ll
