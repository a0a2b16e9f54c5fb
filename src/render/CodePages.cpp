/*
 * Picks a library's code mappings out of the process map text once, at construction, and keeps
 * them as address ranges. Those ranges are then handed to madvise on each release, or just added
 * up for their size.
 */
#include "render/CodePages.hpp"

#include <sys/mman.h>

#include <fstream>
#include <sstream>

namespace ll {

std::vector<CodePages::Range> CodePages::find(const std::string& maps, const std::string& library) {
    std::vector<Range> out;
    if (library.empty()) return out;
    std::istringstream lines(maps);
    std::string line;
    while (std::getline(lines, line)) {
        // begin-end perms offset dev inode path
        std::istringstream f(line);
        std::string span, perms, offset, dev, inode, path;
        if (!(f >> span >> perms >> offset >> dev >> inode)) continue;
        std::getline(f >> std::ws, path);
        if (perms != "r-xp" || path.empty() || path[0] != '/') continue;
        const size_t slash = path.rfind('/');
        // The search starts at the last slash, so a directory that contains the library's name
        // does not make its files match.
        if (path.find(library, slash) == std::string::npos) continue;
        const size_t dash = span.find('-');
        if (dash == std::string::npos) continue;
        // stoull throws on text that is not hex or is too large; such a line is skipped and the
        // scan goes on.
        try {
            const uintptr_t begin = std::stoull(span.substr(0, dash), nullptr, 16),
                            end = std::stoull(span.substr(dash + 1), nullptr, 16);
            if (end > begin) out.push_back({begin, end});
        } catch (const std::exception&) {
        }
    }
    return out;
}

CodePages::CodePages(const std::string& library) {
    std::ifstream in("/proc/self/maps");
    std::stringstream text;
    text << in.rdbuf();
    ranges_ = find(text.str(), library);
}

size_t CodePages::release() const {
    size_t bytes = 0;
    // A range counts only when madvise accepts it, so the result can be less than bytes().
    for (const Range& r : ranges_)
        if (madvise(reinterpret_cast<void*>(r.begin), r.end - r.begin, MADV_DONTNEED) == 0)
            bytes += r.end - r.begin;
    return bytes;
}

size_t CodePages::bytes() const {
    size_t bytes = 0;
    for (const Range& r : ranges_) bytes += r.end - r.begin;
    return bytes;
}

}  // namespace ll
