/* The layout of every public record, pinned at compile time for the LP64
 * data model (64-bit pointers and longs, as on x86-64 and AArch64 Linux): a
 * header change that moves a field or changes a record's size fails to
 * compile here, and must raise CGMTARGET_VERSION_MAJOR instead. Palette and
 * PointList end in a flexible array, so their sizes are those of the fixed
 * part. Included by c_host.c. */
#ifndef CGMTARGET_C_HOST_LAYOUT_H
#define CGMTARGET_C_HOST_LAYOUT_H

#include <stddef.h>

#include "cgmtarget.h"

/* C99 has no _Static_assert: an array of negative size fails instead. */
#define PIN_CHECK(name, condition) typedef char pinned_##name[(condition) ? 1 : -1]
/* Record and field are pasted into the typedef's name, which keeps the names distinct and lets the
   compiler's message point at the field, as in pinned_offset_of_CgmPoint_y. */
#define PIN_OFFSET(record, field, offset) PIN_CHECK(offset_of_##record##_##field, offsetof(record, field) == (offset))
/* Pins the end of a record, which the offsets alone leave open: a field appended after the last
   one moves no offset but can change the size. */
#define PIN_SIZE(record, size) PIN_CHECK(size_of_##record, sizeof(record) == (size))

#if defined(__LP64__) || defined(_LP64)

/* CgmPoint */
PIN_OFFSET(CgmPoint, x, 0);
/* Two 4-byte coordinates without padding, so an array of points has a stride of 8 bytes. */
PIN_OFFSET(CgmPoint, y, 4);
PIN_SIZE(CgmPoint, 8);

/* CgmFrame */
PIN_OFFSET(CgmFrame, x1, 0);
PIN_OFFSET(CgmFrame, y1, 4);
PIN_OFFSET(CgmFrame, x2, 8);
PIN_OFFSET(CgmFrame, y2, 12);
PIN_SIZE(CgmFrame, 16);

/* ColourSpec */
PIN_OFFSET(ColourSpec, bytes, 0);
PIN_SIZE(ColourSpec, 4);

/* Palette */
PIN_OFFSET(Palette, count, 0);
/* The colours start right behind the count, three bytes each: a host allocates 4 + 3n bytes for n
   colours, 10 for two. */
PIN_OFFSET(Palette, entries, 4);
PIN_SIZE(Palette, 4);

/* PointList */
PIN_OFFSET(PointList, count, 0);
/* Coordinates follow the count directly at 8 bytes a point, so three points need 4 + 24 = 28
   bytes. */
PIN_OFFSET(PointList, xy, 4);
PIN_SIZE(PointList, 4);

/* FontSpec */
PIN_OFFSET(FontSpec, name, 0);
PIN_OFFSET(FontSpec, attrs, 32);
/* The name has 32 bytes, attrs the 36 up to here and extra the last 64, which gives 132. */
PIN_OFFSET(FontSpec, extra, 68);
PIN_SIZE(FontSpec, 132);

/* DrawObject */
PIN_OFFSET(DrawObject, type, 0);
PIN_OFFSET(DrawObject, reserved, 4);
/* The size matters beyond the record itself: parameters placed behind the header start at 16, a
   multiple of 8, so those that hold pointers need no gap. */
PIN_SIZE(DrawObject, 16);

/* PaletteParams */
PIN_OFFSET(PaletteParams, startIndex, 0);
/* The 4-byte index is followed by 4 bytes of padding, since a pointer must start at a multiple of
   8. */
PIN_OFFSET(PaletteParams, colours, 8);
PIN_SIZE(PaletteParams, 16);

/* LineAttributes */
PIN_OFFSET(LineAttributes, type, 0);
PIN_OFFSET(LineAttributes, width, 4);
PIN_OFFSET(LineAttributes, colour, 8);
PIN_OFFSET(LineAttributes, reserved3, 12);
PIN_OFFSET(LineAttributes, auxA, 16);
PIN_OFFSET(LineAttributes, reserved5, 20);
/* reserved5 covers 8 bytes, 20 to 27, so the last field is at 28 and not at 24. */
PIN_OFFSET(LineAttributes, auxB, 28);
PIN_SIZE(LineAttributes, 32);

