#include "engine/services/ContentFile.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace ll {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Builds the tree from parser events, so the depth and repeated keys are caught as they come and
// no step of it recurses.
class TreeBuilder {
  public:
    explicit TreeBuilder(json& root) : root_(root) {}
    std::string why;      // set when the tree is refused for its shape
    bool broken = false;  // not JSON at all

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    bool number_integer(json::number_integer_t v) { return put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return put(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
    bool string(json::string_t& v) { return put(std::move(v)); }
    bool binary(json::binary_t&) { return broken = true, false; }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& k) {
        auto& obj = stack_.back()->get_ref<json::object_t&>();
        // One search: the key's slot is made here, and a key already there is given twice.
        auto [it, fresh] = obj.try_emplace(k);
        if (!fresh) {
            why = "key \"" + shorten(k) + "\" is given twice in " + where();
            return false;
        }
        keys_.back() = &it->first;
        slot_ = &it->second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception&) { return broken = true, false; }

  private:
    json& root_;
    std::vector<json*> stack_;              // open objects and lists, outermost first
    std::vector<std::string> names_;        // each one's name in its parent, for messages
    std::vector<const std::string*> keys_;  // the key being filled in each open object
    json* slot_ = nullptr;

    static std::string shorten(const std::string& s) { return s.size() > 40 ? s.substr(0, 40) + "..." : s; }
    std::string where() const {
        if (stack_.size() <= 1) return "the top level";
        std::string p;
        for (size_t i = 1; i < names_.size(); ++i) {
            p += '/';
            p += shorten(names_[i]);
        }
        return p;
    }
    // Names are only kept for what can hold more (objects and lists), for the messages.
    json* place(json&& v, std::string* name) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& top = *stack_.back();
        if (top.is_array()) {
            if (name) *name = std::to_string(top.size());
            top.push_back(std::move(v));
            return &top.back();
        }
        if (name) *name = *keys_.back();
        *slot_ = std::move(v);
        return slot_;
    }
    bool put(json&& v) {
        place(std::move(v), nullptr);
        return true;
    }
    bool open(json&& v) {
        if (static_cast<int>(stack_.size()) >= ContentFile::kMaxDepth) {
            why = "nested deeper than " + std::to_string(ContentFile::kMaxDepth) + " levels in " + where();
            return false;
        }
        std::string name;
        json* at = place(std::move(v), &name);
        stack_.push_back(at);
        names_.push_back(std::move(name));
        keys_.push_back(nullptr);
        return true;
    }
    bool close() {
        stack_.pop_back();
        names_.pop_back();
        keys_.pop_back();
        return true;
    }
};

}  // namespace

ContentFile::Presence ContentFile::look(const fs::path& path, const std::string& shownName,
                                        std::string& error) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return Presence::Absent;
    if (ec) {
        error = shownName + ": cannot be looked at (" + ec.message() + ")";
        return Presence::Unknown;
    }
    return Presence::Present;
}

bool ContentFile::read(const fs::path& path, const std::string& shownName, std::size_t maxBytes,
                       std::string& text, std::string& error) {
    text.clear();
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) return error = shownName + ": cannot be read (" + ec.message() + ")", false;
    if (!fs::is_regular_file(st)) return error = shownName + ": cannot be read (not a regular file)", false;
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return error = shownName + ": cannot be read (" + std::strerror(errno) + ")", false;
    // Read one byte past the limit to tell a file at the limit from a longer one, whatever the
    // file system says of its size.
    char buf[65536];
    while (text.size() <= maxBytes) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
        text.append(buf, n);
        if (n < sizeof buf) break;
    }
    if (std::ferror(f.get())) return text.clear(), error = shownName + ": cannot be read", false;
    if (text.size() > maxBytes) {
        text.clear();
        return error = shownName + ": larger than " + std::to_string(maxBytes / 1024) + " KiB", false;
    }
    return true;
}

bool ContentFile::parse(const std::string& text, const std::string& shownName, json& out,
                        std::string& error) {
    json tree;
    TreeBuilder b(tree);
    if (!json::sax_parse(text, &b, json::input_format_t::json, true)) {
        error = shownName + ": " + (b.why.empty() ? std::string("not valid JSON") : b.why);
        return false;
    }
    out = std::move(tree);
    return true;
}

bool ContentFile::Range::holds(const json& v) const {
    if (!v.is_number() || (whole && !v.is_number_integer())) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && (aboveMin ? d > min : d >= min) && d <= max;
}

std::string ContentFile::Range::text() const {
    const std::string lo = number(min), hi = number(max);
    if (whole) return "a whole number from " + lo + " to " + hi;
    if (aboveMin) return "above " + lo + " and at most " + hi;
    return "from " + lo + " to " + hi;
}

std::string ContentFile::number(double v) {
    char b[40];
    if (std::nearbyint(v) == v && std::fabs(v) < 1e15)
        std::snprintf(b, sizeof b, "%.0f", v);
    else
        std::snprintf(b, sizeof b, "%g", v);
    return b;
}

}  // namespace ll
