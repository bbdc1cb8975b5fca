// The frame of every metafile a target writes, one picture per metafile:
//
//   BEGIN METAFILE name
//     METAFILE VERSION 1, METAFILE DESCRIPTION, METAFILE ELEMENT LIST,
//     VDC TYPE integer, [FONT LIST], CHARACTER CODING ANNOUNCER,
//     INTEGER / REAL / INDEX / COLOUR / COLOUR INDEX PRECISION,
//     [MAXIMUM COLOUR INDEX 255], COLOUR VALUE EXTENT, private record kind 3
//   BEGIN PICTURE name
//     SCALING MODE, the three WIDTH/SIZE SPECIFICATION MODEs, VDC EXTENT,
//     BACKGROUND COLOUR white
//   BEGIN PICTURE BODY
//     VDC INTEGER PRECISION 16, CLIP INDICATOR off, [grey ramp colour set-up]
//     ... the translated drawing objects ...
//   END PICTURE
// END METAFILE
#include "plugin/framing.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "format/enumerations.h"
#include "format/private_records.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/colour.h"
#include "plugin/encoder/direct_colour.h"
#include "plugin/encoder/host_resources.h"
#include "plugin/encoder/profile.h"
#include "plugin/encoder/word_elements.h"
#include "plugin/handlers/font_list.h"
#include "plugin/interchange/framing.h"
#include "plugin/webcgm/framing.h"
#include "plugin/webcgm/restricted_text.h"

