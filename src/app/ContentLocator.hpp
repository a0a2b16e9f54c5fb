#pragma once
#include <filesystem>

namespace ll {

// Where the game's content lives when no --content-dir is given: an installed program reads
// <prefix>/share/loopline beside its bin/ folder, a program in a build folder reads the source tree
// it was configured from. The installed place wins, so a package never depends on a source tree.
class ContentLocator {
  public:
    // The folder for a program at `executable`; `sourceContent` is the build's source content/.
    // Returns an empty path when neither holds content.
    static std::filesystem::path find(const std::filesystem::path& executable,
                                      const std::filesystem::path& sourceContent);
    // The running program's own file, or empty when the system does not say.
    static std::filesystem::path executable();
    // A folder holds content when its settings file is there.
    static bool holdsContent(const std::filesystem::path& dir);
};

}  // namespace ll
