/*
 * Plays the game's audio sources through SDL. SDL's audio thread calls mix to add the voices into
 * a stereo buffer, and sync, run by the game, matches the voices to the live sources. Both use
 * voices_, so sync holds the device lock while it works. A one-shot that runs out is only marked
 * done; the next sync removes it and tells its source. Without a device, sync moves the voices on
 * itself.
 */
#include "render/AudioMixer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.hpp"
#include "engine/services/AudioSource.hpp"
#include "engine/services/Device.hpp"
#include "engine/services/Log.hpp"

namespace ll {

namespace {
void callback(void* self, Uint8* stream, int len) {
    auto* out = reinterpret_cast<float*>(stream);
    // The length is in bytes and a frame is two floats, so 8192 bytes are 8192 / 8 = 1024 frames.
    const int frames = len / static_cast<int>(2 * sizeof(float));
    // The mix adds to what the buffer holds, so it has to start from silence.
    std::fill(out, out + frames * 2, 0.0f);
    static_cast<AudioMixer*>(self)->mix(out, frames);
}
}  // namespace

AudioMixer::~AudioMixer() {
    if (device_) {
        // Closing the device first ends the callback, which uses this object. With no device there
        // is nothing to undo, as a failed open has already shut the subsystem down.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool AudioMixer::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.info(std::string("No sound: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = ClipSynth::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = callback;
    want.userdata = this;
    // Only the rate may differ from the request; SDL converts the rest, so mix can count on stereo
    // floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        log_.info(std::string("No sound device: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Set before playback is started on the next line, because mix divides by it.
    outRate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioMixer::lock() {
    if (device_) SDL_LockAudioDevice(device_);
}
void AudioMixer::unlock() {
    if (device_) SDL_UnlockAudioDevice(device_);
}

std::shared_ptr<const Clip> AudioMixer::clip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) {
        it->second.used = syncs_;
        return it->second.clip;
    }
    auto c = ClipSynth::make(name);
    // A name without a clip is cached as null below, so it isn't synthesised again, and the insert
    // lets the warning through once per name.
    if (!c && unknown_.insert(name).second)
        log_.warning("No sound named \"" + name + "\"; it plays silently.");
    clips_[name] = {c, syncs_};
    return c;
}

void AudioMixer::forgetIdleClips() {
    // Clips still in use are stamped first, so a long loop doesn't lose its clip for having been
    // looked up long ago. Short clips and null entries are never dropped.
    for (auto& v : voices_)
        if (auto it = clips_.find(v.name); it != clips_.end()) it->second.used = syncs_;
    for (auto it = clips_.begin(); it != clips_.end();) {
        const Clip* c = it->second.clip.get();
        if (c && c->samples.size() >= kLongClip && syncs_ - it->second.used > kIdleSyncs)
            it = clips_.erase(it);
        else
            ++it;
    }
}

AudioMixer::Voice* AudioMixer::find(uint64_t id) {
    for (auto& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void AudioMixer::remove(uint64_t id) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                  voices_.end());
}

void AudioMixer::mix(float* out, int frames) {
    // Clip samples to advance per output frame at pitch 1. A device running at twice the clip rate
    // gives 0.5, so the clip keeps its speed.
    const double rateRatio = static_cast<double>(ClipSynth::kRate) / outRate_;
    for (auto& v : voices_) {
        v.peak = 0;
        if (v.done || !v.clip || v.clip->samples.empty()) {
            // With nothing to play, a one-shot ends at once, while a loop stays as a silent voice.
            v.done = v.done || !v.loop;
            continue;
        }
        const auto& s = v.clip->samples;
        const double n = static_cast<double>(s.size());
        const double step = std::clamp(v.pitch, 0.05f, 4.0f) * rateRatio;
        const float gain = std::clamp(v.volume, 0.0f, 1.0f) * masterVolume;
        const float scale = gain / Clip::kFull;
        if (gain <= 0.0f) {
            // Silent (a muted loop): keep its place without mixing it.
            v.position += step * frames;
            if (v.position >= n) {
                if (v.loop)
                    v.position = std::fmod(v.position, n);
                else
                    v.done = true;
            }
            continue;
        }
        float peak = 0;
        for (int i = 0; i < frames; ++i) {
            // Blends the two samples around the position: 10.25 gives three quarters of sample 10
            // and one quarter of sample 11. After the last sample a loop blends into its first,
            // and a one-shot repeats the last.
            size_t a = static_cast<size_t>(v.position);
            size_t b = a + 1 < s.size() ? a + 1 : (v.loop ? 0 : a);
            float f = static_cast<float>(v.position - static_cast<double>(a));
            const float sa = s[a], sb = s[b];
            float x = (sa + (sb - sa) * f) * scale;
            peak = std::max(peak, std::abs(x));
            out[2 * i] += x;
            out[2 * i + 1] += x;
            v.position += step;
            if (v.position >= n) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                // Keeps the overshoot so the loop doesn't drift: with 1000 samples, position
                // 1000.5 becomes 0.5, not 0.
                v.position = std::fmod(v.position, n);
            }
        }
        v.peak = peak;
    }
    // A gentle limiter instead of hard clipping when several sounds pile up.
    for (int i = 0; i < frames * 2; ++i) {
        // Below 0.8 the sum passes unchanged. Above, it bends towards 1 without exceeding it: 1.0
        // becomes 0.8 + 0.2 * tanh(1), about 0.95. The curve has slope 1 at 0.8, so there is no
        // kink where the two parts meet.
        float x = out[i];
        out[i] =
            std::abs(x) < 0.8f ? x : std::copysign(0.8f + 0.2f * std::tanh((std::abs(x) - 0.8f) * 5.0f), x);
    }
}

