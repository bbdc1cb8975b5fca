// The standard's defaults: what a reader assumes until the metafile
// declares otherwise, the picture descriptor's values again at each BEGIN
// PICTURE.
#pragma once

#include "format/enumerations.h"

namespace cgmformat::metafile_default {

inline constexpr int kIntegerPrecision = 16;
inline constexpr int kIndexPrecision = 16;
inline constexpr int kColourPrecision = 8;
inline constexpr int kColourIndexPrecision = 8;
inline constexpr int kNamePrecision = 16;
// REAL PRECISION and VDC REAL PRECISION: fixed point, 16 whole and 16
// fraction bits.
inline constexpr int kRealForm = real_form::kFixedPoint;
inline constexpr int kRealWholeBits = 16;
inline constexpr int kRealFractionBits = 16;
inline constexpr int kMaximumColourIndex = 63;
inline constexpr int kVdcType = vdc_type::kInteger;
inline constexpr int kVdcIntegerPrecision = 16;
inline constexpr int kColourSelectionMode = colour_selection_mode::kIndexed;
// LINE WIDTH, MARKER SIZE and EDGE WIDTH SPECIFICATION MODE alike.
inline constexpr int kWidthSpecificationMode = specification_mode::kScaled;
inline constexpr int kInteriorStyleSpecificationMode = specification_mode::kAbsolute;

}  // namespace cgmformat::metafile_default
