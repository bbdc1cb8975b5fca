/*
 * Turns the name a document gives a font into one of three metafile families with a weight and
 * slant, and measures text in the chosen face. chooseFace reduces the name to a key, looks for the
 * longest matching family prefix, and falls back on generic words when there is none; the style
 * joins what the table entry says with the words left in the name. faceAdvance takes such a choice
 * and adds up the widths of MuPDF's matching standard font, while ligatureLetters stands on its
 * own. The tables are constant, and no state is kept between calls.
 */
#include "convert/font_map.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "convert/mupdf_call.h"

namespace cgmconvert {

namespace {

// Bits to be joined with |, so that a table entry's own style and the words found in a name add
// up: kBold | kItalic is 3. Joined values are passed as unsigned, since the enum has no name for
// them.
enum Style : unsigned { kPlain = 0, kBold = 1, kItalic = 2 };

struct FamilyName {
    std::string_view prefix;  // of the name in lower case, letters and digits only
    bool stands;
    Family family;
    // What the prefix itself says, for names without a style word: "cmbx10" is bold through its
    // entry, as the remaining "10" says nothing.
    unsigned style;
};

constexpr Family kSans = Family::Helvetica, kSerif = Family::Times, kMono = Family::Courier;

// The longest prefix that matches wins, so "dejavusansmono" beats
// "dejavusans" and "cmssbx" beats "cmss".
constexpr FamilyName kFamilies[] = {
    // Faces the list has no stand-in for: symbols, dingbats, mathematics.
    {"symbol", false, kSans, kPlain},
    {"standardsymbol", false, kSans, kPlain},
    {"dingbats", false, kSans, kPlain},
    {"zapfdingbats", false, kSans, kPlain},
    {"d050000l", false, kSans, kPlain},
    {"wingding", false, kSans, kPlain},
    {"webdings", false, kSans, kPlain},
    {"cmsy", false, kSans, kPlain},
    {"cmex", false, kSans, kPlain},
    {"cmmi", false, kSans, kPlain},
    {"cmbsy", false, kSans, kPlain},
    {"lmmath", false, kSans, kPlain},
    {"latinmodernmath", false, kSans, kPlain},
    {"msam", false, kSans, kPlain},
    {"msbm", false, kSans, kPlain},
    {"stix", false, kSans, kPlain},
    {"cambriamath", false, kSans, kPlain},
    {"texgyretermesmath", false, kSans, kPlain},
    {"opensymbol", false, kSans, kPlain},
    // Monospaced.
    {"courier", true, kMono, kPlain},
    {"nimbusmono", true, kMono, kPlain},
    {"nimbusmonl", true, kMono, kPlain},
    {"texgyrecursor", true, kMono, kPlain},
    {"lmmono", true, kMono, kPlain},
    {"lmtypewriter", true, kMono, kPlain},
    {"latinmodernmono", true, kMono, kPlain},
    {"cmtt", true, kMono, kPlain},
    {"cmitt", true, kMono, kItalic},
    {"cmsltt", true, kMono, kItalic},
    {"sftt", true, kMono, kPlain},
    {"dejavusansmono", true, kMono, kPlain},
    {"liberationmono", true, kMono, kPlain},
    {"cousine", true, kMono, kPlain},
    {"freemono", true, kMono, kPlain},
    {"consolas", true, kMono, kPlain},
    {"menlo", true, kMono, kPlain},
    {"monaco", true, kMono, kPlain},
    {"lucidaconsole", true, kMono, kPlain},
    {"sourcecodepro", true, kMono, kPlain},
    {"notosansmono", true, kMono, kPlain},
    // Sans serif.
    {"helvetica", true, kSans, kPlain},
    {"arial", true, kSans, kPlain},
    {"nimbussans", true, kSans, kPlain},
    {"nimbussanl", true, kSans, kPlain},
    {"texgyreheros", true, kSans, kPlain},
    {"lmsans", true, kSans, kPlain},
    {"latinmodernsans", true, kSans, kPlain},
    {"cmss", true, kSans, kPlain},
    {"cmssbx", true, kSans, kBold},
    {"cmssi", true, kSans, kItalic},
    {"sfss", true, kSans, kPlain},
    {"liberationsans", true, kSans, kPlain},
    {"arimo", true, kSans, kPlain},
    {"dejavusans", true, kSans, kPlain},
    {"bitstreamverasans", true, kSans, kPlain},
    {"freesans", true, kSans, kPlain},
    {"urwgothic", true, kSans, kPlain},
    {"texgyreadventor", true, kSans, kPlain},
    {"verdana", true, kSans, kPlain},
    {"tahoma", true, kSans, kPlain},
    {"calibri", true, kSans, kPlain},
    {"frutiger", true, kSans, kPlain},
    {"swiss", true, kSans, kPlain},
    {"sourcesans", true, kSans, kPlain},
    {"opensans", true, kSans, kPlain},
    {"roboto", true, kSans, kPlain},
    {"notosans", true, kSans, kPlain},
    {"segoeui", true, kSans, kPlain},
    // Serif.
    {"times", true, kSerif, kPlain},
    {"nimbusroman", true, kSerif, kPlain},
    {"nimbusromno9l", true, kSerif, kPlain},
    {"texgyretermes", true, kSerif, kPlain},
    {"texgyrepagella", true, kSerif, kPlain},
    {"texgyreschola", true, kSerif, kPlain},
    {"texgyrebonum", true, kSerif, kPlain},
    {"lmroman", true, kSerif, kPlain},
    {"latinmodernroman", true, kSerif, kPlain},
    {"cmr", true, kSerif, kPlain},
    {"cmb", true, kSerif, kBold},
    {"cmbx", true, kSerif, kBold},
    {"cmti", true, kSerif, kItalic},
    {"cmsl", true, kSerif, kItalic},
    {"cmbxti", true, kSerif, kBold | kItalic},
    {"cmbxsl", true, kSerif, kBold | kItalic},
    {"cmu", true, kSerif, kPlain},
    {"cmuserif", true, kSerif, kPlain},
    {"cmusans", true, kSans, kPlain},
    {"cmutypewriter", true, kMono, kPlain},
    {"sfrm", true, kSerif, kPlain},
    {"sfbx", true, kSerif, kBold},
    {"sfti", true, kSerif, kItalic},
    {"ecrm", true, kSerif, kPlain},
    {"ecbx", true, kSerif, kBold},
    {"ecti", true, kSerif, kItalic},
    {"liberationserif", true, kSerif, kPlain},
    {"tinos", true, kSerif, kPlain},
    {"dejavuserif", true, kSerif, kPlain},
    {"bitstreamveraserif", true, kSerif, kPlain},
    {"freeserif", true, kSerif, kPlain},
    {"georgia", true, kSerif, kPlain},
    {"cambria", true, kSerif, kPlain},
    {"garamond", true, kSerif, kPlain},
    {"palatino", true, kSerif, kPlain},
    {"urwpalladio", true, kSerif, kPlain},
    {"p052", true, kSerif, kPlain},
    {"bookman", true, kSerif, kPlain},
    {"urwbookman", true, kSerif, kPlain},
    {"c059", true, kSerif, kPlain},
    {"centuryschoolbook", true, kSerif, kPlain},
    {"newcenturyschlbk", true, kSerif, kPlain},
    {"bookantiqua", true, kSerif, kPlain},
    {"notoserif", true, kSerif, kPlain},
    {"sourceserif", true, kSerif, kPlain},
};

// Words of the rest of a name that give its weight or slant.
constexpr std::pair<std::string_view, Style> kStyleWords[] = {
    {"bold", kBold},      {"black", kBold},    {"heavy", kBold},    {"demi", kBold},
    {"medi", kBold},      {"semibold", kBold}, {"italic", kItalic}, {"ital", kItalic},
    {"oblique", kItalic}, {"obli", kItalic},   {"slant", kItalic},  {"kursiv", kItalic},
};

// Generic words for names no family matches.
constexpr std::pair<std::string_view, Family> kGenericWords[] = {
    {"mono", kMono},   {"typewriter", kMono}, {"sans", kSans},  {"gothic", kSans},
    {"serif", kSerif}, {"roman", kSerif},     {"book", kSerif},
};

// Cap height over font size of the list's faces, by Family: Courier,
// Helvetica, Times (the metafile's character height is the cap height).
constexpr double kCapRatios[] = {0.571, 0.718, 0.662};

// The cast needs Family to number Courier 0, Helvetica 1 and Times 2, the order of kCapRatios;
// kStandard in faceAdvance is indexed the same way. Reordering the enum would mix up faces without
// a compile error.
constexpr double capRatioOf(Family family) { return kCapRatios[static_cast<int>(family)]; }

// Lower case, letters and digits only, without a subset tag "ABCDEF+".
std::string normalised(std::string_view name) {
    // Whatever stands before the first plus goes, whether or not it looks like a tag; a name
    // without one is kept whole.
    const size_t plus = name.find('+');
    if (plus != std::string_view::npos) name.remove_prefix(plus + 1);
    std::string key;
    // "LMSans10-Oblique" becomes "lmsans10oblique". The casts to unsigned char matter because
    // isalnum and tolower are undefined for negative values, which bytes above 127 can be.
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
            key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return key;
}

// Words may stand anywhere and several may match: in "mediital", "medi" adds bold and "ital" adds
// italic, giving 3. Overlapping words such as "demi" in "semibold demi" do no harm, since a bit is
// set once.
unsigned styleOfWords(std::string_view rest) {
    unsigned style = kPlain;
    for (const auto& [word, adds] : kStyleWords)
        if (rest.find(word) != std::string_view::npos) style |= adds;
    return style;
}

// Looks at the whole table, so its order does not matter: "cmbxti10" matches "cmb", "cmbx" and
// "cmbxti", and the last wins as bold italic. Null when nothing matches.
const FamilyName* longestPrefix(std::string_view key) {
    const FamilyName* best = nullptr;
    for (const FamilyName& entry : kFamilies)
        if (key.starts_with(entry.prefix) && (best == nullptr || entry.prefix.size() > best->prefix.size()))
            best = &entry;
    return best;
}

FaceChoice faceOf(Family family, unsigned style) {
    return {true, family, capRatioOf(family), (style & kBold) != 0, (style & kItalic) != 0};
}

}  // namespace

FaceChoice chooseFace(std::string_view name) {
    const std::string key = normalised(name);
    if (const FamilyName* entry = longestPrefix(key)) {
        if (!entry->stands) return {};
        // Only what follows the prefix is searched for style words, so letters of the family name
        // cannot be taken for a weight or slant. "nimbusromno9lmediital" leaves "mediital", hence
        // bold italic Times.
        return faceOf(entry->family, entry->style | styleOfWords(std::string_view(key).substr(entry->prefix.size())));
    }
    // Must come before the generic words: a key like "foosansmath" also contains "sans" and would
    // otherwise be set in Helvetica.
    if (key.find("symbol") != std::string::npos || key.find("math") != std::string::npos) return {};
    // The first word found decides, so the table's order is a ranking: "foosansmono" is Courier
    // and "foosansserif" Helvetica. With no prefix to cut off, the whole key is searched for style
    // words.
    for (const auto& [word, family] : kGenericWords)
        if (key.find(word) != std::string::npos) return faceOf(family, styleOfWords(key));
    return {};
}

// Sums single glyph advances, without kerning, and does not look at face.stands: a default
// FaceChoice is measured as Helvetica. An empty string gives 0 too, so 0 must be read as "no width
// known".
double faceAdvance(fz_context* context, const FaceChoice& face, std::string_view latin1) {
    // The standard faces' names, by family and by bold * 2 + italic.
    static constexpr const char* kStandard[3][4] = {
        {"Courier", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique"},
        {"Helvetica", "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique"},
        {"Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic"},
    };
    // Bold italic Times, for example, is row 2, column 2 + 1.
    const char* standard = kStandard[static_cast<int>(face.family)][(face.bold ? 2 : 0) + (face.italic ? 1 : 0)];
    // A MuPDF built without the standard faces leaves the run as it is.
    try {
        const FontHold font{guarded(context, [&] { return fz_new_base14_font(context, standard); }), {context}};
        return guarded(context, [&] {
            double total = 0;
            // The bytes are Latin-1 code points. Without the cast, 0xE9 would reach
            // fz_encode_character as a negative number where char is signed, instead of as 233.
            for (const char c : latin1)
                total += fz_advance_glyph(context, font.get(),
                                          fz_encode_character(context, font.get(), static_cast<unsigned char>(c)), 0);
            return total;
        });
    } catch (const MupdfError&) {
        return 0;
    }
}

// The code is an index once 0xFB00 is taken off: 0xFB03 gives 3, "ffi". The last two entries are
// both "st", for the long s form and the plain one. The views point at literals and stay valid.
std::string_view ligatureLetters(int ucs) {
    static constexpr std::array<std::string_view, 7> kLetters = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    return ucs >= 0xFB00 && ucs <= 0xFB06 ? kLetters[static_cast<size_t>(ucs - 0xFB00)] : std::string_view{};
}

}  // namespace cgmconvert
