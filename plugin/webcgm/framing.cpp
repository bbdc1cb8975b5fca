/*
 * Writes the elements that open a WebCGM metafile: its name, version, description and element
 * list. The profile description, the target's own or a fixed default, decides the claim, and the
 * claim in turn affects both the name and the description text. Each function puts one element and
 * returns 0 when it could not be put.
 */
#include "plugin/webcgm/framing.h"

#include <array>
#include <cstdio>

#include "format/enumerations.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/framing.h"

namespace cgm {

namespace {

// A count byte of 255 would announce the long string form, so 254 is the most a short string
// holds.
constexpr uint32_t kMaxShortString = 254;

struct Claim {
    const char* profileId;
    const char* defaultEdition;
};

// By CGM_CLAIM_...
constexpr std::array<Claim, 3> kClaims{{
    {"WebCGM", "2.1"},
    {"S1000D", "4.1"},
    {"ATA GRAPHICS.GREXCHANGE", "2.8"},
}};

// With every pointer null, the name comes from the picture, the edition from the claim table, and
// source and date are left out.
const ProfileDescription kWebCgm21{CGM_CLAIM_WEBCGM, nullptr, nullptr, nullptr, nullptr};

const ProfileDescription& descriptionOf(const CgmTarget* target) {
    const ProfileDescription* description = target->profileDescription;
    return description != nullptr ? *description : kWebCgm21;
}

// Null for a claim outside the table, which makes the metafile description fail rather than state
// an unknown profile.
const Claim* claimOf(const ProfileDescription& description) {
    if (description.claim < 0 || static_cast<size_t>(description.claim) >= kClaims.size()) return nullptr;
    return &kClaims[static_cast<size_t>(description.claim)];
}

// Appends one quoted item, with a comma before all but the first; false
// when it does not fit.
bool appendItem(char* text, size_t& used, const char* key, const char* value) {
    const char* separator = used == 0 ? "" : ",";
    const int n = std::snprintf(text + used, kMaxShortString + 1 - used, "%s\"%s:%s\"", separator, key, value);
    // snprintf returns the length the whole item needs even when it cuts it short, so this sum
    // detects overflow. The item "ProfileId:WebCGM" with its quotes takes 18 characters, and
    // ,"ProfileEd:2.1" brings used to 34. At 250 used, an item of 10 is refused, and used stays as
    // it was.
    if (n < 0 || used + static_cast<size_t>(n) > kMaxShortString) return false;
    used += static_cast<size_t>(n);
    return true;
}

}  // namespace

int putWebCgmBeginMetafile(CgmTarget* target) {
    const ProfileDescription& description = descriptionOf(target);
    const char* name = target->picture->metafileName;
    // The icn replaces the picture's name under the S1000D claim only; with other claims it is
    // ignored.
    if (description.claim == CGM_CLAIM_S1000D && description.icn != nullptr) name = description.icn;
    return putShortStringElement(target, element::kBeginMetafile, name);
}

// Application structures are version-4 elements.
int putWebCgmMetafileVersion(CgmTarget* target) { return putWordElement(target, element::kMetafileVersion, {4}); }

int putWebCgmMetafileDescription(CgmTarget* target) {
    const ProfileDescription& description = descriptionOf(target);
    const Claim* claim = claimOf(description);
    if (claim == nullptr) return 0;
    char text[kMaxShortString + 1] = "";
    size_t used = 0;
    const char* edition = description.edition != nullptr ? description.edition : claim->defaultEdition;
    // The chain stops at the first item that does not fit, and then no element is written, so a
    // shortened description never goes out.
    bool fits = appendItem(text, used, "ProfileId", claim->profileId) && appendItem(text, used, "ProfileEd", edition) &&
                appendItem(text, used, "ColourClass", "colour");
    if (fits && description.source != nullptr) fits = appendItem(text, used, "Source", description.source);
    if (fits && description.date != nullptr) fits = appendItem(text, used, "Date", description.date);
    return fits && putShortStringElement(target, element::kMetafileDescription, text);
}

// The drawing set and the version-4 set, as version-4 files of the web
// profiles state them.
int putWebCgmElementList(CgmTarget* target) {
    namespace set = cgmformat::element_set;
    // The leading 2 counts the pairs that follow, each a set marker and the set it names; adding a
    // set means raising it.
    return putWordElement(target, element::kMetafileElementList,
                          {2, set::kSetMarker, set::kDrawingSet, set::kSetMarker, set::kVersion4Set});
}

}  // namespace cgm
