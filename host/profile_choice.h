// The profiles the tools write, by the names their --profile option takes,
// and the claim a WebCGM-family metafile makes of itself: which profile,
// its edition, the Source and Date items and, for S1000D, the ICN.
//
// A ProfileChoice holds the claim's texts and the ProfileDescription that
// points into them; prepareTarget hands the description to every target of
// a host the choice was applied to. The choice must outlive those targets.
// It is not changed once made, so the targets of many threads may share one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cgmtarget.h"
#include "host/reference_host.h"

namespace cgmhost {

// A profile without a claim writes no profile description.
inline constexpr int32_t kNoClaim = -1;

struct NamedProfile {
    const char* name;     // as --profile takes it
    int32_t profile;      // CgmTarget.profile: CGM_PROFILE_...
    int32_t claim;        // ProfileDescription.claim: CGM_CLAIM_..., or kNoClaim
    const char* summary;  // for --help
};

// interchange, exact, webcgm, s1000d, ata.
std::span<const NamedProfile> namedProfiles();
const NamedProfile* findProfile(std::string_view name);
std::vector<std::string> profileNames();
// "webcgm, s1000d or ata", for messages.
std::string describingProfileNames();

// The claim's texts, in Latin-1; an absent one is left to the plug-in (the
// claim's default edition, no Source or Date item, the metafile name).
struct ClaimDetails {
    std::optional<std::string> edition;
    std::optional<std::string> source;
    std::optional<std::string> date;  // YYYYMMDD
    std::optional<std::string> icn;   // S1000D only

    // Each text `over` holds replaces this one's.
    void takeOver(const ClaimDetails& over);
    bool empty() const { return !edition && !source && !date && !icn; }
};

// The fields of ClaimDetails by the names a scene's picture description and
// the options (with "--" before them) give them.
struct ClaimField {
    const char* name;
    std::optional<std::string> ClaimDetails::*text;
    const char* form;  // of the option's value, for --help
    const char* help;
};
std::span<const ClaimField> claimFields();

// What keeps the Latin-1 text of a field from its place in the metafile,
// or empty when nothing does.
std::string claimFieldProblem(const ClaimField& field, std::string_view text);

// A day of the Gregorian calendar written YYYYMMDD, years 0001 to 9999.
bool isCalendarDate(std::string_view text);

// The METAFILE DESCRIPTION's length in bytes as the plug-in lays it out
// for the claim, and what makes it too long for its short string, or empty.
size_t descriptionBytes(int32_t claim, const ClaimDetails& details);
std::string descriptionProblem(int32_t claim, const ClaimDetails& details);

// The Source the tools write unless told otherwise: "cgmtarget 0.1.0".
std::string toolSource();

class ProfileChoice {
public:
    explicit ProfileChoice(const NamedProfile& profile, ClaimDetails details = {});
    ProfileChoice(const ProfileChoice& other);
    ProfileChoice& operator=(const ProfileChoice& other);

    const NamedProfile& profile() const { return *profile_; }
    const ClaimDetails& details() const { return details_; }
    bool describes() const { return profile_->claim != kNoClaim; }
    // Null for a profile without a claim.
    const ProfileDescription* description() const { return describes() ? &description_ : nullptr; }

    // Sets the host's profile and profile description for its next targets.
    void applyTo(ReferenceHost& host) const;

private:
    void pointIntoDetails();

    const NamedProfile* profile_;
    ClaimDetails details_;
    ProfileDescription description_{};
};

}  // namespace cgmhost
