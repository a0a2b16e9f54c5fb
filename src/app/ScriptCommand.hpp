#pragma once
#include <string>

namespace ll {

class Runtime;

// One line of an automation script, read into what it does: "at T <verb> ...".
class ScriptCommand {
  public:
    virtual ~ScriptCommand() = default;
    // Empty when the command ran and what it expected held, else what was expected and found.
    virtual std::string run(Runtime& rt) = 0;
    // Commands at 0 that set state (keys, network, date) run before the first frame.
    virtual bool setsState() const { return false; }

    int line = 0;
    double at = 0;
};

}  // namespace ll
