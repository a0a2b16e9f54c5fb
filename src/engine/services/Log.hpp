#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ll {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// The engine's log: every line is kept (tests and scripts read them) and the ones at or above
// the echo level are written to stderr.
class Log {
  public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    void write(LogLevel level, std::string_view text);
    void debug(std::string_view t) { write(LogLevel::Debug, t); }
    void info(std::string_view t) { write(LogLevel::Info, t); }
    void warning(std::string_view t) { write(LogLevel::Warning, t); }
    void error(std::string_view t) { write(LogLevel::Error, t); }

    void setEchoLevel(LogLevel l) { echo_ = l; }
    LogLevel echoLevel() const { return echo_; }
    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }
    static bool parseLevel(std::string_view name, LogLevel& out);
    // "debug", "info", "warning", "error"; empty for Off.
    static const char* levelName(LogLevel level);

  private:
    std::vector<Line> lines_;
    LogLevel echo_ = LogLevel::Warning;
};

}  // namespace ll
