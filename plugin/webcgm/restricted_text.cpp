#include "plugin/webcgm/restricted_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "format/enumerations.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/handlers/payload.h"
#include "plugin/handlers/text_element.h"
#include "plugin/interchange/framing.h"
#include "plugin/interchange/text_pieces.h"
#include "plugin/webcgm/held_text.h"

namespace cgm {

namespace {

constexpr int32_t kFacesPerFamily = 4;
constexpr double kLargestDelta = 32767.0;

// The mean advance of a character per unit of character height, which is
// the cap height, by family of the font list (Courier, Helvetica, Times,
// Symbol): a mean advance of 0.6, 0.55, 0.5 and 0.6 em over cap heights of
// 0.56, 0.72, 0.66 and 0.67 em. The box's width is what the host's font
// would take, so that a viewer's substitute is scaled to the same extent.
constexpr std::array<double, 4> kMeanAdvance{1.07, 0.77, 0.76, 0.9};

double meanAdvance(int32_t fontIndex) {
    const int32_t family = std::clamp((fontIndex - 1) / kFacesPerFamily, 0, 3);
    return kMeanAdvance[static_cast<size_t>(family)];
}

int32_t delta(double value) { return static_cast<int32_t>(std::lround(std::clamp(value, 1.0, kLargestDelta))); }

}  // namespace

int putRestrictedTextType(CgmTarget* target) {
    return putInterchangeBodySetUp(target) &&
           putWordElement(target, element::kRestrictedTextType, {cgmformat::restricted_text_type::kBoxedCap});
}

LeadingWords restrictedTextWords(const CgmTarget* target, CgmPoint position, size_t length, int32_t final) {
    const double height = std::max(target->charHeight, 1);
    const double expansion =
        std::isfinite(target->charExpansion) && target->charExpansion > 0 ? target->charExpansion : 1;
    const double width = static_cast<double>(length) * height * expansion * meanAdvance(target->fontIndex);
    return {{delta(width), delta(height), position.x, position.y, final}, 5};
}

int handleRestrictedText(CgmTarget* target, DrawObject* object) {
    const auto* text = payload<TextParams>(object);
    if (text->final == 0 && holdsTextOf(*text)) return holdText(target, *text);
    const char* string = text->string != nullptr ? text->string : "";
    const LeadingWords words =
        restrictedTextWords(target, text->position, std::strlen(string), cgmformat::text_final::kFinal);
    return putTextInPieces(target, object, element::kRestrictedText, words, string);
}

}  // namespace cgm
