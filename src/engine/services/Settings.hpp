#pragma once
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ll {

// Settings of the build, from content/settings.json, checked at start. Fields are named by
// JSON pointer ("/app/applicationId").
class Settings {
  public:
    enum class Kind { String, Number, Integer, Bool, Object };
    struct Rule {
        std::string pointer;
        Kind kind;
        // Optional check of the value; returns an empty string when it is fine, else why not.
        std::function<std::string(const nlohmann::json&)> check;
    };
    // Every field the game needs, with its form. Subsystems list theirs here.
    static const std::vector<Rule>& rules();
    static constexpr size_t kMaxFileBytes = 64 * 1024;
    static constexpr size_t kMaxText = 200;  // characters of any text field

    // Loads and checks; on failure returns false with a message naming the file and the field.
    bool load(const std::filesystem::path& file, std::string& error);
    bool loadText(const std::string& text, std::string& error);

    std::string text(const std::string& pointer, const std::string& def = {}) const;
    double number(const std::string& pointer, double def = 0) const;
    bool flag(const std::string& pointer, bool def = false) const;
    const nlohmann::json& json() const { return json_; }
    nlohmann::json& json() { return json_; }

  private:
    nlohmann::json json_ = nlohmann::json::object();
    std::string source_ = "settings";
};

}  // namespace ll
