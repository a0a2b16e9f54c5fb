/*
 * Keeps log lines in memory for later searching and echoes the more severe ones to stderr. The
 * echo level affects only the printing: a line below it is still stored.
 */
#include "engine/services/Log.hpp"

#include <cstdio>

namespace ll {

namespace {
// A long session would otherwise grow without end; scripts only look at recent history.
constexpr size_t kMaxLines = 200000;
}  // namespace

const char* Log::levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        default:
            return "";
    }
}

void Log::write(LogLevel level, std::string_view text) {
    // At the limit the older half goes in one step, leaving 100000 lines, so the costly shift is
    // rare. Indices into lines() change when this happens.
    if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
    lines_.push_back({level, std::string(text)});
    // The text may lack a closing zero byte, hence the explicit length. An echo level of Off lies
    // above Error and silences all four named levels.
    if (level >= echo_) std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(text.size()), text.data());
}

bool Log::contains(std::string_view text) const {
    for (auto& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

bool Log::parseLevel(std::string_view name, LogLevel& out) {
    static const std::pair<const char*, LogLevel> names[] = {{"debug", LogLevel::Debug},
                                                             {"info", LogLevel::Info},
                                                             {"warning", LogLevel::Warning},
                                                             {"error", LogLevel::Error},
                                                             {"off", LogLevel::Off}};
    // Names must match exactly, in lower case; for an unknown one, out keeps its old value.
    for (auto& [n, l] : names)
        if (name == n) return out = l, true;
    return false;
}

}  // namespace ll