/* FillAttributes */
PIN_OFFSET(FillAttributes, edgeType, 0);
PIN_OFFSET(FillAttributes, edgeWidth, 4);
PIN_OFFSET(FillAttributes, edgeColour, 8);
PIN_OFFSET(FillAttributes, edgeVisible, 12);
PIN_OFFSET(FillAttributes, style, 16);
PIN_OFFSET(FillAttributes, colour, 20);
PIN_OFFSET(FillAttributes, reserved6, 24);
PIN_OFFSET(FillAttributes, pattern, 32);
PIN_OFFSET(FillAttributes, reserved9, 36);
/* reserved9 covers the 20 bytes from 36 to 55. The size of 60 is no multiple of 8, which shows
   that no pointer is among the fields. */
PIN_OFFSET(FillAttributes, altColour, 56);
PIN_SIZE(FillAttributes, 60);

/* TextAttributes */
PIN_OFFSET(TextAttributes, colour, 0);
PIN_OFFSET(TextAttributes, height, 4);
PIN_OFFSET(TextAttributes, width, 8);
PIN_OFFSET(TextAttributes, alignH, 12);
PIN_OFFSET(TextAttributes, alignV, 16);
PIN_OFFSET(TextAttributes, path, 20);
PIN_OFFSET(TextAttributes, angle, 24);
/* Only 8 bytes remain up to the record's end, so this refers to a FontSpec and cannot hold its 132
   bytes, unlike currentFont in CgmTarget. */
PIN_OFFSET(TextAttributes, font, 32);
PIN_SIZE(TextAttributes, 40);

/* MarkerAttributes */
PIN_OFFSET(MarkerAttributes, type, 0);
PIN_OFFSET(MarkerAttributes, size, 4);
PIN_OFFSET(MarkerAttributes, reserved2, 8);
PIN_OFFSET(MarkerAttributes, edgeColour, 16);
PIN_OFFSET(MarkerAttributes, reserved5, 20);
PIN_OFFSET(MarkerAttributes, style, 24);
PIN_OFFSET(MarkerAttributes, colour, 28);
PIN_OFFSET(MarkerAttributes, reserved8, 32);
/* reserved8 takes the 32 bytes before this field, 32 to 63. */
PIN_OFFSET(MarkerAttributes, altColour, 64);
PIN_SIZE(MarkerAttributes, 68);

/* PolylineParams */
PIN_OFFSET(PolylineParams, disjoint, 0);
PIN_OFFSET(PolylineParams, points, 8);
PIN_SIZE(PolylineParams, 16);

/* PolygonParams */
PIN_OFFSET(PolygonParams, points, 0);
PIN_SIZE(PolygonParams, 8);

/* PolymarkerParams */
PIN_OFFSET(PolymarkerParams, connect, 0);
/* The offsets match those of PolylineParams, but the 4-byte field in front is a different one. */
PIN_OFFSET(PolymarkerParams, points, 8);
PIN_SIZE(PolymarkerParams, 16);

/* RectangleParams */
PIN_OFFSET(RectangleParams, corner1, 0);
PIN_OFFSET(RectangleParams, corner2, 8);
PIN_SIZE(RectangleParams, 16);

/* CircleParams */
PIN_OFFSET(CircleParams, centre, 0);
PIN_OFFSET(CircleParams, radius, 8);
/* The centre takes 8 bytes and the radius 4; without a pointer the size is not rounded up to 16. */
PIN_SIZE(CircleParams, 12);

/* EllipseParams */
PIN_OFFSET(EllipseParams, centre, 0);
PIN_OFFSET(EllipseParams, cd1, 8);
PIN_OFFSET(EllipseParams, cd2, 16);
PIN_SIZE(EllipseParams, 24);

/* ArcParams */
PIN_OFFSET(ArcParams, form, 0);
PIN_OFFSET(ArcParams, p1, 4);
PIN_OFFSET(ArcParams, p2, 12);
PIN_OFFSET(ArcParams, p3, 20);
/* The form and three points come before the radius: 4 + 3 * 8 = 28. */
PIN_OFFSET(ArcParams, radius, 28);
PIN_SIZE(ArcParams, 32);

/* ClosedArcParams */
PIN_OFFSET(ClosedArcParams, form, 0);
/* This field stands between the form and the points, so each later field is 4 bytes further on
   than in ArcParams and the two records cannot be read as one another. */
