#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/ScriptCommand.hpp"
#include "app/ScriptParser.hpp"

namespace ll {

class Runtime;

// Follows an automation script: one command a line, "at T <command>", '#' starts a comment.
// Commands run before the frame at which the unscaled time since start reaches T.
class ScriptRunner {
  public:
    // Reads the script; false with a message naming the file and line when it cannot be read.
    // Times past lastTime (the end of the run) are refused.
    bool load(const std::string& file, std::string& error, double lastTime = ScriptParser::kLastTime);
    bool loadText(const std::string& text, std::string& error, double lastTime = ScriptParser::kLastTime);

    // Commands at 0 that set state run before the start-up scene loads.
    void runInitial(Runtime& rt);
    // Runs every command due at the given unscaled time. Returns false once all have run.
    bool runDue(Runtime& rt, double unscaledTime);
    bool finished() const { return next_ >= commands_.size(); }
    double lastTime() const { return commands_.empty() ? 0 : commands_.back()->at; }
    size_t size() const { return commands_.size(); }
    int failures() const { return failures_; }
    const std::vector<std::string>& failureMessages() const { return messages_; }

  private:
    void run(Runtime& rt, ScriptCommand& c);

    std::vector<std::unique_ptr<ScriptCommand>> commands_;  // by time, file order within a time
    std::vector<bool> done_;
    size_t next_ = 0;
    int failures_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace ll
