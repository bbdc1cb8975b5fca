/*
 * Locates the plug-in library, opens it and looks up its three entry points. findPlugin turns an
 * optional user path into the path of an existing file, which is what the Plugin constructor
 * takes. A library that will not open or lacks an entry point ends in a Failure, so a constructed
 * Plugin has all three addresses set.
 */
#include "tools/plugin_loader.h"

#include <dlfcn.h>

#include <filesystem>

#include "tools/failure.h"

// The plug-in's folder as seen from the tool's folder once both are
// installed; the build sets it from the install layout.
#ifndef CGMTARGET_PLUGIN_DIR_FROM_TOOL
#define CGMTARGET_PLUGIN_DIR_FROM_TOOL "../lib"
#endif

namespace cgmtool {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPluginFile = "libcgmtarget.so";

}  // namespace

fs::path toolFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : executable.parent_path();
}

Plugin::Plugin(const std::string& path) : path_(path) {
    // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
    // not in the middle of a command.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw Failure{kBadUsage, "cannot load the plug-in \"" + path + "\": " + dlerror()};
    try {
        entry_.start = reinterpret_cast<decltype(entry_.start)>(symbol("startTrgCGM"));
        entry_.put = reinterpret_cast<decltype(entry_.put)>(symbol("putCGMobject"));
        entry_.shutDown = reinterpret_cast<decltype(entry_.shutDown)>(symbol("shutDownCGMtrg"));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed here.
        dlclose(handle_);
        throw;
    }
}

Plugin::~Plugin() { dlclose(handle_); }

void* Plugin::symbol(const char* name) const {
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr)
        throw Failure{kBadUsage,
                      "the plug-in \"" + path_ + "\" has no entry point " + name + "; is it a cgmtarget plug-in?"};
    return address;
}

std::string findPlugin(const std::string& namedPath) {
    if (!namedPath.empty()) {
        std::error_code error;
        if (!fs::exists(namedPath, error))
            throw Failure{kBadUsage, "the plug-in \"" + namedPath + "\" named with --plugin does not exist"};
        // dlopen searches the library path for a name without a slash; the absolute path makes it
        // open the very file just checked, even for a bare "libcgmtarget.so".
        return fs::absolute(namedPath).string();
    }
    const fs::path folder = toolFolder();
    const fs::path beside = folder / kPluginFile;
    // For a tool in /opt/cgm/bin the default gives /opt/cgm/lib/libcgmtarget.so.
    const fs::path installed = (folder / CGMTARGET_PLUGIN_DIR_FROM_TOOL / kPluginFile).lexically_normal();
    for (const fs::path& place : {beside, installed}) {
        std::error_code error;
        if (fs::exists(place, error)) return place.string();
    }
    throw Failure{kBadUsage, std::string("cannot find the plug-in ") + kPluginFile + " beside the tool (" +
                                 beside.string() + ") or in its library folder (" + installed.string() +
                                 "); build it with \"cmake --build build\" or name one with --plugin PATH"};
}

}  // namespace cgmtool
