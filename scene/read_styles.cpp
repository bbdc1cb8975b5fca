// Scene objects for the line, fill, text and marker styles and for palettes.
// A style field left out keeps its value from the previous style object of
// the same kind.
#include <cstring>

#include "scene/inline_bytes.h"
#include "scene/scene_reader.h"

namespace cgmscene {

namespace {

// One less than the array, so that the longest name allowed still leaves the last byte of a
// cleared FontSpec zero.
constexpr size_t kMaxFontNameBytes = sizeof(FontSpec{}.name) - 1;
constexpr size_t kColourTableSize = 256;
// Together with kFirstHostWord this fills the gap in FontWord: words 2, 3, 4 and 5, between
// kItalic at 1 and kFamily at 6.
constexpr size_t kHostWords = 4;  // attribute words 2 to 5 of a FontSpec

// Font attribute words; the private font record carries the low byte of each.
enum FontWord { kBold = 0, kItalic = 1, kFirstHostWord = 2, kFamily = 6, kPitch = 7, kCharSet = 8 };

}  // namespace

// line_ belongs to the reader and outlives the call. Each field present overwrites its member,
// then the whole of line_ is copied into the record. An object that gives only a width therefore
// still carries the type and colour set before it, and later objects cannot change a record
// already filled.
void SceneReader::readLineStyle(const Field& body, ObjectRecord& record) {
    body.expectObject({"type", "width", "colour", "auxA", "auxB"});
    if (auto type = body.find("type")) line_.type = code(*type, kLineTypes, CodeWidth::k32);
    if (auto width = body.find("width")) line_.width = sixteenBit(*width);
    // The local variable hides the method of the same name, so the call needs this-> to reach the
    // reader's colour().
    if (auto colour = body.find("colour")) line_.colour = this->colour(*colour);
    if (auto auxA = body.find("auxA")) line_.auxA = sixteenBit(*auxA);
    if (auto auxB = body.find("auxB")) line_.auxB = sixteenBit(*auxB);
    record.params.line = line_;
}

// Works on fill_ as readLineStyle does on line_, edge settings included: an edge colour set by one
// fill object stays in force for the next that leaves it out.
void SceneReader::readFillStyle(const Field& body, ObjectRecord& record) {
    body.expectObject(
        {"style", "colour", "altColour", "pattern", "edgeType", "edgeWidth", "edgeColour", "edgeVisible"});
    // The host fill code and the pattern reach the metafile in a private
    // record as 16-bit values.
    if (auto style = body.find("style")) fill_.style = code(*style, kFillStyles, CodeWidth::k16);
    if (auto colour = body.find("colour")) fill_.colour = this->colour(*colour);
    if (auto altColour = body.find("altColour")) fill_.altColour = colour(*altColour);
    if (auto pattern = body.find("pattern")) fill_.pattern = sixteenBit(*pattern);
    // Edge types share the name table of the line types, but keep the 32-bit width, unlike the
    // fill style above.
    if (auto edgeType = body.find("edgeType")) fill_.edgeType = code(*edgeType, kLineTypes, CodeWidth::k32);
    if (auto edgeWidth = body.find("edgeWidth")) fill_.edgeWidth = sixteenBit(*edgeWidth);
    if (auto edgeColour = body.find("edgeColour")) fill_.edgeColour = colour(*edgeColour);
    if (auto edgeVisible = body.find("edgeVisible")) fill_.edgeVisible = flag(*edgeVisible);
    record.params.fill = fill_;
}

// Merges into text_ as the other styles do, with the font as the exception. Width and angle are
// taken with word(), so they do not go through the sixteenBit() step that height does.
void SceneReader::readTextStyle(const Field& body, ObjectRecord& record) {
    body.expectObject({"colour", "height", "width", "alignH", "alignV", "path", "angle", "font"});
    if (auto colour = body.find("colour")) text_.colour = this->colour(*colour);
    if (auto height = body.find("height")) text_.height = sixteenBit(*height);
    if (auto width = body.find("width")) text_.width = width->word();
    if (auto alignH = body.find("alignH")) text_.alignH = code(*alignH, kHorizontalAlignments, CodeWidth::k32);
    if (auto alignV = body.find("alignV")) text_.alignV = code(*alignV, kVerticalAlignments, CodeWidth::k32);
    if (auto path = body.find("path")) text_.path = code(*path, kTextPaths, CodeWidth::k32);
    if (auto angle = body.find("angle")) text_.angle = angle->word();
    // A font is a change of font for this object only; without one the
    // target keeps its current font.
    const std::optional<Field> fontField = body.find("font");
    // Assigned on both paths, because text_ still holds the pointer of the previous text style;
    // skipping the assignment would repeat that font change here.
    text_.font = fontField ? font(*fontField) : nullptr;
    record.params.text = text_;
}

// Without the wrap option a value outside 0..255 is refused at its own field. With it the value is
// returned whole, not masked: 300 stays 300 in the FontSpec, and its low byte is 44.
int32_t SceneReader::attributeByte(const Field& field) const {
    const int32_t value = flag(field);
    if (!options_.wrap && (value < 0 || value > 255))
        field.fail(std::to_string(value) +
                   " is outside 0..255; the metafile's font record holds one byte of each attribute "
                   "(--wrap passes on its low byte)");
    return value;
}

// Builds a complete FontSpec from this field alone; unlike the styles, nothing is inherited from
// an earlier font. The result points to the scene's copy, so it stays valid after the local spec
// is gone.
const FontSpec* SceneReader::font(const Field& field) {
    field.expectObject({"name", "bold", "italic", "family", "pitch", "charSet", "hostWords", "extra"});
    // Clearing everything first gives the defaults for absent fields and the zero bytes that
    // follow a short name or a short extra block.
    FontSpec spec{};
    // Without a name the target picks the font by family and pitch.
    if (const std::optional<Field> nameField = field.find("name")) {
        const std::string name = latin1(*nameField);
        // The length is measured on the converted string, because those are the bytes copied into
        // the fixed array. The check must come before the memcpy, which has no bound of its own.
        if (name.size() > kMaxFontNameBytes)
            nameField->fail("is " + std::to_string(name.size()) + " bytes long; a font name holds at most " +
                            std::to_string(kMaxFontNameBytes));
        std::memcpy(spec.name, name.data(), name.size());
    }
    // These three words default to 1, while the others stay at 0. The defaults must be set before
    // the lookups below, which replace them only when a field is present.
    spec.attrs[kFamily] = spec.attrs[kPitch] = spec.attrs[kCharSet] = 1;
    if (auto bold = field.find("bold")) spec.attrs[kBold] = attributeByte(*bold);
    if (auto italic = field.find("italic")) spec.attrs[kItalic] = attributeByte(*italic);
    if (auto family = field.find("family")) spec.attrs[kFamily] = code(*family, kFontFamilies, CodeWidth::k32);
    if (auto pitch = field.find("pitch")) spec.attrs[kPitch] = code(*pitch, kFontPitches, CodeWidth::k32);
    if (auto charSet = field.find("charSet")) spec.attrs[kCharSet] = code(*charSet, kCharacterSets, CodeWidth::k32);
    if (auto words = field.find("hostWords")) {
        // The count must match exactly, since the loop below reads four elements without checking
        // again. Element 0 goes to word 2 and element 3 to word 5.
        if (words->arraySize() != kHostWords) words->fail("expected four integers, the attribute words 2 to 5");
        for (size_t i = 0; i < kHostWords; ++i) spec.attrs[kFirstHostWord + i] = attributeByte(words->element(i));
    }
    if (auto extra = field.find("extra")) {
        const std::optional<std::vector<uint8_t>> bytes = decodeHex(extra->string());
        // The test for a failed decode comes first, as the size can only be asked of a result that
        // exists. The size limit then keeps the copy within spec.extra.
        if (!bytes || bytes->size() > sizeof spec.extra) extra->fail("expected at most 64 bytes as hex digits");
        std::memcpy(spec.extra, bytes->data(), bytes->size());
    }
    return scene_.keepFont(spec);
}

// Same merging scheme as the line and fill styles, with marker_ as the lasting state.
void SceneReader::readMarkerStyle(const Field& body, ObjectRecord& record) {
    body.expectObject({"type", "size", "colour", "edgeColour", "altColour", "style"});
    // Codes that the target passes on in a private record go out as 16 bits.
    if (auto type = body.find("type")) marker_.type = code(*type, kMarkerTypes, CodeWidth::k16);
    if (auto size = body.find("size")) marker_.size = sixteenBit(*size);
    if (auto colour = body.find("colour")) marker_.colour = this->colour(*colour);
    if (auto edgeColour = body.find("edgeColour")) marker_.edgeColour = colour(*edgeColour);
    if (auto altColour = body.find("altColour")) marker_.altColour = colour(*altColour);
    // The names come from the same table as a fill object's style, but here the code is taken at
    // 32 bits, not 16.
    if (auto style = body.find("style")) marker_.style = code(*style, kFillStyles, CodeWidth::k32);
    record.params.marker = marker_;
}

// Palettes keep no state in the reader: a missing start means index 0, not the start of the
// previous palette.
void SceneReader::readPalette(const Field& body, ObjectRecord& record) {
    body.expectObject({"start", "colours"});
    const std::optional<Field> startField = body.find("start");
    const int32_t start = startField ? static_cast<int32_t>(startField->integerIn(0, kColourTableSize - 1)) : 0;
    const Field colours = body.at("colours");
    // The entries left from start to the end of the table. A start of 250 leaves room for 6
    // colours, indices 250 to 255, and a seventh is refused; a start of 0 leaves all 256.
    const size_t room = kColourTableSize - static_cast<size_t>(start);
    if (colours.arraySize() > room)
        colours.fail(std::to_string(colours.arraySize()) + " colours from index " + std::to_string(start) +
                     " reach past the " + std::to_string(kColourTableSize) + " entries of the colour table");
    const std::vector<uint8_t> rgbBytes = rgbList(colours, room);
    // The record holds only the start and a pointer. The scene copies the bytes, so rgbBytes may
    // go out of scope.
    record.params.palette = {start, scene_.keepPalette(rgbBytes)};
}

}  // namespace cgmscene
