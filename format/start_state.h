// The state a fresh target starts from: the host values its attribute
// caches hold before any object arrives, the colour caches after the
// prologue, and the mode codes and table sizes that shape it. Header-only
// and free of the plug-in's code, so that whatever feeds or checks a target
// (the scene reader, the tests) starts from the same values.
#pragma once

#include <cstdint>

namespace cgm::start {

// PictureInfo.colourMode of grey-slot mode: RGB colours mapped onto a
// table of grey-level slots. Every other mode is index mode.
inline constexpr int32_t kGreySlotMode = 4;
// Entries of the colour table, and of the grey ramp of grey-slot mode.
inline constexpr int32_t kColourTableSize = 256;
// Tenths of a degree in a full turn; as the cached text angle it means that
// no orientation was written yet, since no normalised angle equals it.
inline constexpr int32_t kFullCircle = 3600;

// Line, edge and fill caches. A width or size of -1 is written by the
// first object that gives any other width or size.
inline constexpr int32_t kLineType = 1;
inline constexpr int32_t kLineWidth = -1;
inline constexpr int32_t kLineAux = 0;
inline constexpr int32_t kEdgeType = 1;
inline constexpr int32_t kEdgeWidth = -1;
inline constexpr int32_t kEdgeVisible = 0;
inline constexpr int32_t kFillStyle = 2;  // the host code of a hollow fill
inline constexpr int32_t kFillPattern = 0;

// Marker caches: the host code of the asterisk.
inline constexpr int32_t kMarkerType = 2058;
inline constexpr int32_t kMarkerSize = -1;

// Text caches.
inline constexpr int32_t kCharHeight = -1;
inline constexpr int32_t kTextAlign = 0;
inline constexpr int32_t kTextPath = 0;
inline constexpr int32_t kTextAngle = kFullCircle;
inline constexpr double kCharExpansion = 1.0;
inline constexpr int32_t kFontIndex = 1;
// The current font: this name, all other bytes 0 but three attribute words.
inline constexpr const char* kFontName = "Courier";
inline constexpr int32_t kFontFamilyWord = 6;
inline constexpr int32_t kFontFamily = 3;
inline constexpr int32_t kFontPitchWord = 7;
inline constexpr int32_t kFontPitch = 1;
inline constexpr int32_t kFontCharSetWord = 8;
inline constexpr int32_t kFontCharSet = 1;

// The five colour caches after the prologue. In grey-slot mode colour index
// 0 has been written for every primitive class, so the first three bytes
// are 0 (the fourth keeps the 0 of the cleared allocation); in index mode
// all four bytes hold the value that stands for no colour written yet.
inline constexpr uint8_t kGreySlotColourByte = 0;
inline constexpr int32_t kGreySlotColourBytes = 3;
inline constexpr uint8_t kNoColourByte = 255;
inline constexpr int32_t kNoColourBytes = 4;

}  // namespace cgm::start