PIN_OFFSET(ClosedArcParams, chord, 4);
PIN_OFFSET(ClosedArcParams, p1, 8);
PIN_OFFSET(ClosedArcParams, p2, 16);
PIN_OFFSET(ClosedArcParams, p3, 24);
PIN_OFFSET(ClosedArcParams, radius, 32);
PIN_SIZE(ClosedArcParams, 36);

/* EllipticalArcParams */
PIN_OFFSET(EllipticalArcParams, centre, 0);
PIN_OFFSET(EllipticalArcParams, cd1, 8);
PIN_OFFSET(EllipticalArcParams, cd2, 16);
PIN_OFFSET(EllipticalArcParams, start, 24);
PIN_OFFSET(EllipticalArcParams, end, 32);
/* Five points of 8 bytes and nothing else. */
PIN_SIZE(EllipticalArcParams, 40);

/* ClosedEllipticalArcParams */
PIN_OFFSET(ClosedEllipticalArcParams, chord, 0);
/* With the chord field in front, the same five points start at 4 and end at 44. */
PIN_OFFSET(ClosedEllipticalArcParams, centre, 4);
PIN_OFFSET(ClosedEllipticalArcParams, cd1, 12);
PIN_OFFSET(ClosedEllipticalArcParams, cd2, 20);
PIN_OFFSET(ClosedEllipticalArcParams, start, 28);
PIN_OFFSET(ClosedEllipticalArcParams, end, 36);
PIN_SIZE(ClosedEllipticalArcParams, 44);

/* TextParams */
PIN_OFFSET(TextParams, final, 0);
PIN_OFFSET(TextParams, position, 4);
PIN_OFFSET(TextParams, reserved3, 12);
/* The position ends at 12 and reserved3 comes next, so the string pointer starts at 24, not
   directly behind the position. */
PIN_OFFSET(TextParams, string, 24);
PIN_SIZE(TextParams, 32);

/* AppendTextParams */
PIN_OFFSET(AppendTextParams, final, 0);
PIN_OFFSET(AppendTextParams, string, 8);
PIN_SIZE(AppendTextParams, 16);

/* ImageParams */
PIN_OFFSET(ImageParams, reserved0, 0);
PIN_OFFSET(ImageParams, qY, 4);
PIN_OFFSET(ImageParams, rX, 8);
PIN_OFFSET(ImageParams, rY, 12);
PIN_OFFSET(ImageParams, pX, 16);
PIN_OFFSET(ImageParams, pY, 20);
PIN_OFFSET(ImageParams, columns, 24);
PIN_OFFSET(ImageParams, rows, 28);
PIN_OFFSET(ImageParams, bitsPerPixel, 32);
PIN_OFFSET(ImageParams, rowBytes, 36);
PIN_OFFSET(ImageParams, rowOrder, 40);
PIN_OFFSET(ImageParams, reserved11, 44);
/* Twelve 4-byte slots come before this pointer, 12 * 4 = 48, so it falls on a multiple of 8
   without padding. Adding one more such slot would move it to 56. */
PIN_OFFSET(ImageParams, colours, 48);
PIN_OFFSET(ImageParams, reserved13, 56);
PIN_OFFSET(ImageParams, fetchRow, 64);
PIN_SIZE(ImageParams, 72);

/* PictureInfo */
PIN_OFFSET(PictureInfo, pictureName, 0);
PIN_OFFSET(PictureInfo, metafileName, 8);
PIN_OFFSET(PictureInfo, reserved0, 16);
PIN_OFFSET(PictureInfo, outputCode, 20);
PIN_OFFSET(PictureInfo, kind, 24);
PIN_OFFSET(PictureInfo, outputKind, 28);
PIN_OFFSET(PictureInfo, reals, 32);
PIN_OFFSET(PictureInfo, outputReals, 48);
PIN_OFFSET(PictureInfo, frame, 64);
/* The two frames lie inside the record at 16 bytes each, 64 to 79 and 80 to 95, so a larger
   CgmFrame would move everything from here on. */
PIN_OFFSET(PictureInfo, outputFrame, 80);
PIN_OFFSET(PictureInfo, colourMode, 96);
PIN_OFFSET(PictureInfo, outputColourMode, 100);
PIN_OFFSET(PictureInfo, reserved1, 104);
PIN_OFFSET(PictureInfo, fontMapSource, 112);
PIN_OFFSET(PictureInfo, reserved2, 120);
PIN_OFFSET(PictureInfo, fontMap, 128);
PIN_OFFSET(PictureInfo, services, 136);
PIN_OFFSET(PictureInfo, hostData, 144);
PIN_SIZE(PictureInfo, 152);

