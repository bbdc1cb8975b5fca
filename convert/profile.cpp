/*
 * Maps profile names to the codes the host hands on, with one table serving both directions so
 * that a new profile needs a single row.
 */
#include "convert/profile.h"

namespace cgmconvert {

namespace {

struct NamedProfile {
    const char* name;
    Profile profile;
    int32_t code;  // CgmTarget.profile
};

constexpr NamedProfile kProfiles[] = {
    {"interchange", Profile::Interchange, CGM_PROFILE_INTERCHANGE},
    {"exact", Profile::Exact, CGM_PROFILE_EXACT},
    {"webcgm", Profile::WebCgm, CGM_PROFILE_WEBCGM},
};

}  // namespace

// The match is exact and case-sensitive; on false, profile keeps the value the caller gave it.
bool profileFromName(const std::string& name, Profile& profile) {
    for (const NamedProfile& known : kProfiles) {
        if (name != known.name) continue;
        profile = known.profile;
        return true;
    }
    return false;
}

void applyProfile(cgmhost::ReferenceHost& host, Profile profile) {
    for (const NamedProfile& known : kProfiles)
        if (known.profile == profile) host.profile = known.code;
}

}  // namespace cgmconvert
