#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ll {

class Runtime;

// Follows an automation script: one command a line, "at T <command>", '#' starts a comment.
// Commands run before the frame at which the unscaled time since start reaches T.
class ScriptRunner {
public:
    struct Command {
        int line = 0;
        double at = 0;
        std::vector<std::string> words;  // after "at T"; quoted words keep their spaces
    };
    // A command handler returns an empty string on success, else what went wrong.
    using Handler = std::function<std::string(Runtime&, const Command&)>;
    // Handlers that check their words when the script is read (empty string: fine).
    using Checker = std::function<std::string(const Command&)>;
    // Other layers add commands (ad, move vehicle, screenshot) through this.
    static void addCommand(const std::string& verb, Handler run, Checker check = {});

    // Reads the script; false with a message naming the line when it cannot be read.
    bool load(const std::string& file, std::string& error);
    bool loadText(const std::string& text, std::string& error);

    // Commands at 0 that set state run before the start-up scene loads.
    void runInitial(Runtime& rt);
    // Runs every command due at the given unscaled time. Returns false once all have run.
    bool runDue(Runtime& rt, double unscaledTime);
    bool finished() const { return next_ >= commands_.size(); }
    double lastTime() const { return commands_.empty() ? 0 : commands_.back().at; }
    int failures() const { return failures_; }
    const std::vector<std::string>& failureMessages() const { return messages_; }

private:
    void run(Runtime& rt, const Command& c);
    std::string check(const Command& c) const;
    void fail(const Command& c, const std::string& what);

    std::vector<Command> commands_;
    std::vector<bool> done_;
    size_t next_ = 0;
    int failures_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace ll
