// The plug-in as a host loads it: a dynamic library found beside the tool,
// in the installed library folder or where --plugin names it, and its three
// entry points found with dlsym.
#pragma once

#include <filesystem>
#include <string>

#include "host/driver/scene_driver.h"

namespace cgmtool {

// The plug-in library, open for the whole command; targets of several
// threads share it, since it keeps no state between targets.
class Plugin {
public:
    explicit Plugin(const std::string& path);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;
    const cgmscene::EntryPoints& entry() const { return entry_; }

private:
    void* symbol(const char* name) const;

    std::string path_;
    void* handle_ = nullptr;
    cgmscene::EntryPoints entry_{};
};

// The folder of the running tool (".", when it cannot be told).
std::filesystem::path toolFolder();

// The plug-in named by namedPath (from --plugin) when not empty, else the
// one beside the tool (a build folder), else the installed one. Throws a
// Failure saying where it looked.
std::string findPlugin(const std::string& namedPath);

}  // namespace cgmtool
