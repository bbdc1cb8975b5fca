// The drawing object handlers, one family per source file. Each takes the
// target and the object (header included) and returns 0 on failure, 1 when
// the object was handled. None of them releases the object.
#pragma once

#include "cgmtarget.h"

namespace cgm {

// line_fill.cpp
int putLineAttributes(CgmTarget* target, DrawObject* object);
int putFillAttributes(CgmTarget* target, DrawObject* object);

// marker.cpp
int putMarkerAttributes(CgmTarget* target, DrawObject* object);

// text_attributes.cpp
int putTextAttributes(CgmTarget* target, DrawObject* object);

// geometry.cpp
int putPolyline(CgmTarget* target, DrawObject* object);
int putArc(CgmTarget* target, DrawObject* object);
int putEllipticalArc(CgmTarget* target, DrawObject* object);
int putPolygon(CgmTarget* target, DrawObject* object);
int putRectangle(CgmTarget* target, DrawObject* object);
int putCircle(CgmTarget* target, DrawObject* object);
int putEllipse(CgmTarget* target, DrawObject* object);
int putClosedArc(CgmTarget* target, DrawObject* object);
int putClosedEllipticalArc(CgmTarget* target, DrawObject* object);
int putPolymarker(CgmTarget* target, DrawObject* object);

// text.cpp
int putText(CgmTarget* target, DrawObject* object);
int putAppendText(CgmTarget* target, DrawObject* object);

// image.cpp
int putImage(CgmTarget* target, DrawObject* object);

}  // namespace cgm