// The loudest level among the voices of this name in their last mix, or 0 when there are none.
float AudioMixer::peakOf(const std::string& name) const {
    float p = 0;
    for (const auto& v : voices_)
        if (v.name == name) p = std::max(p, v.peak);
    return p;
}

void AudioMixer::sync(Runtime& rt, float unscaledDt) {
    // Numbers this pass. Live sources are stamped with it, and entries left without the stamp are
    // removed at the end.
    ++syncs_;
    lock();
    if (!device_) {
        // No device: move the voices on by the frame's time so one-shots still end on time.
        for (auto& v : voices_) {
            if (v.done) continue;
            if (!v.clip || v.clip->samples.empty()) {
                v.done = !v.loop;
                continue;
            }
            const double n = static_cast<double>(v.clip->samples.size());
            v.position +=
                static_cast<double>(unscaledDt) * ClipSynth::kRate * std::clamp(v.pitch, 0.05f, 4.0f);
            if (v.position >= n) {
                if (v.loop)
                    v.position = std::fmod(v.position, n);
                else
                    v.done = true;
            }
        }
    }
    for (Component* c : rt.liveComponents()) {
        auto* src = dynamic_cast<AudioSource*>(c);
        if (!src || src->destroyed()) continue;
        Tracked& tr = tracked_[src];
        if (tr.seen == 0 || tr.life.expired()) {
            // A new source (or a new one at a freed address).
            if (tr.voice) remove(tr.voice);
            tr = {};
            tr.life = src->lifeToken();
            tr.playCount = src->playCount() - (src->isPlaying() ? 1 : 0);
        }
        tr.seen = syncs_;
        Voice* v = tr.voice ? find(tr.voice) : nullptr;
        const bool audible = src->isPlaying() && src->isActiveAndEnabled();
        if (!audible) {
            if (v) remove(tr.voice);
            tr.voice = 0;
        } else {
            // A changed play count means the source was started again while its voice still
            // sounded, so a new voice replaces the old one.
            if (!v || src->playCount() != tr.playCount) {
                if (v) remove(tr.voice);
                voices_.push_back({nextVoice_, clip(src->clip), src->clip});
                tr.voice = nextVoice_++;
                // Taken afresh, since removing and adding voices can move them in memory.
                v = &voices_.back();
            }
            // The menu and driving music have their own bar; everything else follows the effects volume.
            const bool music = src->clip == "music" || src->clip == "drive";
            v->volume = src->volume * (music ? 1.0f : rt.device().effectsVolume);
            v->pitch = src->pitch;
            v->loop = src->loop;
            if (v->done) {
                // The source hears of its end here, not in the audio callback, so its code stays
                // off the audio thread. The removal shifts the voices, so v must not be used after
                // it.
                remove(tr.voice);
                tr.voice = 0;
                src->finished();
            }
        }
        tr.playCount = src->playCount();
    }
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        if (it->second.seen != syncs_) {
            // The source is gone, so its voice stops even in the middle of a clip.
            if (it->second.voice) remove(it->second.voice);
            it = tracked_.erase(it);
        } else {
            ++it;
        }
    }
    // Done on every fifteenth pass, and before the unlock because it reads the voices.
    if (syncs_ % 15 == 0) forgetIdleClips();
    unlock();
}

}  // namespace ll
