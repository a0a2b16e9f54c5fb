/*
 * Probes folders for a settings.json file to decide where content is read from. executable() asks
 * /proc for the program's path, and an empty path makes find() skip the installed place.
 */
#include "app/ContentLocator.hpp"

#include <system_error>

namespace ll {

namespace fs = std::filesystem;

bool ContentLocator::holdsContent(const fs::path& dir) {
    std::error_code ec;
    return !dir.empty() && fs::is_regular_file(dir / "settings.json", ec);
}

fs::path ContentLocator::find(const fs::path& executable, const fs::path& sourceContent) {
    if (!executable.empty()) {
        // Two steps up drop the program's name and its folder: /usr/bin/loopline gives
        // /usr/share/loopline.
        const fs::path installed = executable.parent_path().parent_path() / "share" / "loopline";
        if (holdsContent(installed)) return installed.lexically_normal();
    }
    if (holdsContent(sourceContent)) return sourceContent;
    return {};
}

fs::path ContentLocator::executable() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

}  // namespace ll
