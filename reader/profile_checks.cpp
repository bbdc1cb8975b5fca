/*
 * Checks a metafile against the rules of one of three profiles and collects the breaches, with
 * their offsets, as problems and warnings. The rules sit in constant tables and named severity
 * triples, and the chosen profile picks the entry that makes a breach a problem, a warning or
 * nothing. One pass hands the elements in file order to a checker that remembers the version, the
 * element list, the identifiers seen and a stack of open application structures. Rules about
 * something absent or counted can be settled only after the last element, so a closing step must
 * follow the pass; it also sorts the findings.
 */
#include "reader/profile_checks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <unordered_map>
#include <utility>

#include "format/elements.h"
#include "reader/structured_data.h"

namespace cgmread {
namespace {

namespace element = cgmformat::element;

// What breaking a rule means in one profile.
enum class Severity : uint8_t { Ignored, Warning, Problem };

// One severity per profile, in the order of Profile: web, S1000D, ATA.
using Severities = std::array<Severity, 3>;

constexpr Severity kIgnored = Severity::Ignored;
constexpr Severity kWarning = Severity::Warning;
constexpr Severity kProblem = Severity::Problem;

// Confirmed for the web profile and so for S1000D, which may only narrow it;
// ATA GREXCHANGE publishes no element tables, so there the rule is a guess.
constexpr Severities kWebConfirmed{kProblem, kProblem, kWarning};
constexpr Severities kConfirmedEverywhere{kProblem, kProblem, kProblem};
// Recalled, or seen in practice only.
constexpr Severities kWebRecalled{kWarning, kWarning, kIgnored};
constexpr Severities kRecalledEverywhere{kWarning, kWarning, kWarning};

struct ProfileNames {
    // What findProfile compares its argument with; the match is exact, case included.
    std::string_view option;
    std::string_view profileId;              // the ProfileId item of METAFILE DESCRIPTION
    std::vector<std::string_view> editions;  // known ProfileEd values; empty: any
};

// The enumerator's value is the index, so the rows must keep the order of Profile, as must the
// entries of each severity triple. The table is built on the first call, because its rows hold
// vectors.
const ProfileNames& profileNames(Profile profile) {
    static const std::array<ProfileNames, 3> kNames{{
        {"webcgm", "WebCGM", {"1.0", "2.0", "2.1"}},
        {"s1000d", "S1000D", {}},
        {"ata", "ATA GRAPHICS.GREXCHANGE", {"2.4", "2.5", "2.6", "2.7", "2.8", "2.9", "2.10"}},
    }};
    return kNames[static_cast<size_t>(profile)];
}

// ---- tables -----------------------------------------------------------------

// Elements lastId >= id >= firstId of one class.
struct ElementRange {
    int elementClass;
    int firstId;
    int lastId;
    // Both bounds count: {4, 10, 10} is a single element, {5, 48, 51} is four, and {8, 0, 127}
    // takes in a whole class, since an element id has seven bits.
    bool holds(const Element& e) const {
        return e.elementClass() == elementClass && e.id() >= firstId && e.id() <= lastId;
    }
};

// The metafile version that introduced each element; the rest are version 1.
struct VersionRow {
    ElementRange elements;
    int64_t version;
};

constexpr VersionRow kElementVersions[] = {
    {{0, 6, 9}, 2},   {{0, 13, 20}, 3}, {{0, 21, 23}, 4}, {{1, 16, 18}, 2}, {{1, 19, 23}, 3}, {{1, 24, 24}, 4},
    {{2, 8, 15}, 2},  {{2, 16, 19}, 3}, {{2, 20, 20}, 4}, {{3, 7, 12}, 2},  {{3, 13, 20}, 3}, {{4, 20, 21}, 2},
    {{4, 22, 29}, 3}, {{5, 36, 36}, 2}, {{5, 37, 51}, 3}, {{8, 0, 127}, 2}, {{9, 0, 127}, 4},
};

// The ranges do not overlap, so the order of the rows has no effect. Class 4, id 22 falls in {4,
// 22, 29} and gives 3; class 4, id 4 is in no row and gives 1.
int64_t elementVersion(const Element& e) {
    for (const VersionRow& row : kElementVersions)
        if (row.elements.holds(e)) return row.version;
    return 1;
}

// The highest version that an element set named in METAFILE ELEMENT LIST
// (a pair of -1 and the set's number) covers whole.
constexpr int64_t kElementSetVersions[] = {
    1,  // drawing set
    1,  // drawing plus control set
    2,  // version 2
    3,  // extended primitives set
    2,  // version 2 GKS II
    3,  // version 3
    4,  // version 4
};

struct PermissionRow {
    ElementRange elements;
    Severities severity;
    // Completes the message after "is not permitted in the profile: ", so it is a clause without a
    // capital or a full stop.
    const char* why;
};

// No two ranges overlap, which checkPermission relies on when it stops at the first row that holds
// an element. A row may also carry a triple of its own: {5, 35, 35} is a warning for the first two
// profiles and a problem for ATA.
constexpr PermissionRow kProhibitedElements[] = {
    {{0, 6, 7}, kConfirmedEverywhere, "segments are prohibited"},
    {{8, 0, 127}, kConfirmedEverywhere, "segments are prohibited"},
    {{1, 23, 23}, kWebConfirmed, "symbol libraries are obsolete"},
    {{4, 27, 27}, kWebConfirmed, "symbol libraries are obsolete"},
    {{5, 48, 51}, kWebConfirmed, "symbol libraries are obsolete"},
    {{5, 35, 35}, {kWarning, kWarning, kProblem}, "aspect source flags are prohibited"},
    {{2, 11, 15}, kWebRecalled, "bundle tables are prohibited"},
    {{5, 1, 1}, kWebRecalled, "bundle indexes are prohibited"},
    {{5, 5, 5}, kWebRecalled, "bundle indexes are prohibited"},
    {{5, 9, 9}, kWebRecalled, "bundle indexes are prohibited"},
    {{5, 21, 21}, kWebRecalled, "bundle indexes are prohibited"},
    {{5, 26, 26}, kWebRecalled, "bundle indexes are prohibited"},
    {{5, 36, 36}, kWebRecalled, "application structures take the place of pick identifiers"},
    {{1, 18, 18}, kWebRecalled, "segments are prohibited"},
    {{1, 20, 20}, kWebRecalled, "colour calibration is prohibited"},
    {{1, 22, 22}, kWebRecalled, "glyph mapping is prohibited"},
    {{1, 24, 24}, kWebRecalled, "a metafile of one picture has no directory"},
    {{2, 8, 10}, kWebRecalled, "device viewports are prohibited"},
    {{2, 19, 19}, kWebRecalled, "geometric patterns need segments"},
    {{4, 10, 10}, kWebRecalled, "generalized drawing primitives are prohibited"},
    {{4, 4, 4}, kWebRecalled, "text is written as RESTRICTED TEXT, fitted to its box"},
    {{4, 22, 23}, kWebRecalled, "conic arcs other than ellipses are not permitted"},
    {{6, 1, 1}, kWebRecalled, "the profile defines no escapes"},
    {{7, 1, 2}, kWebRecalled, "private data belongs beside the metafile, not in it"},
};

constexpr std::string_view kCoreFonts[] = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",
};

// The structure types, the attributes each may carry, how sure that list
// is, and the types it may hold.
struct StructureRow {
    std::string_view type;
    std::vector<std::string_view> attributes;
    // Applies to an attribute missing from the list above; a badly laid out record is graded by
    // kAttributeLayouts instead.
    Severities attributeSeverity;
    std::vector<std::string_view> children;
};

// The table lives as long as the program, so pointers into it from findStructureType stay valid
// while structures are pushed and popped.
const std::vector<StructureRow>& structureTypes() {
    static const std::vector<StructureRow> kTypes = {
        {"layer",
         {"layername", "layerdesc", "visibility", "interactivity"},
         kWebConfirmed,
         {"grobject", "para", "grnode"}},
        {"grobject",
         {"region", "viewcontext", "linkuri", "screentip", "name", "visibility", "interactivity"},
         kWebConfirmed,
         {"grobject", "para", "grnode"}},
        {"para",
         {"region", "viewcontext", "linkuri", "screentip", "name", "content", "visibility", "interactivity"},
         kRecalledEverywhere,
         {"subpara"}},
        {"subpara",
         {"region", "viewcontext", "linkuri", "screentip", "name", "content", "visibility", "interactivity"},
         kRecalledEverywhere,
         {}},
        {"grnode", {}, kWebConfirmed, {"grnode", "grobject"}},
    };
    return kTypes;
}

// The match is exact, so "Layer" is not "layer". Null means an unknown type, and callers must test
// for it.
const StructureRow* findStructureType(const std::string& type) {
    for (const StructureRow& row : structureTypes())
        if (row.type == type) return &row;
    return nullptr;
}

// How sure the layout of each attribute's data record is.
struct LayoutRow {
    std::string_view name;
    Severities severity;
};

// This table also decides which attribute names are known at all: a name without a row is reported
// as foreign and its record is not examined. An attribute added to structureTypes therefore needs
// a row here too.
constexpr LayoutRow kAttributeLayouts[] = {
    {"region", kConfirmedEverywhere},       {"viewcontext", kConfirmedEverywhere}, {"linkuri", kConfirmedEverywhere},
    {"screentip", kConfirmedEverywhere},    {"name", kConfirmedEverywhere},        {"layername", kConfirmedEverywhere},
    {"layerdesc", kRecalledEverywhere},     {"content", kRecalledEverywhere},      {"visibility", kRecalledEverywhere},
    {"interactivity", kRecalledEverywhere},
};

const LayoutRow* findAttribute(const std::string& name) {
    for (const LayoutRow& row : kAttributeLayouts)
        if (row.name == name) return &row;
    return nullptr;
}

// ---- the rules that are no table rows ----------------------------------------

constexpr Severities kVersionCovers = kConfirmedEverywhere;
constexpr Severities kElementListAgrees = kRecalledEverywhere;
constexpr Severities kDescriptionItems = kConfirmedEverywhere;  // ProfileId, ProfileEd, ColourClass
constexpr Severities kDescriptionValues = kRecalledEverywhere;  // Source, Date, known values
constexpr Severities kOnePicture = kWebConfirmed;
constexpr Severities kFontNames = kRecalledEverywhere;
// Covers unknown attribute names as well as unknown structure types.
constexpr Severities kStructureTypes = kWebConfirmed;
constexpr Severities kNoLinks = {kIgnored, kIgnored, kProblem};  // ATA carries no links
constexpr Severities kLayerNamed = kWebRecalled;
constexpr Severities kIdentifiersUnique = kWebConfirmed;
// Characters that the link fragment syntax uses: such an id cannot be
// addressed.
constexpr Severities kIdentifiersAddressable = kWebConfirmed;
constexpr Severities kIdentifierCharacters = kRecalledEverywhere;
constexpr Severities kContentModel = kRecalledEverywhere;
// Only S1000D asks for an ICN, so the check may run for every profile and its findings vanish in
// the other two.
constexpr Severities kIcn = {kIgnored, kProblem, kIgnored};

constexpr std::string_view kFragmentCharacters = ".(),#% ";
constexpr std::string_view kColourClasses[] = {"monochrome", "greyscale", "colour"};

std::string lower(std::string_view text) {
    std::string result(text);
    // The cast matters: std::tolower is undefined for negative values other than EOF, and a char
    // above 127 may be negative. Bytes are mapped one for one, so offsets in the result also fit
    // the input, which descriptionItem needs.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return result;
}

// The ASCII characters of a string, which may switch to UTF-16 or UTF-8 by
// a designation escape: what keyword items and ICNs are looked for in.
std::string plainText(const std::string& text) {
    // The literals hold an escape character and three printable ones; the hexadecimal escape ends
    // at the % because that is no hex digit.
    static const std::string kUtf16 = "\x1B%/L";
    static const std::string kUtf8 = "\x1B%/I";
    const size_t wide = text.find(kUtf16);
    if (wide == std::string::npos) {
        // Without a switch to UTF-16 the bytes stay as they are, apart from a UTF-8 designation at
        // the very start.
        std::string narrow = text;
        if (narrow.starts_with(kUtf8)) narrow.erase(0, kUtf8.size());
        return narrow;
    }
    // Text before the switch is kept, and the rest is read as big-endian pairs. The bytes 00 49 00
    // 43 give "IC"; a pair whose high byte is not 0 gives one '?', so the result keeps its place
    // without posing as ASCII. An odd last byte is dropped by the loop's bound.
    std::string result = text.substr(0, wide);
    for (size_t i = wide + kUtf16.size(); i + 1 < text.size(); i += 2)
        result.push_back(text[i] == 0 ? text[i + 1] : '?');
    return result;
}

// Keys are searched for in lowered text, so they must be written in lower case here. Each one also
// ends the value of the item before it, which lets descriptionItem split items that have no
// separator.
constexpr std::string_view kDescriptionKeys[] = {"profileid:", "profileed:", "colourclass:", "source:", "date:"};

// The value of a keyword item, up to a quote, a comma or the next key; none
// when the key is missing. Keys are matched without regard to case.
std::optional<std::string> descriptionItem(const std::string& description, std::string_view key) {
    // The key is found in the lowered copy but the value is cut from the original, so its case
    // survives for messages and for the exact comparison of editions.
    const std::string folded = lower(description);
    const size_t at = folded.find(key);
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + key.size();
    // When neither a quote nor a comma follows, find_first_of gives npos and the minimum turns
    // that into the end of the string.
    size_t end = std::min(description.find_first_of("\",", start), description.size());
    // In "ProfileId:WebCGM ProfileEd:2.1" the value of the first key starts at 10 and nothing but
    // the next key, at 17, ends it. The cut gives "WebCGM " and trimming gives "WebCGM".
    for (std::string_view other : kDescriptionKeys) {
        const size_t next = folded.find(other, start);
        if (next != std::string::npos) end = std::min(end, next);
    }
    std::string value = description.substr(start, end - start);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    // May be empty when the key stands there without a value, which is a different answer from
    // nullopt; checkDescription tests the edition for both.
    return value;
}

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Whole names are compared, so with "2.10" in the list "2.1" is still not found.
bool contains(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool byOffset(const Problem& a, const Problem& b) { return a.offset < b.offset; }

// ---- the checker -------------------------------------------------------------

class ProfileChecker {
public:
    ProfileChecker(Profile profile, std::string baseName) : profile_(profile), baseName_(std::move(baseName)) {}

    void check(const Element& e);
    void finish(size_t endOffset);
    ProfileReport& report() { return report_; }

private:
    void checkVersion(const Element& e);
    void checkPermission(const Element& e);
    void checkDescription(const Element& e);
    void checkDescriptionValues(const Element& e, const std::string& description);
    void checkFontList(const Element& e);
    void checkBeginMetafile(const Element& e);
    void noteElementList(const Element& e);
    void beginStructure(const Element& e);
    void checkIdentifier(const Element& e, const std::string& id);
    void checkContentModel(const Element& e, const std::string& type);
    void checkAttribute(const Element& e);
    void checkAttributeRecord(const Element& e, const std::string& name, const StructuredData& record);
    void endStructure();
    void finishElementList();

    // An ignored rule drops its message here, so callers can state a rule without asking which
    // profile is active.
    void add(Severities severities, size_t offset, std::string message) {
        const Severity severity = severities[static_cast<size_t>(profile_)];
        // A severity has one value, so at most one of these two lines runs and the message is
        // moved from only once.
        if (severity == kProblem) report_.problems.push_back({offset, std::move(message)});
        if (severity == kWarning) report_.warnings.push_back({offset, std::move(message)});
    }
    void add(Severities severities, const Element& e, std::string message) {
        add(severities, e.offset(), std::move(message));
    }

    // One element of a kind, reported once.
    bool firstOfKind(std::set<std::pair<int, int>>& reported, const Element& e) {
        // True the first time a class and id pair enters the given set. Callers test the rule
        // first, so a kind is marked only once it has broken it.
        return reported.insert({e.elementClass(), e.id()}).second;
    }

    struct OpenStructure {
        std::string type;
        bool hasLayerName = false;
        // Where the structure began; endStructure reports there, although it learns of the missing
        // name only at the end.
        size_t offset = 0;
    };

    Profile profile_;
    // Compared with the ICN without regard to case; empty switches that comparison off.
    std::string baseName_;
    // Stays 1 until METAFILE VERSION has been decoded, so a later version's element ahead of it is
    // reported.
    int64_t version_ = 1;
    // Also the place for complaints about missing elements, which have no offset of their own; 0
    // when no version was decoded.
    size_t versionOffset_ = 0;
    bool sawDescription_ = false;
    bool sawFontList_ = false;
    bool sawText_ = false;
    size_t textOffset_ = 0;
    size_t pictures_ = 0;
    size_t secondPicture_ = 0;
    bool sawElementList_ = false;
    // The highest version covered by a listed element set; 0 while none is listed.
    int64_t listedVersion_ = 0;
    // Class and id pairs listed one by one, beside the sets.
    std::set<std::pair<int, int>> listedElements_;
    // Elements above the listed sets' version, first offset each, for the
    // list's check at the end.
    std::vector<std::pair<std::string, size_t>> beyondList_;
    // Kept apart from reportedVersion_ because the two rules differ: an element may suit METAFILE
    // VERSION and still be missing from the list.
    std::set<std::pair<int, int>> seenBeyondList_;
    std::set<std::pair<int, int>> reportedVersion_;
    std::set<std::pair<int, int>> reportedPermission_;
    // Maps each identifier to the offset of its first use, over the whole metafile and not per
    // picture.
    std::unordered_map<std::string, size_t> identifiers_;
    // Innermost structure last. Types are held as copies, since the element they came from is
    // reused for the next one.
    std::vector<OpenStructure> structures_;
    ProfileReport report_;
};

// Everything above the test of e.decoded gets by with class, id and offset, so it also covers
// elements whose parameters could not be read. The branches below index params and must stay
// behind that test.
void ProfileChecker::check(const Element& e) {
    checkVersion(e);
    checkPermission(e);
    // The && keeps the count from moving on other elements. The second picture's offset is kept
    // because that is where the excess starts.
    if (e.is(element::kBeginPicture) && ++pictures_ == 2) secondPicture_ = e.offset();
    if (e.is(element::kText) || e.is(element::kRestrictedText) || e.is(element::kAppendText)) {
        // Only the first text element's offset is kept, for the complaint in finish when no font
        // list turned up.
        if (!sawText_) textOffset_ = e.offset();
        sawText_ = true;
    }
    if (e.is(element::kEndApplicationStructure)) endStructure();
    if (!e.decoded) return;
    if (e.is(element::kBeginMetafile)) checkBeginMetafile(e);
    if (e.is(element::kMetafileVersion)) {
        // checkVersion has already run for this element, so the new value counts from the next one
        // on.
        version_ = e.params[0].integer();
        versionOffset_ = e.offset();
        if (version_ < 1 || version_ > 4)
            add(kVersionCovers, e, "METAFILE VERSION " + std::to_string(version_) + " is not 1 to 4");
    }
    if (e.is(element::kMetafileDescription)) checkDescription(e);
    if (e.is(element::kMetafileElementList)) noteElementList(e);
    if (e.is(element::kFontList)) checkFontList(e);
    if (e.is(element::kBeginApplicationStructure)) beginStructure(e);
    if (e.is(element::kApplicationStructureAttribute)) checkAttribute(e);
}

void ProfileChecker::checkVersion(const Element& e) {
    // Two separate rules follow: the element against METAFILE VERSION, reported at once, and the
    // element against the element list, only noted for finishElementList.
    const int64_t needed = elementVersion(e);
    if (needed > version_ && firstOfKind(reportedVersion_, e)) {
        add(kVersionCovers, e,
            e.name() + " is a version-" + std::to_string(needed) + " element, but METAFILE VERSION is " +
                std::to_string(version_));
    }
    // The floor of 1 means version-1 elements need no listing, even when no set was named. With
    // the version 2 set listed, class 4, id 22 needs 3, which is more than 2, and is noted unless
    // the pair (4, 22) is listed itself.
    if (needed > std::max<int64_t>(listedVersion_, 1) && !listedElements_.contains({e.elementClass(), e.id()}) &&
        seenBeyondList_.insert({e.elementClass(), e.id()}).second) {
        beyondList_.emplace_back(e.name(), e.offset());
    }
}

void ProfileChecker::checkPermission(const Element& e) {
    for (const PermissionRow& row : kProhibitedElements) {
        if (!row.elements.holds(e)) continue;
        if (firstOfKind(reportedPermission_, e))
            add(row.severity, e, e.name() + " is not permitted in the profile: " + row.why);
        // Leaves even when the kind was reported before, as no later row can match.
        return;
    }
}

void ProfileChecker::checkBeginMetafile(const Element& e) {
    // Decoded to plain characters first, so that an ICN written in UTF-16 still compares.
    const std::string icn = plainText(e.params[0].text());
    // The prefix is matched with its case, unlike the comparison with the file name below. After a
    // failure here that comparison is skipped, so one bad name gives one message.
    if (!icn.starts_with("ICN-")) {
        add(kIcn, e, "BEGIN METAFILE names \"" + icn + "\", not an ICN (\"ICN-...\")");
        return;
    }
    if (!baseName_.empty() && lower(icn) != lower(baseName_))
        add(kIcn, e, "BEGIN METAFILE names the ICN \"" + icn + "\", but the file is \"" + baseName_ + "\"");
}

void ProfileChecker::checkDescription(const Element& e) {
    sawDescription_ = true;
    const std::string description = plainText(e.params[0].text());
    const ProfileNames& names = profileNames(profile_);
    const std::optional<std::string> id = descriptionItem(description, "profileid:");
    if (!id) {
        add(kDescriptionItems, e, "METAFILE DESCRIPTION has no ProfileId item");
    } else if (lower(*id) != lower(names.profileId)) {
        add(kDescriptionItems, e,
            "METAFILE DESCRIPTION claims ProfileId \"" + *id + "\", not \"" + std::string(names.profileId) + "\"");
    }
    const std::optional<std::string> edition = descriptionItem(description, "profileed:");
    // A key without a value counts as missing. A profile without known editions, as S1000D is
    // here, accepts whatever value is given.
    if (!edition || edition->empty()) {
        add(kDescriptionItems, e, "METAFILE DESCRIPTION has no ProfileEd item");
    } else if (!names.editions.empty() && !contains(names.editions, *edition)) {
        // Uses the weaker triple: the item is present, and the list of editions may not be
        // complete.
        add(kDescriptionValues, e, "METAFILE DESCRIPTION claims ProfileEd \"" + *edition + "\", an edition not known");
    }
    if (!descriptionItem(description, "colourclass:"))
        add(kDescriptionItems, e, "METAFILE DESCRIPTION has no ColourClass item");
    checkDescriptionValues(e, description);
}

void ProfileChecker::checkDescriptionValues(const Element& e, const std::string& description) {
    const std::optional<std::string> colourClass = descriptionItem(description, "colourclass:");
    // A missing ColourClass is passed over here because checkDescription has reported it already.
    if (colourClass && std::find(std::begin(kColourClasses), std::end(kColourClasses), lower(*colourClass)) ==
                           std::end(kColourClasses)) {
        add(kDescriptionValues, e,
            "METAFILE DESCRIPTION has ColourClass \"" + *colourClass + "\", not monochrome, greyscale or colour");
    }
    if (!descriptionItem(description, "source:")) add(kDescriptionValues, e, "METAFILE DESCRIPTION has no Source item");
    const std::optional<std::string> date = descriptionItem(description, "date:");
    if (!date) {
        // Checks the form alone: eight digits such as 20240131 pass, while 2024-01-31 has ten
        // characters and is reported.
        add(kDescriptionValues, e, "METAFILE DESCRIPTION has no Date item");
    } else if (date->size() != 8 || !std::all_of(date->begin(), date->end(),
                                                 [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        add(kDescriptionValues, e, "METAFILE DESCRIPTION has the Date \"" + *date + "\", not YYYYMMDD");
    }
}

void ProfileChecker::noteElementList(const Element& e) {
    sawElementList_ = true;
    // Skips the first parameter and reads the rest in pairs; a single value left at the end is
    // ignored. After that first one, the values -1, 2, 4, 22 name set 2, which covers version 2,
    // and then the element of class 4, id 22.
    for (size_t i = 1; i + 1 < e.params.size(); i += 2) {
        const int64_t first = e.params[i].integer();
        const int64_t second = e.params[i + 1].integer();
        // The bounds test guards the index into kElementSetVersions, so an unknown set number adds
        // no coverage. With several sets the highest version wins.
        if (first == -1 && second >= 0 && second < static_cast<int64_t>(std::size(kElementSetVersions))) {
            listedVersion_ = std::max(listedVersion_, kElementSetVersions[second]);
        } else if (first >= 0) {
            listedElements_.insert({static_cast<int>(first), static_cast<int>(second)});
        }
    }
}

void ProfileChecker::checkFontList(const Element& e) {
    sawFontList_ = true;
    // Lives for one element, so a name repeated within a list is reported once, while another FONT
    // LIST reports it again.
    std::set<std::string> reported;
    for (const Value& font : e.params) {
        const std::string& name = font.text();
        if (reported.insert(name).second &&
            std::find(std::begin(kCoreFonts), std::end(kCoreFonts), name) == std::end(kCoreFonts))
            add(kFontNames, e, "FONT LIST names \"" + name + "\", not one of the 13 core fonts");
    }
}

void ProfileChecker::beginStructure(const Element& e) {
    const std::string& id = e.params[0].text();
    const std::string& type = e.params[1].text();
    checkIdentifier(e, id);
    if (!findStructureType(type)) {
        add(kStructureTypes, e,
            "application structure \"" + id + "\" has the type \"" + type +
                "\", not layer, grobject, para, subpara or grnode");
    }
    // Must come before the push: until then the top of the stack is the parent, afterwards it
    // would be the new structure itself.
    checkContentModel(e, type);
    // Pushed even when the type is unknown, so that the matching end pops this entry and not its
    // parent.
    structures_.push_back({type, false, e.offset()});
}

void ProfileChecker::checkIdentifier(const Element& e, const std::string& id) {
    // emplace leaves an existing entry alone, so a third use also points to the first offset
    // rather than the second.
    const auto [earlier, added] = identifiers_.emplace(id, e.offset());
    if (!added) {
        add(kIdentifiersUnique, e,
            "application structure identifier \"" + id + "\" is not unique (first at " +
                std::to_string(earlier->second) + ")");
    }
    // Tested first because it is the more specific fault: "a b" gets this message alone, while
    // "1a" and an empty identifier fall through to the next.
    if (id.find_first_of(kFragmentCharacters) != std::string::npos) {
        add(kIdentifiersAddressable, e,
            "application structure identifier \"" + id +
                "\" holds a character of the link fragment syntax (. ( ) , # % or a space)");
    } else if (id.empty() || !isIdentifierStart(id[0]) || !std::all_of(id.begin(), id.end(), isIdentifierCharacter)) {
        add(kIdentifierCharacters, e,
            "application structure identifier \"" + id +
                "\" is not a letter or _ followed by letters, digits, _ and -");
    }
}

void ProfileChecker::checkContentModel(const Element& e, const std::string& type) {
    // At the top level there is no parent to judge by, so any known type may stand there.
    if (structures_.empty()) return;
    const StructureRow* parent = findStructureType(structures_.back().type);
    // Points into the static table, and is null for an unknown parent, whose contents then go
    // unjudged.
    if (!parent || !findStructureType(type)) return;  // reported as an unknown type
    if (type == "layer") {
        // No row lists layer as a child, so the next branch would catch it too; this one only
        // gives a clearer reason.
        add(kContentModel, e, "a layer inside a " + std::string(parent->type) + ": layers are top level only");
    } else if (!contains(parent->children, type)) {
        add(kContentModel, e, "a " + type + " inside a " + std::string(parent->type));
    }
}

void ProfileChecker::checkAttribute(const Element& e) {
    const std::string& name = e.params[0].text();
    const StructuredData& record = e.params[1].dataRecord();
    // Returning here upholds what checkAttributeRecord needs: the name has a row in
    // kAttributeLayouts.
    if (!findAttribute(name)) {
        add(kStructureTypes, e, "application structure attribute \"" + name + "\" is not one of the profile's");
        return;
    }
    // Not a reason to stop: the attribute is still checked against its structure and layout.
    if (name == "linkuri") add(kNoLinks, e, "the profile carries no links (linkuri)");
    if (structures_.empty()) return;  // the validator reports it
    // An attribute belongs to the innermost open structure. The reference holds because nothing is
    // pushed or popped before the method ends.
    OpenStructure& open = structures_.back();
    if (name == "layername") open.hasLayerName = true;
    const StructureRow* type = findStructureType(open.type);
    // An unknown type has no list to compare with, so just the record is checked. The list of
    // grnode is empty, so each known attribute on it is reported.
    if (type && !contains(type->attributes, name))
        add(type->attributeSeverity, e, "a " + open.type + " carries no attribute \"" + name + "\"");
    checkAttributeRecord(e, name, record);
}

void ProfileChecker::checkAttributeRecord(const Element& e, const std::string& name, const StructuredData& record) {
    // Never null here, because checkAttribute has turned unknown names away; the last line uses it
    // without a test.
    const LayoutRow* layout = findAttribute(name);
    std::string problem = checkAttributeLayout(name, record);
    // Adds a rule for these two names only when the shared layout check found nothing, so a record
    // gives at most one message. The member count is tested before members[0] is touched.
    if (problem.empty() && (name == "visibility" || name == "interactivity") &&
        (record.members.size() != 1 || record.members[0].values.size() != 1)) {
        problem = "attribute \"" + name + "\" is not one value (on or off)";
    }
    if (!problem.empty()) add(layout->severity, e, problem);
}

void ProfileChecker::endStructure() {
    if (structures_.empty()) return;
    // A reference into the stack, so the pop must come after its last use.
    const OpenStructure& open = structures_.back();
    if (open.type == "layer" && !open.hasLayerName)
        add(kLayerNamed, open.offset, "a layer without a layername attribute");
    structures_.pop_back();
}

void ProfileChecker::finishElementList() {
    if (!sawElementList_) {
        // One message stands in for the whole list of uncovered elements. This is why checkVersion
        // collects them instead of reporting them: only now is it known whether a list exists.
        add(kElementListAgrees, versionOffset_, "no METAFILE ELEMENT LIST");
        return;
    }
    for (const auto& [name, offset] : beyondList_)
        add(kElementListAgrees, offset, name + " is not covered by METAFILE ELEMENT LIST");
}

void ProfileChecker::finish(size_t endOffset) {
    if (!sawDescription_) add(kDescriptionItems, versionOffset_, "no METAFILE DESCRIPTION");
    if (sawText_ && !sawFontList_) add(kFontNames, textOffset_, "text without a FONT LIST");
    // With no picture to point to, the message goes to the place where reading stopped.
    if (pictures_ == 0) add(kOnePicture, endOffset, "no picture, and the profile needs exactly one");
    if (pictures_ > 1) {
        add(kOnePicture, secondPicture_, std::to_string(pictures_) + " pictures, and the profile allows exactly one");
    }
    finishElementList();
    // Needed because some findings arrive late with early offsets, such as a nameless layer,
    // reported at its end but placed at its start. The stable sort keeps messages about one
    // element in the order they were found.
    std::stable_sort(report_.problems.begin(), report_.problems.end(), byOffset);
    std::stable_sort(report_.warnings.begin(), report_.warnings.end(), byOffset);
}

}  // namespace

// Gives nullopt for a name that no profile uses as its option.
std::optional<Profile> findProfile(std::string_view name) {
    for (Profile profile : {Profile::WebCgm, Profile::S1000d, Profile::Ata})
        if (profileNames(profile).option == name) return profile;
    return std::nullopt;
}

ProfileReport checkProfile(std::span<const uint8_t> input, Profile profile, const std::string& baseName) {
    Decoder decoder(input, DecoderOptions{0});
    ProfileChecker checker(profile, baseName);
    Element e;
    while (decoder.next(e)) checker.check(e);
    // Called once, after the loop, even when decoding stopped early, since the closing rules and
    // the sorting happen there.
    checker.finish(decoder.position());
    // report() returns a reference to a member, so without the move the lists would be copied out
    // of a checker that is about to go.
    return std::move(checker.report());
}

}  // namespace cgmread
