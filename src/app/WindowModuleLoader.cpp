/*
 * Looks for the window module near the running program, maps it with dlopen and asks its entry
 * point for the module object. The object is remembered, so later calls return it without
 * searching again.
 */
#include "app/WindowModuleLoader.hpp"

#include <dlfcn.h>

#include <system_error>

#include "app/ContentLocator.hpp"
#include "engine/services/Log.hpp"
#include "render/WindowModule.hpp"

#ifndef LOOPLINE_MODULE_RELDIR
// Taken from the program's folder, not the working directory; a build may define another place.
#define LOOPLINE_MODULE_RELDIR "../lib/loopline"
#endif

namespace ll {

namespace fs = std::filesystem;

// The first match wins, so a module beside the program is preferred to an installed one.
// Normalising removes the ".." by text alone: /usr/bin/../lib/loopline becomes /usr/lib/loopline.
fs::path WindowModuleLoader::find(const fs::path& executable) {
    if (executable.empty()) return {};
    const fs::path dir = executable.parent_path();
    for (const fs::path& p :
         {dir / WindowModule::kFileName, dir / LOOPLINE_MODULE_RELDIR / WindowModule::kFileName}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal();
    }
    return {};
}

WindowModule* WindowModuleLoader::load(Log& log, std::string& error) {
    // Set only on success, so a call after a failure searches and tries again.
    static WindowModule* loaded = nullptr;
    if (loaded) return loaded;
    const fs::path exe = ContentLocator::executable();
    const fs::path path = find(exe);
    if (path.empty()) {
        error = std::string("the window module ") + WindowModule::kFileName + " is not beside " +
                (exe.empty() ? std::string("the program") : exe.string()) + " nor in " +
                LOOPLINE_MODULE_RELDIR;
        return nullptr;
    }
    // Never closed: the module stays mapped for the rest of the process.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves symbols during dlopen, so an unresolved one fails here with a reason and
    // not at a later call.
    if (!handle) {
        // dlerror clears its message when read, so it is called once and kept.
        const char* why = dlerror();
        error = "the window module " + path.string() + " does not load: " + (why ? why : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<WindowModule::Entry>(dlsym(handle, WindowModule::kEntryName));
    // A missing symbol and an entry point that returns null both end in the error below.
    WindowModule* module = entry ? entry() : nullptr;
    if (!module) {
        error = "the window module " + path.string() + " has no entry point " + WindowModule::kEntryName;
        return nullptr;
    }
    log.info("window module " + path.string());
    loaded = module;
    return loaded;
}

}  // namespace ll
