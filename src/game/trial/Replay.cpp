/*
 * Holds a recorded run and turns it into a byte file and back. addFrame() packs frame times into
 * runs and controlIndex() gives each distinct control one number; frames(), dtOfFrame() and
 * poseAt() answer questions about the recording. encode() writes a fixed header, the lists of
 * controls, steps, presses and poses, then a CRC, and decode() must read the same fields in the
 * same order. Writer and Reader are the matching halves of the byte format; save() and load() add
 * the file handling.
 */
#include "game/trial/Replay.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ll {

namespace {

constexpr char kMagic[4] = {'L', 'L', 'R', 'P'};
constexpr uint32_t kMaxCount = 1u << 24;  // far beyond any run; guards allocation on a bad file

// The common reflected CRC-32, as in zlib. The table is built on the first call and reused after
// that.
uint32_t crc32(const uint8_t* p, size_t n) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

struct Writer {
    std::vector<uint8_t> out;
    void u8(uint8_t v) { out.push_back(v); }
    // Lowest byte first, whatever the machine's own order: 0x0102 in two bytes is written 02 01.
    void fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        fixed(u, 4);
    }
    void f64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        fixed(u, 8);
    }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 is 2 * 128 + 44
    // and becomes AC 02.
    void var(uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<uint8_t>(v));
    }
    void text(const std::string& s) {
        var(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
};

// Reads without passing end. A failed read clears ok for good, and later reads then give 0 or
// empty text, so decode() can read on and check ok at the end.
struct Reader {
    const std::vector<uint8_t>& in;
    size_t at = 0;
    size_t end;
    bool ok = true;
    bool has(size_t n) {
        // at never exceeds end, so the subtraction cannot wrap below zero.
        if (end - at < n) ok = false;
        return ok;
    }
    uint64_t fixed(int bytes) {
        if (!has(size_t(bytes))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(in[at++]) << (8 * i);
        return v;
    }
    float f32() {
        uint32_t u = static_cast<uint32_t>(fixed(4));
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double f64() {
        uint64_t u = fixed(8);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    uint64_t var() {
        uint64_t v = 0;
        // Ten bytes are enough for 64 bits, so a tenth byte that still asks for more is a failure.
        for (int shift = 0; shift < 64; shift += 7) {
            if (!has(1)) return 0;
            const uint8_t b = in[at++];
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    std::string text() {
        const uint64_t n = var();
        if (n > 4096 || !has(size_t(n))) {
            ok = false;
            return {};
        }
        std::string s(in.begin() + long(at), in.begin() + long(at + n));
        at += size_t(n);
        return s;
    }
};

// Argument kinds in the low bits of a press's flag byte.
enum : uint8_t { kNone = 0, kFalse = 1, kTrue = 2, kInt = 3, kFloat = 4, kText = 5, kInFrame = 8 };

uint64_t zigzag(int v) {
    return (uint64_t(uint32_t(v)) << 1) ^ uint64_t(int64_t(v) >> 63);
}
// The casts drop the upper 32 bits that zigzag() fills for a negative value; bit 0 then tells
// whether to invert the rest.
int unzigzag(uint64_t u) {
    return static_cast<int>(static_cast<uint32_t>(u >> 1) ^
                            static_cast<uint32_t>(-static_cast<int64_t>(u & 1)));
}

// Keeps small differences of either sign short in var(): 0, -1, 1, -2 become 0, 1, 2, 3.
uint64_t zigzag64(int64_t v) {
    return (uint64_t(v) << 1) ^ uint64_t(v >> 63);
}
int64_t unzigzag64(uint64_t u) {
    return static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
}

// Millimetres, within a range no track reaches; a value that is not a number is the origin.
int64_t millimetres(float metres) {
    if (!std::isfinite(metres)) return 0;
    return std::llround(std::clamp(static_cast<double>(metres), -1e6, 1e6) * 1000.0);
}
// Maps -1 to 1 onto -32767 to 32767, so 0.5 becomes 16384; decode() divides by the same 32767.
int16_t quatPart(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

// These numbers are stored in replay files, so changing one would make existing files name another
// mode. A name other than free or ladder is written as 2, which decode() reads as megaramp.
int modeNumber(const std::string& m) {
    return m == "free" ? 0 : m == "ladder" ? 1 : 2;
}

}  // namespace

bool Replay::poseAt(double step, Pose& out) const {
    if (poses.empty()) return false;
    // Poses lie kPoseEvery steps apart, so the quotient is a place in the list: 2.25 is a quarter
    // of the way from poses[2] to poses[3]. A negative step uses the first pose, and past the end
    // the last one holds.
    const double at = std::max(0.0, step / kPoseEvery);
    const size_t i = static_cast<size_t>(at);
    if (i + 1 >= poses.size()) {
        out = poses.back();
        return true;
    }
    const float f = static_cast<float>(at - static_cast<double>(i));
    out.position = glm::mix(poses[i].position, poses[i + 1].position, f);
    out.rotation = glm::slerp(poses[i].rotation, poses[i + 1].rotation, f);
    return true;
}

uint32_t Replay::frames() const {
    uint64_t n = 0;
    for (const Steps& s : steps) n += s.count;
    return static_cast<uint32_t>(n);
}

// Frames count from 1: with runs of 3 and 2, frames 1 to 3 get the first time, 4 and 5 the second.
// Frame 0 gets the first run's time, and frames past the end the last one's.
float Replay::dtOfFrame(uint32_t frame) const {
    uint64_t n = 0;
    for (const Steps& s : steps) {
        n += s.count;
        if (frame <= n) return s.dt;
    }
    return steps.empty() ? 0.0f : steps.back().dt;
}

void Replay::addFrame(float dt) {
    // Compares bits, not values, so a frame gets back exactly the dt it was given; 0.02, 0.02,
    // 0.03 become runs of 2 and 1.
    if (!steps.empty() && std::memcmp(&steps.back().dt, &dt, sizeof dt) == 0)
        ++steps.back().count;
    else
        steps.push_back({1, dt});
}

// Presses refer to a control by its place in this list, so entries must not be moved or removed
// once an index was handed out.
uint32_t Replay::controlIndex(const Control& c) {
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] == c) return static_cast<uint32_t>(i);
    controls.push_back(c);
    return static_cast<uint32_t>(controls.size() - 1);
}

std::vector<uint8_t> Replay::encode() const {
    Writer w;
    w.out.insert(w.out.end(), kMagic, kMagic + 4);
    w.fixed(kVersion, 2);
    w.u8(static_cast<uint8_t>(modeNumber(mode)));
    w.u8(static_cast<uint8_t>(level));
    w.u8(static_cast<uint8_t>(vehicle));
    // A filler byte; decode() refuses a file where it is not 0.
    w.u8(0);
    w.fixed(contentChecksum, 8);
    w.fixed(millis, 4);
    w.f64(gameTime);
    w.f64(unscaledTime);
    w.f64(physicsBacklog);
    w.fixed(frameCount, 8);
    w.fixed(physicsSteps, 8);
    w.f32(timeScale);
    w.var(controls.size());
    for (const Control& c : controls) {
        w.text(c.path);
        w.text(c.className);
        w.text(c.op);
    }
    w.var(steps.size());
    for (const Steps& s : steps) {
        w.var(s.count);
        w.f32(s.dt);
    }
    w.var(presses.size());
    uint32_t last = 0;
    for (const Press& p : presses) {
        // Stores the gap to the previous press: frames 120, 125, 125 become 120, 5, 0.
        w.var(p.frame - last);
        last = p.frame;
        w.var(p.control);
        uint8_t kind = kNone;
        if (auto* b = std::get_if<bool>(&p.arg))
            kind = *b ? kTrue : kFalse;
        else if (std::holds_alternative<int>(p.arg))
            kind = kInt;
        else if (std::holds_alternative<float>(p.arg))
            kind = kFloat;
        else if (std::holds_alternative<std::string>(p.arg))
            kind = kText;
        w.u8(static_cast<uint8_t>(kind | (p.inFrame ? kInFrame : 0)));
        if (kind == kInt) w.var(zigzag(std::get<int>(p.arg)));
        if (kind == kFloat) w.f32(std::get<float>(p.arg));
        if (kind == kText) w.text(std::get<std::string>(p.arg));
    }
    w.var(poses.size());
    int64_t prev[3] = {0, 0, 0};
    for (const Pose& p : poses) {
        for (int k = 0; k < 3; ++k) {
            const int64_t mm = millimetres(p.position[k]);
            w.var(zigzag64(mm - prev[k]));  // both within 1e9, so the difference fits
            prev[k] = mm;
        }
        // quatPart() clamps each part to -1 to 1, so a longer quaternion would lose its direction
        // without this.
        const glm::quat q = glm::normalize(p.rotation);
        for (float v : {q.w, q.x, q.y, q.z}) w.fixed(static_cast<uint16_t>(quatPart(v)), 2);
    }
    // Covers all bytes before it, magic included; the arguments are worked out before fixed() adds
    // to out.
    w.fixed(crc32(w.out.data(), w.out.size()), 4);
    return std::move(w.out);
}

// Fills out as it goes, so use it only after Read::Ok. The checks run in this order: magic,
// version, least length, lists and CRC, then header values.
Replay::Read Replay::decode(const std::vector<uint8_t>& bytes, Replay& out, std::string& why) {
    out = Replay{};
    if (bytes.size() < 6 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        why = "not a Loopline replay";
        return Read::NotAReplay;
    }
    Reader r{bytes, 4, bytes.size()};
    const uint16_t version = static_cast<uint16_t>(r.fixed(2));
    if (version < 1 || version > kVersion) {
        why = "replay format " + std::to_string(version) + " is not one this game reads (1 to " +
              std::to_string(kVersion) + ")";
        return Read::NewerVersion;
    }
    // 66 bytes: magic 4, version 2, four single bytes, checksum 8, millis 4, five 8-byte fields,
    // timeScale 4. With the CRC a file has at least 70.
    const size_t headerEnd = 4 + 2 + 4 + 8 + 4 + 8 * 5 + 4;
    if (bytes.size() < headerEnd + 4) {
        why = "the replay is truncated";
        return Read::Truncated;
    }
    // Hides the CRC from the reader, so no list can run into it.
    r.end = bytes.size() - 4;
    const int mode = static_cast<int>(r.fixed(1));
    out.mode = mode == 0 ? "free" : mode == 1 ? "ladder" : "megaramp";
    out.level = static_cast<int>(r.fixed(1));
    out.vehicle = static_cast<int>(r.fixed(1));
    const auto pad = r.fixed(1);
    out.contentChecksum = r.fixed(8);
    out.millis = static_cast<uint32_t>(r.fixed(4));
    out.gameTime = r.f64();
    out.unscaledTime = r.f64();
    out.physicsBacklog = r.f64();
    out.frameCount = r.fixed(8);
    out.physicsSteps = r.fixed(8);
    out.timeScale = r.f32();
    auto count = [&](uint64_t n) {
        if (n > kMaxCount) r.ok = false;
        // After a failure the count is 0, so the lists that follow are skipped.
        return r.ok ? n : 0;
    };
    for (uint64_t i = 0, n = count(r.var()); i < n && r.ok; ++i) {
        Control c;
        c.path = r.text();
        c.className = r.text();
        c.op = r.text();
        out.controls.push_back(std::move(c));
    }
    for (uint64_t i = 0, n = count(r.var()); i < n && r.ok; ++i) {
        Steps s;
        s.count = static_cast<uint32_t>(count(r.var()));
        s.dt = r.f32();
        out.steps.push_back(s);
    }
    uint64_t frame = 0;
    for (uint64_t i = 0, n = count(r.var()); i < n && r.ok; ++i) {
        Press p;
        frame += r.var();
        p.frame = static_cast<uint32_t>(frame);
        p.control = static_cast<uint32_t>(r.var());
        const uint8_t flags = static_cast<uint8_t>(r.fixed(1));
        p.inFrame = flags & kInFrame;
        switch (flags & 7) {
            case kNone:
                break;
            case kFalse:
                p.arg = false;
                break;
            case kTrue:
                p.arg = true;
                break;
            case kInt:
                p.arg = unzigzag(r.var());
                break;
            case kFloat:
                p.arg = r.f32();
                break;
            case kText:
                p.arg = r.text();
                break;
            default:
                r.ok = false;
        }
        // Makes p.control a valid index into controls in an accepted replay, and refuses flag bits
        // 4 to 7, which encode() does not set.
        if (p.control >= out.controls.size() || (flags & ~uint8_t(kInFrame | 7))) r.ok = false;
        out.presses.push_back(std::move(p));
    }
    // Version 1 files end after the presses; poses then stays empty and poseAt() returns false.
    if (version >= 2) {
        uint64_t mm[3] = {0, 0, 0};  // wraps rather than overflows on a damaged file
        for (uint64_t i = 0, n = count(r.var()); i < n && r.ok; ++i) {
            Pose p;
            for (int k = 0; k < 3; ++k) {
                mm[k] += static_cast<uint64_t>(unzigzag64(r.var()));
                p.position[k] = static_cast<float>(static_cast<double>(static_cast<int64_t>(mm[k])) / 1000.0);
            }
            float q[4];
            for (float& v : q) v = static_cast<float>(static_cast<int16_t>(r.fixed(2))) / 32767.0f;
            p.rotation = glm::quat(q[0], q[1], q[2], q[3]);
            const float len = glm::length(p.rotation);
            // encode() normalizes before rounding, so a sound rotation has a length close to 1; a
            // much shorter one means damage and must not be divided by.
            if (!(len > 0.5f))
                r.ok = false;
            else
                p.rotation /= len;
            out.poses.push_back(p);
        }
    }
    // A short read or a damaged byte: which one, by the closing CRC.
    const uint32_t stored = static_cast<uint32_t>(bytes[r.end] | bytes[r.end + 1] << 8 |
                                                  bytes[r.end + 2] << 16 | uint32_t(bytes[r.end + 3]) << 24);
    const bool crcOk = stored == crc32(bytes.data(), r.end);
    // r.at must land exactly on the CRC: bytes left after the last list mean a wrong count even
    // when no read failed.
    if (!r.ok || r.at != r.end || !crcOk) {
        why = crcOk   ? "the replay is damaged (its lists do not add up)"
              : !r.ok ? "the replay is truncated or damaged (its check sum does not match)"
                      : "the replay is damaged (its check sum does not match)";
        return r.ok ? Read::Damaged : Read::Truncated;
    }
    // Reached only once the CRC matches. This also turns away a mode number above 2, which was
    // taken as megaramp at first.
    if (pad != 0 || mode > 2 || out.level < 1 || out.vehicle > 15 || out.steps.empty()) {
        why = "the replay's header is not one this game writes";
        return Read::Damaged;
    }
    return Read::Ok;
}

Replay::Read Replay::load(const std::filesystem::path& file, Replay& out, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot read " + file.string();
        return Read::NotAReplay;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes, out, why);
}

// Writes a complete file beside the target, syncs it and only then renames it over the target, so
// a failed write leaves an existing replay as it was. A failure after the open also removes the
// .tmp file.
bool Replay::save(const std::filesystem::path& file, std::string& why) const {
    const std::vector<uint8_t> bytes = encode();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot write " + tmp.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may take fewer bytes than asked, so the loop goes on from done.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    const bool synced = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        std::filesystem::remove(tmp, ec);
        why = "cannot write " + tmp.string();
        return false;
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        why = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace ll
