#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ScriptCommand.hpp"
#include "engine/core/ClassInfo.hpp"

namespace ll {

// Reads the text of an automation script into its commands, or says which line cannot be read
// and why. One table maps each verb to the function that reads its words into a command.
class ScriptParser {
  public:
    // The words after "at T", the verb first; a quoted text keeps its opening quote as a mark.
    using Words = std::vector<std::string>;
    // Reads the words of one verb; on failure returns null with why in error.
    using Make = std::function<std::unique_ptr<ScriptCommand>(const Words&, std::string& error)>;
    using Table = std::map<std::string, Make, std::less<>>;

    struct Parsed {
        std::vector<std::unique_ptr<ScriptCommand>> commands;  // in file order
        std::string error;                                     // "N: why: line" when not empty
    };

    // Times (unscaled seconds since start) past a day are refused, and past lastTime when the run
    // ends earlier.
    static constexpr double kLastTime = 86400.0;
    static Parsed parse(std::string_view text, double lastTime = kLastTime);

    // Every verb the program's scripts know.
    static const Table& verbs();

    static std::vector<std::string> tokenize(std::string_view line, std::string& error);
    static bool isText(const std::string& word) { return !word.empty() && word[0] == '"'; }
    static std::string textOf(const std::string& word) { return isText(word) ? word.substr(1) : word; }
    // Reads a word as a value of the kind an operation takes or a field holds: a whole number
    // (or a name of enumNames) for Int, a finite float for Float, true or false for Bool, a text.
    static bool readValue(ArgKind kind, const std::string& word, const std::vector<std::string>& enumNames,
                          Value& out, std::string& error);
    static const char* kindName(ArgKind kind);
};

// The verbs, added to the table by the files that run them.
void addBasicScriptVerbs(ScriptParser::Table& t);   // call, try, set, net, clock, key, touch, pointer
void addExpectScriptVerb(ScriptParser::Table& t);   // expect
void addAdScriptVerb(ScriptParser::Table& t);       // ad
void addVehicleScriptVerb(ScriptParser::Table& t);  // move
void addScreenScriptVerbs(ScriptParser::Table& t);  // screen, screenshot

}  // namespace ll
