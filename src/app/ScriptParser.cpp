/*
 * Turns script text into commands, one line at a time. Each line is split into words, the time
 * after "at" is checked, and the verb is looked up in one shared table whose function builds the
 * command from the remaining words. A word that was quoted keeps its opening quote along the whole
 * path, which is how a quoted 5 is told from the number 5. The first line that fails ends the
 * parse, and the result then carries an error and no commands.
 */
#include "app/ScriptParser.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/NumberText.hpp"

namespace ll {

// Built on the first call and shared by every later parse. A verb is known only if its add
// function is called here; otherwise its lines end in "unknown command".
const ScriptParser::Table& ScriptParser::verbs() {
    static const Table table = [] {
        Table t;
        addBasicScriptVerbs(t);
        addExpectScriptVerb(t);
        addAdScriptVerb(t);
        addVehicleScriptVerb(t);
        addScreenScriptVerbs(t);
        return t;
    }();
    return table;
}

// An empty result can mean a blank line, a comment or a failure, so the caller has to look at
// error. It is set on failure but not cleared on success, so it must be empty when passed in.
std::vector<std::string> ScriptParser::tokenize(std::string_view line, std::string& error) {
    std::vector<std::string> out;
    size_t i = 0;
    // isspace is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    auto space = [&](size_t k) { return std::isspace(static_cast<unsigned char>(line[k])) != 0; };
    while (i < line.size()) {
        while (i < line.size() && space(i)) ++i;
        // A '#' opens a comment only where a word would start: "a #b" gives the one word a, while
        // "a#b" stays a single word.
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            // There are no escapes: the next quote closes the text, so a quoted text cannot hold a
            // quote itself.
            size_t j = line.find('"', i + 1);
            if (j == std::string_view::npos) {
                error = "a quoted text is not closed";
                return {};
            }
            // A quoted word keeps its opening quote.
            std::string word(1, '"');
            word += line.substr(i + 1, j - i - 1);
            out.push_back(std::move(word));
            i = j + 1;
            // A quoted text must be followed by a space or the end of the line, so "a"b is
            // refused. Inside an unquoted word a quote is an ordinary character.
            if (i < line.size() && !space(i)) {
                error = "a quoted text runs into the next word";
                return {};
            }
        } else {
            size_t j = i;
            while (j < line.size() && !space(j)) ++j;
            out.emplace_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

const char* ScriptParser::kindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::Int:
            return "a whole number";
        case ArgKind::Float:
            return "a number";
        case ArgKind::Bool:
            return "true or false";
        case ArgKind::String:
            return "a text";
        default:
            return "nothing";
    }
}

// Writes out only on success and error only on failure.
bool ScriptParser::readValue(ArgKind kind, const std::string& word, const std::vector<std::string>& enumNames,
                             Value& out, std::string& error) {
    switch (kind) {
        case ArgKind::Int: {
            int v = 0;
            // The isText test keeps a quoted number from passing as an Int. A number is tried
            // before the names; a name gives its position, so with the names Red and Green the
            // word Green becomes 1.
            if (!isText(word) && NumberText::whole(word, v)) return out = v, true;
            auto it = std::find(enumNames.begin(), enumNames.end(), word);
            if (it != enumNames.end()) return out = static_cast<int>(it - enumNames.begin()), true;
            error = word + " is not a whole number from -2147483648 to 2147483647";
            if (!enumNames.empty()) error += " nor one of the names of the field";
            return false;
        }
        case ArgKind::Float: {
            float v = 0;
            if (!isText(word) && NumberText::finiteFloat(word, v)) return out = v, true;
            error = word + " is not a finite number";
            return false;
        }
        case ArgKind::Bool:
            if (word == "true" || word == "false") return out = word == "true", true;
            error = word + " is not true or false";
            return false;
        case ArgKind::String:
            // Quotes are optional for a text; they are needed only when it holds spaces, starts
            // with '#' or is empty.
            out = textOf(word);
            return true;
        default:
            error = "no value can be given here";
            return false;
    }
}

// Lines are counted from 1, blank and comment lines included, so the number in an error matches
// what an editor shows.
ScriptParser::Parsed ScriptParser::parse(std::string_view text, double lastTime) {
    Parsed p;
    const Table& table = verbs();
    int n = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++n;
        // Text ending in a newline leaves one empty piece after it: for "a\n" the second round
        // starts at pos 2, the size of the text, and stops here.
        if (eol == text.size() && line.empty()) break;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Drops the commands read so far, so a caller cannot run half a script. It moves p out, so
        // parse must return at once after calling it.
        auto bad = [&](const std::string& why) {
            p.commands.clear();
            p.error = std::to_string(n) + ": " + why + ": " + std::string(line);
            return std::move(p);
        };
        if (line.find('\0') != std::string_view::npos) return bad("the line holds a NUL byte");
        std::string err;
        auto words = tokenize(line, err);
        if (!err.empty()) return bad(err);
        if (words.empty()) continue;
        double t = 0;
        if (words.size() < 3 || words[0] != "at") return bad("expected \"at T command\"");
        if (!NumberText::finite(words[1], t) || t < 0)
            return bad("the time " + words[1] + " is not a number of seconds from 0");
        // A time equal to lastTime is still accepted.
        if (t > lastTime) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", lastTime);
            return bad("the time " + words[1] + " is past the end of the run at " + buf + " s");
        }
        // Leaves out "at" and the time, so the verb is w[0] and its function counts its arguments
        // from w[1].
        Words w(words.begin() + 2, words.end());
        auto it = table.find(w[0]);
        if (it == table.end()) return bad("unknown command " + w[0]);
        std::unique_ptr<ScriptCommand> c = it->second(w, err);
        // A null command is what marks failure; the general text stands in when the verb's
        // function gave no reason.
        if (!c) return bad(err.empty() ? "the command cannot be read" : err);
        // Line and time are filled in here, so the verb functions need not know them. The runner
        // sorts by the time and names the line in its failure messages.
        c->line = n;
        c->at = t;
        p.commands.push_back(std::move(c));
    }
    return p;
}

}  // namespace ll
