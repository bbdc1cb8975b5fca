// The text attribute handler: TEXT COLOUR, CHARACTER ORIENTATION, CHARACTER
// EXPANSION FACTOR, CHARACTER HEIGHT, TEXT PATH, TEXT ALIGNMENT, TEXT FONT
// INDEX and the font description record, each written only when the host's
// value differs from the one it was last written for. A cache takes its new
// value once its element is in the buffer, so that after a failure the font
// state is the one the stream holds.
#include "plugin/handlers/text_attributes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "format/enumerations.h"
#include "format/private_records.h"
#include "format/start_state.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/colour.h"
#include "plugin/encoder/profile.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/handlers/font_cache.h"
#include "plugin/handlers/font_list.h"
#include "plugin/handlers/handlers.h"
#include "plugin/handlers/payload.h"

namespace cgm {

namespace {

constexpr int32_t kFullCircle = start::kFullCircle;  // tenths of a degree
constexpr double kRadiansPerTenth = 0.0017453292;    // a little below pi / 1800
constexpr double kFixedFractionScale = 65536.0;

// The attribute words of a FontSpec that the index rule reads.
constexpr size_t kBold = 0;
constexpr size_t kItalic = 1;
constexpr size_t kFamily = 6;
constexpr size_t kPitch = 7;
constexpr size_t kCharSet = 8;
constexpr int32_t kSansSerif = 2;
constexpr int32_t kProportional = 2;
constexpr int32_t kSymbolSet = 3;

static_assert(sizeof(FontSpec) == 132, "font descriptions are compared and copied as 132 raw bytes");
constexpr size_t kNameBytes = sizeof(FontSpec::name);
constexpr size_t kAttrWords = sizeof(FontSpec::attrs) / sizeof(int32_t);
constexpr size_t kMapBufferSize = 64;  // the name handed to the host's font map

// The first face of each family in the font list.
constexpr int32_t kCourier = 1;
constexpr int32_t kHelvetica = 5;
constexpr int32_t kTimes = 9;
constexpr int32_t kSymbol = 13;
static_assert(std::string_view(fontNames[kCourier - 1]) == "Courier");
static_assert(std::string_view(fontNames[kHelvetica - 1]) == "Helvetica");
static_assert(std::string_view(fontNames[kTimes - 1]) == "Times-Roman");
static_assert(std::string_view(fontNames[kSymbol - 1]) == "Symbol");

// Whole names, exact and with case, that choose a family by themselves.
struct FamilyName {
    std::string_view name;
    int32_t firstFace;
};
constexpr std::array<FamilyName, 4> kFamilyNames = {{
    {"Courier", kCourier},
    {"Helvetica", kHelvetica},
    {"Times", kTimes},
    {"Symbol", kSymbol},
}};

// Private record kind 5: kind byte, 32 name bytes, low byte of each attribute word.
constexpr int32_t kFontRecordKind = cgmformat::record::kFont;
constexpr uint32_t kFontRecordLength = 1 + kNameBytes + kAttrWords;
static_assert(kFontRecordLength == cgmformat::recordLength(kFontRecordKind));
static_assert(kNameBytes == cgmformat::kFontNameBytes && kAttrWords == cgmformat::kFontAttributeBytes);

namespace path = cgmformat::text_path;
namespace horizontal = cgmformat::horizontal_alignment;
namespace vertical = cgmformat::vertical_alignment;

// TEXT PATH by host path code; other codes are right (0).
constexpr std::array<int32_t, 4> kPathByHostCode = {path::kRight, path::kLeft, path::kUp, path::kDown};
// Horizontal alignment by host code: left, right, centre, centre; others normal (0).
constexpr std::array<int32_t, 5> kHorizontalByHostCode = {horizontal::kNormal, horizontal::kLeft, horizontal::kRight,
                                                          horizontal::kCentre, horizontal::kCentre};
// Vertical alignment by host code: top, cap, half, base, bottom; others normal (0).
constexpr std::array<int32_t, 6> kVerticalByHostCode = {vertical::kNormal, vertical::kTop,  vertical::kCap,
                                                        vertical::kHalf,   vertical::kBase, vertical::kBottom};
static_assert(path::kRight == 0 && horizontal::kNormal == 0 && vertical::kNormal == 0, "unmapped codes give 0");

template <size_t N>
int32_t mapped(const std::array<int32_t, N>& table, int32_t hostCode) {
    if (hostCode < 0 || static_cast<size_t>(hostCode) >= N) return 0;
    return table[static_cast<size_t>(hostCode)];
}

// A name's characters followed by zero bytes, so that nothing past its NUL
// (a longer earlier name, host garbage) is ever compared, keyed or written.
void copyFontName(char* to, const char* from) {
    const void* end = std::memchr(from, '\0', kNameBytes);
    const size_t length = end == nullptr ? kNameBytes : static_cast<size_t>(static_cast<const char*>(end) - from);
    std::memcpy(to, from, length);
    std::memset(to + length, 0, kNameBytes - length);
}

bool isCurrentFont(const CgmTarget* target, const FontSpec* font) {
    const FontSpec& current = target->currentFont;
    return std::strncmp(font->name, current.name, kNameBytes) == 0 &&
           std::memcmp(font->attrs, current.attrs, sizeof current.attrs) == 0;
}

// The cache key: the whole description with its name cleared past the NUL.
FontSpec cacheKey(const FontSpec* font) {
    FontSpec key;
    copyFontName(key.name, font->name);
    std::memcpy(key.attrs, font->attrs, sizeof key.attrs);
    std::memcpy(key.extra, font->extra, sizeof key.extra);
    return key;
}

int32_t firstFaceOf(const char* name, const int32_t* attrs) {
    for (const FamilyName& family : kFamilyNames) {
        if (family.name == name) return family.firstFace;
    }
    if (attrs[kCharSet] == kSymbolSet) return kSymbol;
    if (attrs[kPitch] != kProportional) return kCourier;
    return attrs[kFamily] == kSansSerif ? kHelvetica : kTimes;
}

// An element of class 5 whose parameters are all 16-bit words.
template <size_t N>
int writeWords(CgmTarget* target, ElementCode code, const std::array<int32_t, N>& words) {
    if (!putElementHeader(target, code, static_cast<uint32_t>(2 * N))) return 0;
    for (int32_t word : words) putWord(target, word);  // room reserved by the header
    return 1;
}

int32_t thousandths(double value) { return static_cast<int32_t>(1000.0 * value + 0.5); }

// CHARACTER ORIENTATION: class 5, id 16. The object keeps the normalised angle.
int updateOrientation(CgmTarget* target, TextAttributes* text) {
    text->angle %= kFullCircle;  // truncating: keeps the sign, -3599..3599
    if (text->angle == target->textAngle) return 1;
    const double radians = text->angle * kRadiansPerTenth;
    const int32_t sine = thousandths(std::sin(radians));
    const int32_t cosine = thousandths(std::cos(radians));
    // character up vector (x, y), then character base vector (x, y)
    if (!writeWords<4>(target, element::kCharacterOrientation, {-sine, cosine, cosine, sine})) return 0;
    target->textAngle = text->angle;
    return 1;
}

// CHARACTER EXPANSION FACTOR: class 5, id 12, width over height as unsigned
// words. Written as two words, whole part and fraction, without the range
// test of a fixed-point parameter: each word keeps its low 16 bits.
int updateExpansion(CgmTarget* target, const TextAttributes* text) {
    if (text->height == 0 || text->width == 0) return 1;
    const double ratio = static_cast<double>(static_cast<uint32_t>(text->width)) /
                         static_cast<double>(static_cast<uint32_t>(text->height));
    if (ratio == target->charExpansion) return 1;
    const double whole = std::trunc(ratio);
    const auto wholeBits = static_cast<int64_t>(whole);  // up to 2^32 - 1
    const auto fraction = static_cast<int32_t>((ratio - whole) * kFixedFractionScale);
    if (!writeWords<2>(target, element::kCharacterExpansionFactor,
                       {static_cast<int32_t>(wholeBits & 0xFFFF), fraction}))
        return 0;
    target->charExpansion = ratio;
    return 1;
}

// CHARACTER HEIGHT: class 5, id 15
int updateHeight(CgmTarget* target, const TextAttributes* text) {
    if (text->height == target->charHeight) return 1;
    if (!writeWords<1>(target, element::kCharacterHeight, {text->height})) return 0;
    target->charHeight = text->height;
    return 1;
}

// TEXT PATH: class 5, id 17
int updatePath(CgmTarget* target, const TextAttributes* text) {
    if (text->path == target->textPath) return 1;
    if (!writeWords<1>(target, element::kTextPath, {mapped(kPathByHostCode, text->path)})) return 0;
    target->textPath = text->path;
    return 1;
}

// TEXT ALIGNMENT: class 5, id 18: horizontal, vertical, then the continuous
// alignments, always 0.0.
int updateAlignment(CgmTarget* target, const TextAttributes* text) {
    if (text->alignH == target->textAlignH && text->alignV == target->textAlignV) return 1;
    if (!putElementHeader(target, element::kTextAlignment, 12)) return 0;
    // room for all 12 bytes reserved by the header
    putWord(target, mapped(kHorizontalByHostCode, text->alignH));
    putWord(target, mapped(kVerticalByHostCode, text->alignV));
    putFixed(target, 0.0);
    putFixed(target, 0.0);
    target->textAlignH = text->alignH;
    target->textAlignV = text->alignV;
    return 1;
}

// APPLICATION DATA: class 7, id 2, private record kind 5, for a font.
int writeFontRecord(CgmTarget* target, const FontSpec& font) {
    if (!writesPrivateRecords(target)) return 1;
    if (!putElementHeader(target, element::kApplicationData, kFontRecordLength)) return 0;
    uint8_t* out = bufferTail(target);  // room reserved by the header
    out[0] = kFontRecordKind;
    std::memcpy(out + 1, font.name, kNameBytes);
    for (size_t i = 0; i < kAttrWords; ++i) out[1 + kNameBytes + i] = static_cast<uint8_t>(font.attrs[i] & 0xFF);
    target->bufferUsed += static_cast<int32_t>(kFontRecordLength);
    return 1;
}

// TEXT FONT INDEX: class 5, id 10, and the font description record. The
// index and the description each count as written once their element is in.
int updateFont(CgmTarget* target, const FontSpec* font) {
    if (font == nullptr || isCurrentFont(target, font)) return 1;
    FontSpec chosen = target->currentFont;
    copyFontName(chosen.name, font->name);
    std::memcpy(chosen.attrs, font->attrs, sizeof font->attrs);
    const int32_t index = lookupFontIndex(target, font);
    if (index != target->fontIndex) {
        if (!writeWords<1>(target, element::kTextFontIndex, {index})) return 0;
        target->fontIndex = index;
    }
    if (!writeFontRecord(target, chosen)) return 0;
    target->currentFont = chosen;
    return 1;
}

}  // namespace

int32_t lookupFontIndex(CgmTarget* target, const FontSpec* font) {
    const FontSpec key = cacheKey(font);
    for (const FontCacheEntry* entry = target->fontCache; entry != nullptr; entry = entry->next) {
        if (std::memcmp(&entry->key, &key, sizeof key) == 0) return entry->index;
    }
    const int32_t index = chooseFontIndex(target, font);
    HostServices* services = target->services;
    auto* entry = static_cast<FontCacheEntry*>(services->allocateCleared(services, 1, sizeof(FontCacheEntry)));
    if (entry != nullptr) {
        entry->index = index;
        entry->key = key;
        entry->next = target->fontCache;
        target->fontCache = entry;
    }
    return index;
}

int32_t chooseFontIndex(CgmTarget* target, const FontSpec* font) {
    char name[kMapBufferSize] = {};
    copyFontName(name, font->name);  // at most 32 characters: always NUL-terminated
    HostServices* services = target->services;
    const char* replacement = services->mapFontName(services, target->picture->fontMap, name);
    const int32_t firstFace = firstFaceOf(replacement != nullptr ? replacement : name, font->attrs);
    return firstFace + (font->attrs[kItalic] != 0 ? 1 : 0) + (font->attrs[kBold] != 0 ? 2 : 0);
}

int handleTextAttributes(CgmTarget* target, DrawObject* object) {
    auto* text = payload<TextAttributes>(object);
    return selectColour(target, &target->textColour, &text->colour, element::kTextColour) &&
           updateOrientation(target, text) && updateExpansion(target, text) && updateHeight(target, text) &&
           updatePath(target, text) && updateAlignment(target, text) && updateFont(target, text->font);
}

}  // namespace cgm
