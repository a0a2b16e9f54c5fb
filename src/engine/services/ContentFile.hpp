#pragma once
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace ll {

// The game's data files (levels, vehicles, settings). A file is read whole but only up to a size,
// and parsed with a bounded nesting and no key twice in one object, so a broken or hostile file
// is refused with its name before anything walks it. Every file-system call reports its error
// instead of throwing.
class ContentFile {
  public:
    // Nested objects and lists, the outermost counted as 1. Our files need 4.
    static constexpr int kMaxDepth = 16;

    enum class Presence { Present, Absent, Unknown };
    // Whether something is at `path`. Unknown (a loop of links, a folder we may not enter) sets
    // `error` naming `shownName` and the reason.
    static Presence look(const std::filesystem::path& path, const std::string& shownName, std::string& error);
    // The whole text of a regular file of at most `maxBytes`.
    static bool read(const std::filesystem::path& path, const std::string& shownName, std::size_t maxBytes,
                     std::string& text, std::string& error);
    static bool parse(const std::string& text, const std::string& shownName, nlohmann::json& out,
                      std::string& error);

    // Allowed values of a number, and the words for them in messages.
    struct Range {
        double min = 0, max = 0;
        bool aboveMin = false;  // min itself is not allowed
        bool whole = false;     // written as a whole number
        bool holds(const nlohmann::json& v) const;
        std::string text() const;  // "from -10000 to 10000", "above 0 and at most 500", ...
    };
    static std::string number(double v);  // 1000000, not 1e+06
};

}  // namespace ll