/* HostServices */
PIN_OFFSET(HostServices, allocate, 0);
PIN_OFFSET(HostServices, allocateCleared, 8);
PIN_OFFSET(HostServices, freeMemory, 16);
PIN_OFFSET(HostServices, releaseObject, 24);
PIN_OFFSET(HostServices, allocatePalette, 32);
PIN_OFFSET(HostServices, duplicatePalette, 40);
PIN_OFFSET(HostServices, freePalette, 48);
PIN_OFFSET(HostServices, openFontMap, 56);
PIN_OFFSET(HostServices, mapFontName, 64);
PIN_OFFSET(HostServices, closeFontMap, 72);
PIN_OFFSET(HostServices, engineValue7, 80);
PIN_OFFSET(HostServices, engineValue16, 84);
PIN_OFFSET(HostServices, engineValue33, 88);
/* The three 4-byte values end at 92, and 4 bytes of padding bring this pointer to 96. Hosts may
   fill the table by position, as c_host.c does, so the order of the operations matters as much as
   their number. */
PIN_OFFSET(HostServices, prepareTarget, 96);
PIN_OFFSET(HostServices, setEngineParam, 104);
PIN_OFFSET(HostServices, engineSetupA, 112);
PIN_OFFSET(HostServices, engineSetupB, 120);
PIN_OFFSET(HostServices, engineSetupC, 128);
PIN_SIZE(HostServices, 136);

/* OutputSink */
PIN_OFFSET(OutputSink, beginOutput, 0);
PIN_OFFSET(OutputSink, writeOutput, 8);
PIN_OFFSET(OutputSink, endOutput, 16);
/* A host can put its own data behind these three pointers, from byte 24 on, and pass the address
   of the sink. */
PIN_SIZE(OutputSink, 24);

/* CgmTarget */
PIN_OFFSET(CgmTarget, signature, 0);
PIN_OFFSET(CgmTarget, sink, 8);
PIN_OFFSET(CgmTarget, picture, 16);
PIN_OFFSET(CgmTarget, putObject, 24);
PIN_OFFSET(CgmTarget, shutDown, 32);
PIN_OFFSET(CgmTarget, progress, 40);
PIN_OFFSET(CgmTarget, engine, 48);
PIN_OFFSET(CgmTarget, services, 56);
PIN_OFFSET(CgmTarget, hostData, 64);
PIN_OFFSET(CgmTarget, palette, 72);
PIN_OFFSET(CgmTarget, objectCount, 80);
PIN_OFFSET(CgmTarget, buffer, 88);
PIN_OFFSET(CgmTarget, bufferUsed, 96);
/* The drawing state starts here in 4-byte steps, directly after bufferUsed, so a field put in
   between shifts all of it. */
PIN_OFFSET(CgmTarget, edgeType, 100);
PIN_OFFSET(CgmTarget, edgeWidth, 104);
PIN_OFFSET(CgmTarget, edgeColour, 108);
PIN_OFFSET(CgmTarget, edgeVisible, 112);
PIN_OFFSET(CgmTarget, fillStyle, 116);
PIN_OFFSET(CgmTarget, fillColour, 120);
PIN_OFFSET(CgmTarget, fillPattern, 124);
PIN_OFFSET(CgmTarget, lineType, 128);
PIN_OFFSET(CgmTarget, lineWidth, 132);
PIN_OFFSET(CgmTarget, lineColour, 136);
PIN_OFFSET(CgmTarget, lineAuxA, 140);
PIN_OFFSET(CgmTarget, lineAuxB, 144);
PIN_OFFSET(CgmTarget, markerType, 148);
PIN_OFFSET(CgmTarget, markerColour, 152);
PIN_OFFSET(CgmTarget, markerSize, 156);
PIN_OFFSET(CgmTarget, relativeArcs, 160);
PIN_OFFSET(CgmTarget, ownsFontMap, 164);
PIN_OFFSET(CgmTarget, fontCache, 168);
PIN_OFFSET(CgmTarget, textColour, 176);
PIN_OFFSET(CgmTarget, charHeight, 180);
PIN_OFFSET(CgmTarget, textAlignH, 184);
PIN_OFFSET(CgmTarget, textAlignV, 188);
PIN_OFFSET(CgmTarget, textPath, 192);
PIN_OFFSET(CgmTarget, textAngle, 196);
PIN_OFFSET(CgmTarget, currentFont, 200);
/* currentFont lies in the target by value: 200 + 132 = 332. A change to FontSpec therefore moves
   this field and those after it. */
