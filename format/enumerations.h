// The values of the standard's enumerated and indexed parameters that the
// writer, the reader and the renderer use, by their standard names. A
// parameter's values share a namespace named after the parameter.
#pragma once

namespace cgmformat {

// VDC TYPE
namespace vdc_type {
inline constexpr int kInteger = 0;
inline constexpr int kReal = 1;
}  // namespace vdc_type

// REAL PRECISION and VDC REAL PRECISION: the form of a real.
namespace real_form {
inline constexpr int kFloatingPoint = 0;
inline constexpr int kFixedPoint = 1;
}  // namespace real_form

// CHARACTER CODING ANNOUNCER
namespace character_coding {
inline constexpr int kBasic7Bit = 0;
inline constexpr int kBasic8Bit = 1;
inline constexpr int kExtended7Bit = 2;
inline constexpr int kExtended8Bit = 3;
}  // namespace character_coding

// CHARACTER SET LIST: the type of each set.
namespace character_set_type {
inline constexpr int k94 = 0;
inline constexpr int k96 = 1;
inline constexpr int k94Multibyte = 2;
inline constexpr int k96Multibyte = 3;
inline constexpr int kCompleteCode = 4;
}  // namespace character_set_type

// METAFILE ELEMENT LIST: the element sets, given as the pair (-1, set).
namespace element_set {
inline constexpr int kSetMarker = -1;
inline constexpr int kDrawingSet = 0;
inline constexpr int kDrawingPlusControlSet = 1;
inline constexpr int kVersion4Set = 6;
}  // namespace element_set

// COLOUR MODEL
namespace colour_model {
inline constexpr int kRgb = 1;
inline constexpr int kCmyk = 4;
inline constexpr int kLast = 5;
}  // namespace colour_model

// SCALING MODE
namespace scaling_mode {
inline constexpr int kAbstract = 0;
inline constexpr int kMetric = 1;
}  // namespace scaling_mode

// COLOUR SELECTION MODE
namespace colour_selection_mode {
inline constexpr int kIndexed = 0;
inline constexpr int kDirect = 1;
}  // namespace colour_selection_mode

// LINE WIDTH, MARKER SIZE, EDGE WIDTH and INTERIOR STYLE SPECIFICATION MODE
namespace specification_mode {
inline constexpr int kAbsolute = 0;
inline constexpr int kScaled = 1;
inline constexpr int kFractional = 2;
inline constexpr int kMillimetres = 3;
}  // namespace specification_mode

// DEVICE VIEWPORT SPECIFICATION MODE
namespace viewport_specification_mode {
inline constexpr int kFraction = 0;
inline constexpr int kMillimetres = 1;
inline constexpr int kPhysicalDeviceCoordinates = 2;
}  // namespace viewport_specification_mode

// CLIP INDICATOR, TRANSPARENCY, EDGE VISIBILITY and other off/on switches
namespace on_off {
inline constexpr int kOff = 0;
inline constexpr int kOn = 1;
}  // namespace on_off

// LINE TYPE and EDGE TYPE
namespace line_type {
inline constexpr int kSolid = 1;
inline constexpr int kDash = 2;
inline constexpr int kDot = 3;
inline constexpr int kDashDot = 4;
inline constexpr int kDashDotDot = 5;
}  // namespace line_type

// LINE CAP, EDGE CAP (the line cap of each), LINE JOIN and EDGE JOIN
namespace line_cap {
inline constexpr int kUnspecified = 1;
inline constexpr int kButt = 2;
inline constexpr int kRound = 3;
inline constexpr int kProjectingSquare = 4;
inline constexpr int kTriangle = 5;
}  // namespace line_cap

// LINE CAP and EDGE CAP: the dash cap, the second parameter
namespace dash_cap {
inline constexpr int kUnspecified = 1;
inline constexpr int kButt = 2;
inline constexpr int kMatch = 3;
}  // namespace dash_cap

namespace line_join {
inline constexpr int kUnspecified = 1;
inline constexpr int kMitre = 2;
inline constexpr int kRound = 3;
inline constexpr int kBevel = 4;
}  // namespace line_join

// MARKER TYPE
namespace marker_type {
inline constexpr int kDot = 1;
inline constexpr int kPlus = 2;
inline constexpr int kAsterisk = 3;
inline constexpr int kCircle = 4;
inline constexpr int kCross = 5;
}  // namespace marker_type

// TEXT PRECISION
namespace text_precision {
inline constexpr int kString = 0;
inline constexpr int kCharacter = 1;
inline constexpr int kStroke = 2;
}  // namespace text_precision

// TEXT PATH
namespace text_path {
inline constexpr int kRight = 0;
inline constexpr int kLeft = 1;
inline constexpr int kUp = 2;
inline constexpr int kDown = 3;
}  // namespace text_path

// TEXT ALIGNMENT, horizontal
namespace horizontal_alignment {
inline constexpr int kNormal = 0;
inline constexpr int kLeft = 1;
inline constexpr int kCentre = 2;
inline constexpr int kRight = 3;
inline constexpr int kContinuous = 4;
}  // namespace horizontal_alignment

// TEXT ALIGNMENT, vertical
namespace vertical_alignment {
inline constexpr int kNormal = 0;
inline constexpr int kTop = 1;
inline constexpr int kCap = 2;
inline constexpr int kHalf = 3;
inline constexpr int kBase = 4;
inline constexpr int kBottom = 5;
inline constexpr int kContinuous = 6;
}  // namespace vertical_alignment

// TEXT and APPEND TEXT: whether the string ends the text.
namespace text_final {
inline constexpr int kNotFinal = 0;
inline constexpr int kFinal = 1;
}  // namespace text_final

// INTERIOR STYLE
namespace interior_style {
inline constexpr int kHollow = 0;
inline constexpr int kSolid = 1;
inline constexpr int kPattern = 2;
inline constexpr int kHatch = 3;
inline constexpr int kEmpty = 4;
inline constexpr int kGeometricPattern = 5;
inline constexpr int kInterpolated = 6;
}  // namespace interior_style

// HATCH INDEX
namespace hatch_index {
inline constexpr int kHorizontal = 1;
inline constexpr int kVertical = 2;
inline constexpr int kPositiveSlope = 3;
inline constexpr int kNegativeSlope = 4;
inline constexpr int kHorizontalVertical = 5;     // crosshatch
inline constexpr int kPositiveNegativeSlope = 6;  // slanted crosshatch
}  // namespace hatch_index

// The close type of CIRCULAR ARC 3 POINT CLOSE, CIRCULAR ARC CENTRE CLOSE
// and ELLIPTICAL ARC CLOSE.
namespace close_type {
inline constexpr int kPie = 0;
inline constexpr int kChord = 1;
}  // namespace close_type

// POLYGON SET: the edge flag of each point.
namespace edge_out_flag {
inline constexpr int kInvisible = 0;
inline constexpr int kVisible = 1;
inline constexpr int kCloseInvisible = 2;
inline constexpr int kCloseVisible = 3;
}  // namespace edge_out_flag

// HATCH STYLE DEFINITION: the style indicator.
namespace hatch_style {
inline constexpr int kParallel = 0;
inline constexpr int kCrosshatch = 1;
}  // namespace hatch_style

// RESTRICTED TEXT TYPE: how a RESTRICTED TEXT fills its box.
namespace restricted_text_type {
inline constexpr int kBasic = 1;
inline constexpr int kBoxedCap = 2;
inline constexpr int kBoxedAll = 3;
inline constexpr int kIsotropicCap = 4;
inline constexpr int kIsotropicAll = 5;
inline constexpr int kJustified = 6;
}  // namespace restricted_text_type

// SYMBOL SIZE: which dimensions the size scales.
namespace symbol_scale {
inline constexpr int kHeight = 0;
inline constexpr int kWidth = 1;
inline constexpr int kBoth = 2;
}  // namespace symbol_scale

// CELL ARRAY: the cell representation mode.
namespace cell_representation {
inline constexpr int kRunLength = 0;
inline constexpr int kPacked = 1;
}  // namespace cell_representation

// TILE and BITONAL TILE: the compression type, with the registered types
// after the standard's seven.
namespace tile_compression {
inline constexpr int kNullBackground = 0;
inline constexpr int kNullForeground = 1;
inline constexpr int kT6 = 2;
inline constexpr int kT4OneDimensional = 3;
inline constexpr int kT4TwoDimensional = 4;
inline constexpr int kBitmap = 5;
inline constexpr int kRunLength = 6;
inline constexpr int kBaselineJpeg = 7;
inline constexpr int kLzw = 8;
inline constexpr int kPng = 9;
inline constexpr int kLast = kPng;
}  // namespace tile_compression

// BEGIN TILE ARRAY: the cell path direction, in quarter turns from the
// positive x axis, and the line progression direction from the cell path.
namespace cell_path_direction {
inline constexpr int k0 = 0;
inline constexpr int k90 = 1;
inline constexpr int k180 = 2;
inline constexpr int k270 = 3;
}  // namespace cell_path_direction

namespace line_progression_direction {
inline constexpr int k90 = 0;
inline constexpr int k270 = 1;
}  // namespace line_progression_direction

}  // namespace cgmformat
