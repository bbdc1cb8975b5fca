/*
 * Holds the tables of profiles, claim fields and claim items, and checks and measures the texts a
 * claim is made with. Single texts go through claimFieldProblem, while descriptionProblem judges
 * their joint length, so a claim needs both checks. ProfileChoice then keeps the accepted texts
 * together with a description of raw pointers into them, which applyTo lends to a host. Neither
 * the constructor nor applyTo checks anything, so the checks belong before them.
 */
#include "host/profile_choice.h"

#include <algorithm>
#include <array>
#include <utility>

namespace cgmhost {

namespace {

constexpr NamedProfile kProfiles[] = {
    {"interchange", CGM_PROFILE_INTERCHANGE, kNoClaim, "files any CGM reader reads (the default)"},
    {"exact", CGM_PROFILE_EXACT, kNoClaim, "every host value, with private records, for the host's own reader"},
    {"webcgm", CGM_PROFILE_WEBCGM, CGM_CLAIM_WEBCGM, "a version-4 WebCGM file"},
    {"s1000d", CGM_PROFILE_WEBCGM, CGM_CLAIM_S1000D, "the WebCGM profile claimed as S1000D, named by its ICN"},
    {"ata", CGM_PROFILE_WEBCGM, CGM_CLAIM_ATA_GREXCHANGE, "the WebCGM profile claimed as ATA GREXCHANGE"},
};

// The member pointers let takeOver and claimFieldProblem work from this table. A text added to
// ClaimDetails needs a row here, or takeOver will not carry it across.
constexpr ClaimField kFields[] = {
    {"edition", &ClaimDetails::edition, "TEXT",
     "webcgm, s1000d, ata: the claimed profile's edition (default: 2.1, 4.1 or 2.8 by the claim)"},
    {"source", &ClaimDetails::source, "TEXT",
     "webcgm, s1000d, ata: the description's Source item (default: this tool and its version)"},
    {"date", &ClaimDetails::date, "YYYYMMDD",
     "webcgm, s1000d, ata: the description's Date item, a day of the calendar (default: none)"},
    {"icn", &ClaimDetails::icn, "ICN",
     "s1000d: the ICN the metafile is named by, for one metafile; name the file after it "
     "(default: the metafile name)"},
};

// What the plug-in writes of each claim (by CGM_CLAIM_...): its ProfileId
// and the edition it claims when none is given.
struct ClaimItems {
    std::string_view profileId;
    std::string_view defaultEdition;
};
// descriptionBytes indexes this array with the claim's number, so the rows must stay in the order
// of the CGM_CLAIM_ values.
constexpr std::array<ClaimItems, 3> kClaimItems{{
    {"WebCGM", "2.1"},
    {"S1000D", "4.1"},
    {"ATA GRAPHICS.GREXCHANGE", "2.8"},
}};

// A short string's longest text.
constexpr size_t kMaxShortString = 254;

// The plug-in writes the colour class it always draws in.
constexpr std::string_view kColourClass = "colour";

// "Key:value" in double quotes.
size_t itemBytes(std::string_view key, std::string_view value) { return key.size() + 1 + value.size() + 2; }

// Covers both control ranges of Latin-1 and DEL. The unsigned parameter matters: a plain char of
// 0xE9 may be negative, and would then compare as below 0x20.
bool isControl(unsigned char c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::string hexByte(unsigned char c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    // The high four bits pick the first digit and the low four the second: 0x1B gives digits 1 and
    // 11, so "0x1B".
    return std::string("0x") + kDigits[c >> 4] + kDigits[c & 15];
}

// An item of the description is quoted, so a double quote would end it.
std::string itemTextProblem(std::string_view text) {
    if (text.empty()) return "is empty";
    if (text.find('"') != std::string_view::npos)
        return "holds a double quote, which would end its item of the metafile description";
    const auto control = std::find_if(text.begin(), text.end(), [](char c) { return isControl(c); });
    if (control != text.end())
        return "holds the control character " + hexByte(static_cast<unsigned char>(*control)) +
               ", which has no place in the metafile description";
    return {};
}

std::string icnProblem(std::string_view icn) {
    if (!icn.starts_with("ICN-")) return "\"" + std::string(icn) + "\" is not an ICN (\"ICN-...\")";
    if (icn.size() > kMaxShortString)
        return "is " + std::to_string(icn.size()) + " bytes long; BEGIN METAFILE holds at most " +
               std::to_string(kMaxShortString);
    const auto control = std::find_if(icn.begin(), icn.end(), [](char c) { return isControl(c); });
    if (control != icn.end()) return "holds the control character " + hexByte(static_cast<unsigned char>(*control));
    return {};
}

std::string dateProblem(std::string_view date) {
    if (isCalendarDate(date)) return {};
    // Separates a malformed text from an impossible day: "2024-2-3" gets the first message,
    // "20240230" the second.
    const bool digits =
        date.size() == 8 && std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return "expected a date YYYYMMDD, found \"" + std::string(date) + "\"";
    return "\"" + std::string(date) + "\" is not a day of the calendar";
}

// Expects digits only. Callers pass four at most, so the value cannot overflow.
int number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// The month must be 1 to 12, since it indexes the table. By the leap rule, February has 29 days in
// 2000 and 2024 but 28 in 1900.
int daysIn(int year, int month) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::span<const NamedProfile> namedProfiles() { return kProfiles; }

const NamedProfile* findProfile(std::string_view name) {
    for (const NamedProfile& profile : kProfiles)
        if (name == profile.name) return &profile;
    return nullptr;
}

std::vector<std::string> profileNames() {
    std::vector<std::string> names;
    for (const NamedProfile& profile : kProfiles) names.emplace_back(profile.name);
    return names;
}

std::string describingProfileNames() {
    std::vector<std::string_view> names;
    for (const NamedProfile& profile : kProfiles)
        if (profile.claim != kNoClaim) names.emplace_back(profile.name);
    std::string text;
    // The separator depends on the position: nothing before the first name, " or " before the
    // last, a comma before those between. With two names there is no comma.
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return text;
}

void ClaimDetails::takeOver(const ClaimDetails& over) {
    // A text absent from `over` leaves the present one alone, so this can replace a text but never
    // clear one.
    for (const ClaimField& field : kFields)
        if (over.*field.text) this->*field.text = over.*field.text;
}

std::span<const ClaimField> claimFields() { return kFields; }

std::string claimFieldProblem(const ClaimField& field, std::string_view text) {
    // The ICN names the metafile and is not a quoted item of the description, so it has its own
    // rules and skips the double quote check.
    if (field.text == &ClaimDetails::icn) return icnProblem(text);
    const std::string problem = itemTextProblem(text);
    // A date passes the item checks first, so an empty one is reported as empty and not as a bad
    // date.
    if (!problem.empty() || field.text != &ClaimDetails::date) return problem;
    return dateProblem(text);
}

bool isCalendarDate(std::string_view text) {
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const int year = number(text.substr(0, 4));
    const int month = number(text.substr(4, 2));
    const int day = number(text.substr(6, 2));
    // The order matters: daysIn is reached only once the month is known to be in its table's
    // range.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysIn(year, month);
}

size_t descriptionBytes(int32_t claim, const ClaimDetails& details) {
    // kNoClaim ends here with 0 bytes, so descriptionProblem finds nothing wrong with a profile
    // that writes no description.
    if (claim < 0 || static_cast<size_t>(claim) >= kClaimItems.size()) return 0;
    const ClaimItems& items = kClaimItems[static_cast<size_t>(claim)];
    const std::string_view edition = details.edition ? std::string_view(*details.edition) : items.defaultEdition;
    // Each added 1 is the separator between two items. For WebCGM with its default edition that
    // makes 18 + 1 + 15 + 1 + 20 = 55 bytes. The ICN is not counted, as it is no part of the
    // description.
    size_t bytes = itemBytes("ProfileId", items.profileId) + 1 + itemBytes("ProfileEd", edition) + 1 +
                   itemBytes("ColourClass", kColourClass);
    if (details.source) bytes += 1 + itemBytes("Source", *details.source);
    if (details.date) bytes += 1 + itemBytes("Date", *details.date);
    return bytes;
}

std::string descriptionProblem(int32_t claim, const ClaimDetails& details) {
    const size_t bytes = descriptionBytes(claim, details);
    if (bytes <= kMaxShortString) return {};
    return "the metafile description would be " + std::to_string(bytes) + " bytes long, and it holds at most " +
           std::to_string(kMaxShortString) + "; shorten the source or the edition";
}

std::string toolSource() {
    return "cgmtarget " + std::to_string(CGMTARGET_VERSION_MAJOR) + "." + std::to_string(CGMTARGET_VERSION_MINOR) +
           "." + std::to_string(CGMTARGET_VERSION_PATCH);
}

// Only the address of the profile is kept, so it must outlive the choice; the rows of kProfiles
// do. The pointers are set in the body, after details_ has taken over the texts.
ProfileChoice::ProfileChoice(const NamedProfile& profile, ClaimDetails details)
    : profile_(&profile), details_(std::move(details)) {
    pointIntoDetails();
}

// A memberwise copy would leave description_ pointing into the other choice's strings. Moves come
// here too, because declaring the copy operations suppresses the implicit move ones.
ProfileChoice::ProfileChoice(const ProfileChoice& other) : profile_(other.profile_), details_(other.details_) {
    pointIntoDetails();
}

// Assigning may move or free the old texts, so pointers taken from the earlier description must no
// longer be in use.
ProfileChoice& ProfileChoice::operator=(const ProfileChoice& other) {
    profile_ = other.profile_;
    details_ = other.details_;
    pointIntoDetails();
    return *this;
}

// Must run after every change to details_. An absent text becomes null, while a present but empty
// one becomes a pointer to an empty string, so the two stay distinct.
void ProfileChoice::pointIntoDetails() {
    const auto text = [](const std::optional<std::string>& given) { return given ? given->c_str() : nullptr; };
    description_ = ProfileDescription{profile_->claim, text(details_.edition), text(details_.source),
                                      text(details_.date), text(details_.icn)};
}

// The host receives a pointer into this choice, not a copy. A profile without a claim sets it to
// null, which also clears the description of a choice applied earlier.
void ProfileChoice::applyTo(ReferenceHost& host) const {
    host.profile = profile_->profile;
    host.profileDescription = description();
}

}  // namespace cgmhost
