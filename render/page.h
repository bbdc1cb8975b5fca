// Where a picture lands: the chosen picture's VDC extent and scaling, the
// page they make, and the mapping from VDC to the page's device space
// (pixels for raster output, points for vector output; x right, y down).
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reader/decoder.h"
#include "render/renderer.h"

namespace cgmrender {

// What the picture descriptor of the chosen picture says about its page.
struct PictureLayout {
    int pictures = 0;      // BEGIN PICTURE elements in the whole metafile
    bool found = false;    // the chosen picture exists
    bool hasBody = false;  // ... and reaches BEGIN PICTURE BODY
    cgmread::Point first;  // VDC EXTENT, or the default one
    cgmread::Point second;
    bool metric = false;  // SCALING MODE metric
    double millimetresPerUnit = 0;
    std::vector<cgmread::Problem> problems;  // an unusable extent or scale
};

// Walks the metafile (without expanding cell arrays) for the chosen
// picture's descriptor.
PictureLayout scanPictures(std::span<const uint8_t> metafile, int picture);

// The page size in points that the layout asks for.
struct PageSize {
    double width = 0;
    double height = 0;
};
PageSize naturalPageSize(const PictureLayout& layout);

// The raster size for the options; false, with an error, when it is not
// between 1 and kMaximumRasterSide pixels on each side.
bool rasterSize(const PictureLayout& layout, const RenderOptions& options, int& width, int& height, std::string& error);

class Page {
public:
    // A page of width by height device units, with unitsPerPoint device
    // units to the point; raster pages have a one-pixel minimum stroke.
    Page(const PictureLayout& layout, double width, double height, double unitsPerPoint, bool raster);

    double width() const { return width_; }
    double height() const { return height_; }
    bool raster() const { return raster_; }
    // Device units per VDC unit (the mapping is isotropic).
    double scale() const { return scale_; }
    const cairo_matrix_t& vdcToDevice() const { return matrix_; }

    cgmread::Point toDevice(const cgmread::Point& vdc) const;
    // A VDC vector in device space (the mapping without its offset).
    cgmread::Point vectorToDevice(const cgmread::Point& vdc) const;

    double points(double value) const { return value * unitsPerPoint_; }
    double nominalLineWidth() const { return points(1.0); }
    double nominalMarkerSize() const { return points(6.0); }
    // Hatch lines stay apart on small rasters too.
    double hatchSpacing() const { return std::max(points(4.5), raster_ ? 4.0 : 1.0); }
    double minimumStroke() const { return raster_ ? 1.0 : 0.5; }
    // How far outside the page geometry may reach before it is refused.
    double reach() const { return 1e7; }

private:
    double width_;
    double height_;
    double unitsPerPoint_;
    bool raster_;
    double scale_ = 1;
    cairo_matrix_t matrix_{};
};

}  // namespace cgmrender
