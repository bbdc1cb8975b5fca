// The options draw and convert share for what profile their metafiles are
// written in and what the WebCGM family's description claims: --profile,
// --edition, --source, --date and --icn.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>

#include "host/profile_choice.h"

namespace cgmtool {

struct ProfileOptions {
    std::string profile = "interchange";
    cgmhost::ClaimDetails given;  // as typed, UTF-8
};

void addProfileOptions(CLI::App& command, ProfileOptions& options);

// The profile and the texts given for its claim, checked and in Latin-1.
struct ChosenProfile {
    const cgmhost::NamedProfile* profile;
    cgmhost::ClaimDetails given;
};

// Throws a usage Failure for a text a profile without a description was
// given, --icn without s1000d, a text that is not Latin-1 or not what its
// item holds, or a description the plug-in would refuse.
ChosenProfile checkProfileOptions(const ProfileOptions& options);

// --icn names one metafile: a usage Failure when more are made, "2 scenes
// were given".
void refuseSharedIcn(const ChosenProfile& chosen, size_t metafiles, const std::string& made);

// One metafile's choice: the tool's own Source, then the ICN its output's
// name gives, then the texts of the picture's own description, then those
// of the command line. Throws a
// Failure of bad input when the picture's texts make the description too
// long.
// Under S1000D, an output named after an ICN ("ICN-....cgm") gives the ICN
// unless the picture's description or --icn gives one.
cgmhost::ProfileChoice chooseProfile(const ChosenProfile& chosen, const cgmhost::ClaimDetails& own = {},
                                     const std::string& output = {});

}  // namespace cgmtool
