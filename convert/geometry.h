// Page geometry for the converter: the page box laid onto the VDC frame,
// MuPDF paths flattened into integer point lists, and the polygon
// operations (fill rules, clipping) done with Clipper.
//
// Coordinates inside the converter are "fine units": VDC units times
// kFineUnits, so that Clipper's integer arithmetic does not add a rounding
// step of its own before points are rounded to VDC.
#pragma once

#include <mupdf/fitz.h>

#include <polyclipping/clipper.hpp>
#include <vector>

#include "cgmtarget.h"

namespace cgmconvert {

using Path = ClipperLib::Path;
using Paths = ClipperLib::Paths;

inline constexpr int kFineUnits = 4;
// The longer side of the page spans this many VDC units, centred on the
// origin: most of the signed 16-bit range, with a margin for rounding.
inline constexpr int kVdcSpan = 64000;
// Flattened curves stay within this distance of the true curve, in VDC units.
inline constexpr double kFlatness = 1.0;

// Where the page lies in VDC and the matrix from MuPDF's page space
// (points, y down) into fine units (y up).
struct PageFrame {
    CgmFrame frame{};
    fz_matrix toFine{};
    double finePerPoint = 1;
    double millimetresPerUnit = 0;  // the page's real size
};

PageFrame framePage(fz_rect pageBox);

struct Outline {
    Paths closed;  // sub-paths for filling (every sub-path closed)
    Paths open;    // sub-paths for stroking, closed ones ending at their start
};

// Flattens a path under ctm (page space to fine units) within kFlatness.
Outline flattenPath(fz_context* context, const fz_path* path, fz_matrix ctm);

// The area that sub-paths cover under a fill rule, as non-overlapping rings
// (outer rings and holes), intersected with clip.
Paths fillArea(const Paths& subpaths, bool evenOdd, const Paths& clip);

// The parts of open polylines inside clip.
Paths clipLines(const Paths& lines, const Paths& clip);

// The area a stroke of the given width covers (for clipping to strokes).
Paths strokeArea(const Paths& lines, double width);

Paths intersect(const Paths& a, const Paths& b);
Paths rectanglePath(const ClipperLib::IntRect& box);
ClipperLib::IntRect boundsOf(const Paths& paths);
bool contains(const ClipperLib::IntRect& outer, const ClipperLib::IntRect& inner);
// Whether paths is one axis-parallel rectangle.
bool isRectangle(const Paths& paths);

// Rings chained into one point list that fills as the rings do under the
// even-odd rule: each ring is reached from the first ring's start and left
// the same way, so the connecting edges cancel out.
std::vector<CgmPoint> chainRings(const Paths& rings);
// A fine-unit polyline in VDC, repeated points dropped.
std::vector<CgmPoint> toVdc(const Path& path);
CgmPoint toVdc(ClipperLib::IntPoint point);

}  // namespace cgmconvert
