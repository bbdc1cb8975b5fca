#include "convert/profile.h"

namespace cgmconvert {

bool profileFromName(const std::string& name, Profile& profile) {
    if (name == "interchange")
        profile = Profile::Interchange;
    else if (name == "exact")
        profile = Profile::Exact;
    else
        return false;
    return true;
}

void applyProfile(cgmhost::ReferenceHost& host, Profile profile) {
    host.profile = profile == Profile::Interchange ? CGM_PROFILE_INTERCHANGE : CGM_PROFILE_EXACT;
}

}  // namespace cgmconvert
