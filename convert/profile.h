// The metafile profile that --profile chooses, handed to the plug-in by the
// host when it prepares the target.
#pragma once

#include <string>

#include "host/reference_host.h"

namespace cgmconvert {

enum class Profile { Interchange, Exact, WebCgm };

// "interchange", "exact" or "webcgm"; false for anything else.
bool profileFromName(const std::string& name, Profile& profile);

// Makes the host give its targets the profile.
void applyProfile(cgmhost::ReferenceHost& host, Profile profile);

}  // namespace cgmconvert
