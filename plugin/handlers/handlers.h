// The drawing object handlers, one family per source file. Each takes the
// target and the object (header included) and returns 0 on failure, 1 when
// the object was handled. None of them releases the object.
#pragma once

#include "cgmtarget.h"

namespace cgm {

// line_fill.cpp
int handleLineAttributes(CgmTarget* target, DrawObject* object);
int handleFillAttributes(CgmTarget* target, DrawObject* object);

// marker.cpp
int handleMarkerAttributes(CgmTarget* target, DrawObject* object);

// text_attributes.cpp
int handleTextAttributes(CgmTarget* target, DrawObject* object);

// geometry.cpp
int handlePolyline(CgmTarget* target, DrawObject* object);
int handleArc(CgmTarget* target, DrawObject* object);
int handleEllipticalArc(CgmTarget* target, DrawObject* object);
int handlePolygon(CgmTarget* target, DrawObject* object);
int handleRectangle(CgmTarget* target, DrawObject* object);
int handleCircle(CgmTarget* target, DrawObject* object);
int handleEllipse(CgmTarget* target, DrawObject* object);
int handleClosedArc(CgmTarget* target, DrawObject* object);
int handleClosedEllipticalArc(CgmTarget* target, DrawObject* object);
int handlePolymarker(CgmTarget* target, DrawObject* object);

// text.cpp
int handleText(CgmTarget* target, DrawObject* object);
int handleAppendText(CgmTarget* target, DrawObject* object);

// image.cpp
int handleImage(CgmTarget* target, DrawObject* object);

// palette.cpp
int handlePalette(CgmTarget* target, DrawObject* object);

// end.cpp: returns 2 once the epilogue is handed over.
int handleEnd(CgmTarget* target, DrawObject* object);

// The end object and the host's alternative code for it.
inline bool isEndObject(const DrawObject* object) { return object->type == OBJ_END || object->type == OBJ_END_ALT; }

}  // namespace cgm