namespace cgm {

namespace {

constexpr int32_t kKindWithoutFontList = 2;

namespace specification_mode = cgmformat::specification_mode;

int writeNothing(CgmTarget*) { return 1; }
int writeFirstColourIndexes(CgmTarget* target);
int writeMaximumColourIndex(CgmTarget* target);
int writeBeginMetafile(CgmTarget* target);
int writeMetafileVersion(CgmTarget* target);
int writeMetafileDescription(CgmTarget* target);
int writeDrawingPlusControlSet(CgmTarget* target);

// What a profile adds to the frame: its BEGIN METAFILE, METAFILE VERSION,
// DESCRIPTION and ELEMENT LIST, whether the FONT LIST is written for every
// kind of picture, then after the font list, the colour index range, before
// the background colour, at the start of the body, and the first colours.
struct FrameAdditions {
    int (*beginMetafile)(CgmTarget* target);
    int (*metafileVersion)(CgmTarget* target);
    int (*metafileDescription)(CgmTarget* target);
    int (*elementList)(CgmTarget* target);
    bool fontListAlways;
    int (*metafileDescriptor)(CgmTarget* target);
    int (*colourIndexRange)(CgmTarget* target);
    int (*pictureDescriptor)(CgmTarget* target);
    int (*bodySetUp)(CgmTarget* target);
    int (*firstColours)(CgmTarget* target);
};
constexpr FrameAdditions kExactFrame{writeBeginMetafile,
                                     writeMetafileVersion,
                                     writeMetafileDescription,
                                     writeDrawingPlusControlSet,
                                     false,
                                     writeNothing,
                                     writeMaximumColourIndex,
                                     writeNothing,
                                     writeNothing,
                                     writeFirstColourIndexes};
// The interchange profile indexes no colour, so it states no index range:
// LibreOffice reads a one-byte MAXIMUM COLOUR INDEX above 127 as negative and
// refuses the file.
constexpr FrameAdditions kInterchangeFrame{writeBeginMetafile,
                                           writeMetafileVersion,
                                           writeMetafileDescription,
                                           writeDrawingPlusControlSet,
                                           false,
                                           putCharacterSetList,
                                           writeNothing,
                                           putDirectColourSelection,
                                           putInterchangeBodySetUp,
                                           putDirectColourSetUp};
// The web profiles' readers look fonts up by name in every picture.
constexpr FrameAdditions kWebCgmFrame{putWebCgmBeginMetafile,
                                      putWebCgmMetafileVersion,
                                      putWebCgmMetafileDescription,
                                      putWebCgmElementList,
                                      true,
                                      putCharacterSetList,
                                      writeNothing,
                                      putDirectColourSelection,
                                      putRestrictedTextType,
                                      putDirectColourSetUp};

const FrameAdditions& frameOf(const CgmTarget* target) {
    if (isWebCgm(target)) return kWebCgmFrame;
    return isInterchange(target) ? kInterchangeFrame : kExactFrame;
}

// BEGIN METAFILE: class 0, id 1
int writeBeginMetafile(CgmTarget* target) {
    return putShortStringElement(target, element::kBeginMetafile, target->picture->metafileName);
}

// METAFILE VERSION: class 1, id 1
int writeMetafileVersion(CgmTarget* target) {
    if (!putElementHeader(target, element::kMetafileVersion, 2)) return 0;
    uint8_t* out = bufferTail(target);
    out[0] = 0;
    out[1] = 1;
    target->bufferUsed += 2;
    return 1;
}

// METAFILE DESCRIPTION: class 1, id 2. Pictures of kind 2 anchored at the
// origin also announce their size.
int writeMetafileDescription(CgmTarget* target) {
    const PictureInfo* picture = target->picture;
    char text[96];
    int used = std::snprintf(text, sizeof text, "KEYWORD ODX: %s", "TAVO V4.3.0");
    if (picture->kind == kKindWithoutFontList && picture->frame.x1 == 0 && picture->frame.y1 == 0) {
        std::snprintf(text + used, sizeof text - static_cast<size_t>(used), " [image size: %d by %d]",
                      static_cast<int>(picture->frame.x2), static_cast<int>(picture->frame.y2));
    }
    return putShortStringElement(target, element::kMetafileDescription, text);
}

// FONT LIST: class 1, id 13
int writeFontList(CgmTarget* target) {
    uint32_t length = 0;
    for (const char* name : fontNames) length += static_cast<uint32_t>(shortStringLength(name) + 1);
    if (!putElementHeader(target, element::kFontList, length)) return 0;
    for (const char* name : fontNames) appendShortString(target, name);
    return 1;
}

// MAXIMUM COLOUR INDEX: class 1, id 9: 255
int writeMaximumColourIndex(CgmTarget* target) {
    return putElementHeader(target, element::kMaximumColourIndex, 1) && putByte(target, 255);
}

// METAFILE ELEMENT LIST: drawing plus control set
int writeDrawingPlusControlSet(CgmTarget* target) {
    return putWordElement(target, element::kMetafileElementList,
                          {1, cgmformat::element_set::kSetMarker, cgmformat::element_set::kDrawingPlusControlSet});
}

// The metafile descriptor, from METAFILE VERSION to the relative-arc record.
int writeMetafileDescriptor(CgmTarget* target) {
    const FrameAdditions& frame = frameOf(target);
    if (!frame.metafileVersion(target) || !frame.metafileDescription(target) || !frame.elementList(target)) return 0;
    if (!putWordElement(target, element::kVdcType, {cgmformat::vdc_type::kInteger})) return 0;
    const bool fontList = frame.fontListAlways || target->picture->kind != kKindWithoutFontList;
    if (fontList && !writeFontList(target)) return 0;
    if (!frameOf(target).metafileDescriptor(target)) return 0;
    if (!putWordElement(target, element::kCharacterCodingAnnouncer, {cgmformat::character_coding::kBasic8Bit}))
        return 0;
    if (!putWordElement(target, element::kIntegerPrecision, {16})) return 0;
    if (!putWordElement(target, element::kRealPrecision, {cgmformat::real_form::kFixedPoint, 16, 16})) return 0;
    if (!putWordElement(target, element::kIndexPrecision, {16})) return 0;
    if (!putWordElement(target, element::kColourPrecision, {8})) return 0;
    if (!putWordElement(target, element::kColourIndexPrecision, {8})) return 0;
    if (!frameOf(target).colourIndexRange(target)) return 0;
    // COLOUR VALUE EXTENT: (0,0,0) to (255,255,255)
    if (!putWordElement(target, element::kColourValueExtent, {0, 255, -1})) return 0;
    return putPrivateRecord<cgmformat::record::kRelativeArcs>(target, {target->relativeArcs});
}

// A scale the host gave, for the interchange profile only: the exact
// profile's pictures stay abstract, byte for byte as they always were.
bool isMetric(const CgmTarget* target) {
    const double scale = target->millimetresPerUnit;
    return isInterchange(target) && std::isfinite(scale) && scale > 0.0 && scale <= FLT_MAX;
}

// SCALING MODE: class 2, id 1. Abstract with factor 0.0, or metric with the
// millimetres per VDC unit, a floating-point real whatever REAL PRECISION
// says.
int writeScalingMode(CgmTarget* target) {
    if (!putElementHeader(target, element::kScalingMode, 6)) return 0;
    if (!isMetric(target)) return putWord(target, cgmformat::scaling_mode::kAbstract) && putFixed(target, 0.0);
    return putWord(target, cgmformat::scaling_mode::kMetric) &&
           putFloat(target, static_cast<float>(target->millimetresPerUnit));
}

// The picture descriptor, from BEGIN PICTURE to BEGIN PICTURE BODY.
int writePictureDescriptor(CgmTarget* target) {
    const CgmFrame& frame = target->picture->frame;
    if (!putShortStringElement(target, element::kBeginPicture, target->picture->pictureName)) return 0;
    if (!writeScalingMode(target)) return 0;
    if (!putWordElement(target, element::kLineWidthSpecificationMode, {specification_mode::kAbsolute})) return 0;
    if (!putWordElement(target, element::kMarkerSizeSpecificationMode, {specification_mode::kAbsolute})) return 0;
    if (!putWordElement(target, element::kEdgeWidthSpecificationMode, {specification_mode::kAbsolute})) return 0;
    if (!putWordElement(target, element::kVdcExtent, {frame.x1, frame.y1, frame.x2, frame.y2})) return 0;
    if (!frameOf(target).pictureDescriptor(target)) return 0;
    // BACKGROUND COLOUR: white
    if (!putElementHeader(target, element::kBackgroundColour, 3) || !putByte(target, 255) || !putByte(target, 255) ||
        !putByte(target, 255)) {
        return 0;
    }
    return putElementHeader(target, element::kBeginPictureBody, 0);
}

void setColourCaches(CgmTarget* target, uint8_t value, size_t bytes) {
    for (ColourSpec* cache :
         {&target->lineColour, &target->markerColour, &target->textColour, &target->fillColour, &target->edgeColour}) {
        std::memset(cache->bytes, value, bytes);
    }
}

// Grey-slot mode starts from a grey ramp with colour index 0 selected for
// every primitive class.
int writeGreyRampSetUp(CgmTarget* target) {
    HostServices* services = target->services;
    HostPalette greyRamp(services, services->allocatePalette(services, kColourTableSize));
    if (greyRamp.get() == nullptr) return 0;
    for (int32_t i = 0; i < kColourTableSize; ++i) std::memset(greyRamp.get()->entries + 3 * i, i, 3);
    if (!putColourTable(target, 0, greyRamp.get()) || !frameOf(target).firstColours(target)) return 0;
    setColourCaches(target, start::kGreySlotColourByte, start::kGreySlotColourBytes);
    return 1;
}

// Grey-slot mode selects colour index 0 for every primitive class; index
// mode leaves the standard's defaults.
int writeFirstColourIndexes(CgmTarget* target) {
    if (target->picture->colourMode != kGreySlotMode) return 1;
    for (ElementCode colourElement : kColourElements) {
        if (!putElementHeader(target, colourElement, 1) || !putByte(target, 0)) return 0;
    }
    return 1;
}

int writeColourSetUp(CgmTarget* target) {
    if (target->picture->colourMode == kGreySlotMode) return writeGreyRampSetUp(target);
    setColourCaches(target, start::kNoColourByte, start::kNoColourBytes);
    return frameOf(target).firstColours(target);
}

}  // namespace

int putPrologue(CgmTarget* target) {
    if (!frameOf(target).beginMetafile(target) || !writeMetafileDescriptor(target) || !writePictureDescriptor(target))
        return 0;
    if (!putWordElement(target, element::kVdcIntegerPrecision, {16})) return 0;
    if (!putWordElement(target, element::kClipIndicator, {cgmformat::on_off::kOff})) return 0;
    return frameOf(target).bodySetUp(target) && writeColourSetUp(target);
}

int putShortStringElement(CgmTarget* target, ElementCode code, const char* text) {
    if (text == nullptr) text = "";
    if (!putElementHeader(target, code, static_cast<uint32_t>(shortStringLength(text) + 1))) return 0;
    appendShortString(target, text);
    return 1;
}

}  // namespace cgm