PIN_OFFSET(CgmTarget, fontIndex, 332);
PIN_OFFSET(CgmTarget, charExpansion, 336);
/* charExpansion has the 8 bytes from 336 to 343, twice the width of the state fields before it. */
PIN_OFFSET(CgmTarget, profile, 344);
PIN_OFFSET(CgmTarget, coloursWritten, 348);
PIN_OFFSET(CgmTarget, failure, 352);
PIN_OFFSET(CgmTarget, lastFailure, 356);
PIN_OFFSET(CgmTarget, epilogueBuffered, 360);
/* epilogueBuffered starts at 360, and this field is the next multiple of 8 after it. */
PIN_OFFSET(CgmTarget, millimetresPerUnit, 368);
PIN_OFFSET(CgmTarget, resumeType, 376);
PIN_OFFSET(CgmTarget, resumeObject, 384);
PIN_OFFSET(CgmTarget, resumeCheck, 392);
PIN_OFFSET(CgmTarget, resumeDone, 400);
PIN_OFFSET(CgmTarget, coloursOwed, 408);
PIN_OFFSET(CgmTarget, coloursOwedCount, 412);
/* The two 4-byte colour fields before it fill 408 to 415, so no padding is needed here. */
PIN_OFFSET(CgmTarget, profileDescription, 416);
PIN_OFFSET(CgmTarget, structures, 424);
PIN_OFFSET(CgmTarget, heldText, 432);
/* heldText ends the record at 432 + 8. A field appended after it changes the size even though the
   earlier offsets hold. */
PIN_SIZE(CgmTarget, 440);

/* StructureLink */
PIN_OFFSET(StructureLink, destination, 0);
PIN_OFFSET(StructureLink, title, 8);
PIN_OFFSET(StructureLink, behaviour, 16);
/* The links of a structure form an array, so this size is also the step from one link to the next. */
PIN_SIZE(StructureLink, 24);

/* RegionShape */
PIN_OFFSET(RegionShape, kind, 0);
PIN_OFFSET(RegionShape, count, 4);
/* kind and count fill the first 8 bytes together, which puts the pointer at 8 without a gap. */
PIN_OFFSET(RegionShape, points, 8);
PIN_SIZE(RegionShape, 16);

/* StructureParams */
PIN_OFFSET(StructureParams, id, 0);
PIN_OFFSET(StructureParams, structureType, 8);
PIN_OFFSET(StructureParams, name, 16);
PIN_OFFSET(StructureParams, screentip, 24);
PIN_OFFSET(StructureParams, layerName, 32);
PIN_OFFSET(StructureParams, layerDescription, 40);
PIN_OFFSET(StructureParams, content, 48);
PIN_OFFSET(StructureParams, visibility, 56);
PIN_OFFSET(StructureParams, interactivity, 60);
PIN_OFFSET(StructureParams, linkCount, 64);
/* The 4-byte count at 64 is padded to 72 for the pointer; regionCount and region repeat the
   pattern at 80 and 88. */
PIN_OFFSET(StructureParams, links, 72);
PIN_OFFSET(StructureParams, regionCount, 80);
PIN_OFFSET(StructureParams, region, 88);
PIN_OFFSET(StructureParams, hasViewContext, 96);
PIN_OFFSET(StructureParams, viewContext, 100);
/* The view context is held by value and ends at 100 + 16 = 116. The record contains pointers, so
   its size is rounded up to the next multiple of 8, 120. */
PIN_SIZE(StructureParams, 120);

/* ProfileDescription */
PIN_OFFSET(ProfileDescription, claim, 0);
PIN_OFFSET(ProfileDescription, edition, 8);
PIN_OFFSET(ProfileDescription, source, 16);
PIN_OFFSET(ProfileDescription, date, 24);
PIN_OFFSET(ProfileDescription, icn, 32);
/* The claim is padded to 8 bytes and four string pointers follow: 8 + 4 * 8 = 40. */
PIN_SIZE(ProfileDescription, 40);

#endif /* LP64 */

#endif /* CGMTARGET_C_HOST_LAYOUT_H */
