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

// The plug-in's record has no profile field yet: every target writes the
// one metafile form there is, whatever is chosen.
void applyProfile(cgmhost::ReferenceHost&, Profile) {}

}  // namespace cgmconvert
