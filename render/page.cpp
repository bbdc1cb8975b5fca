/*
 * Works out where a picture lands on its page. scanPictures reads the metafile once and fills a
 * PictureLayout for the chosen picture, starting from the metafile's defaults and letting the
 * picture's own descriptor override them. naturalPageSize turns that layout into points, and
 * rasterSize scales the points to pixels. The Page constructor then builds the matrix from VDC to
 * device space that the drawing code uses. A layout is usable for these later steps only after a
 * picture was found, because its extent is zero until then.
 */
#include "render/page.h"

#include <algorithm>
#include <cmath>

#include "format/enumerations.h"

namespace cgmrender {
namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
constexpr double kAbstractLongSide = 576.0;  // points: 8 inches

cgmread::Point defaultExtentCorner(bool realVdc) {
    return realVdc ? cgmread::Point{1, 1} : cgmread::Point{32767, 32767};
}

// Width and height may be negative, since Page mirrors a reversed extent, but not zero, since
// later steps divide by them. Testing the differences also rejects NaN or infinite corners and
// finite ones whose distance overflows.
bool usableExtent(const cgmread::Element& element) {
    const std::vector<cgmread::Point> corners = element.points();
    if (corners.size() != 2) return false;
    const double width = corners[1].x - corners[0].x;
    const double height = corners[1].y - corners[0].y;
    return std::isfinite(width) && std::isfinite(height) && width != 0 && height != 0;
}

// VDC EXTENT: class 2, id 6.
void takeExtent(const cgmread::Element& element, PictureLayout& layout) {
    if (!usableExtent(element)) {
        layout.problems.push_back(
            {element.offset(), "VDC EXTENT: an empty or unreadable extent; the default extent is used"});
        return;
    }
    const std::vector<cgmread::Point> corners = element.points();
    layout.first = corners[0];
    layout.second = corners[1];
}

// SCALING MODE: class 2, id 1; mode 1 is metric with millimetres per VDC unit.
void takeScaling(const cgmread::Element& element, PictureLayout& layout) {
    // An element of the wrong shape leaves the scaling in force untouched.
    if (element.params.size() != 2 || element.params[0].type != cgmread::ParameterType::Enumerated) return;
    // Cleared before the mode is looked at, so an abstract mode or a bad factor in a picture also
    // cancels a metric default.
    layout.metric = false;
    if (element.params[0].integer() != cgmformat::scaling_mode::kMetric) return;
    const double factor = element.params[1].number();
    if (!std::isfinite(factor) || factor <= 0) {
        layout.problems.push_back({element.offset(),
                                   "SCALING MODE: metric scale factor is not positive; "
                                   "the picture is drawn as abstract"});
        return;
    }
    layout.metric = true;
    layout.millimetresPerUnit = factor;
}

// What METAFILE DEFAULTS REPLACEMENT says about every picture's page.
struct PageDefaults {
    bool extentGiven = false;
    PictureLayout layout;
};

// METAFILE DEFAULTS REPLACEMENT: class 1, id 12; its VDC EXTENT and SCALING
// MODE are those of every picture that gives none.
void takeDefaults(const cgmread::Element& element, PageDefaults& defaults) {
    for (const cgmread::Element& inner : element.embedded) {
        // An unusable default extent is passed over without a recorded problem, and an earlier
        // usable one stays in force.
        if (inner.is(cgmformat::element::kVdcExtent) && usableExtent(inner)) {
            takeExtent(inner, defaults.layout);
            defaults.extentGiven = true;
        } else if (inner.is(cgmformat::element::kScalingMode)) {
            takeScaling(inner, defaults.layout);
        }
    }
}

// Copies only the extent and scaling. The problems found in the defaults are moved over separately
// by scanPictures.
void startPicture(PictureLayout& layout, const PageDefaults& defaults, bool realVdc) {
    layout.found = true;
    layout.first = defaults.extentGiven ? defaults.layout.first : cgmread::Point{0, 0};
    layout.second = defaults.extentGiven ? defaults.layout.second : defaultExtentCorner(realVdc);
    layout.metric = defaults.layout.metric;
    layout.millimetresPerUnit = defaults.layout.millimetresPerUnit;
}

}  // namespace

PictureLayout scanPictures(std::span<const uint8_t> metafile, int picture) {
    PictureLayout layout;
    PageDefaults defaults;
    cgmread::Decoder decoder(metafile, cgmread::DecoderOptions{0});
    cgmread::Element element;
    bool inDescriptor = false;
    while (decoder.next(element)) {
        if (element.is(cgmformat::element::kMetafileDefaultsReplacement)) {
            takeDefaults(element, defaults);
            layout.problems.insert(layout.problems.end(), defaults.layout.problems.begin(),
                                   defaults.layout.problems.end());
            // Emptied after the copy, so that a second defaults element does not report the first
            // one's problems again.
            defaults.layout.problems.clear();
        } else if (element.is(cgmformat::element::kBeginPicture)) {
            ++layout.pictures;
            // The scan goes on past the chosen picture because the total is needed when the
            // requested number does not exist. This flag is true only between the chosen BEGIN
            // PICTURE and its body or end, so other pictures' extents and scalings are ignored.
            inDescriptor = layout.pictures == picture;
            // The defaults and the VDC type are taken as they stand at this point in the metafile.
            if (inDescriptor) startPicture(layout, defaults, decoder.state().realVdc);
        } else if (element.is(cgmformat::element::kBeginPictureBody) && inDescriptor) {
            layout.hasBody = true;
            inDescriptor = false;
        } else if (element.is(cgmformat::element::kEndPicture)) {
            inDescriptor = false;
        } else if (inDescriptor && element.is(cgmformat::element::kVdcExtent)) {
            takeExtent(element, layout);
        } else if (inDescriptor && element.is(cgmformat::element::kScalingMode)) {
            takeScaling(element, layout);
        }
    }
    return layout;
}

PageSize naturalPageSize(const PictureLayout& layout) {
    const double width = std::abs(layout.second.x - layout.first.x);
    const double height = std::abs(layout.second.y - layout.first.y);
    if (layout.metric) {
        // An extent of 100 by 50 at 1 millimetre per unit gives about 283.5 by 141.7 points. If
        // either side falls outside 1 to 14400 points, the metric scale is dropped and the page is
        // sized as an abstract picture.
        const double perUnit = layout.millimetresPerUnit * kPointsPerMillimetre;
        const PageSize size{width * perUnit, height * perUnit};
        if (std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 1 && size.height >= 1 &&
            size.width <= 14400 && size.height <= 14400) {
            return size;
        }
    }
    // The longer side becomes 576 points: 200 by 100 units gives a scale of 2.88 and a page of 576
    // by 288. A very thin extent keeps at least one point on its short side.
    const double scale = kAbstractLongSide / std::max(width, height);
    return {std::max(width * scale, 1.0), std::max(height * scale, 1.0)};
}

bool rasterSize(const PictureLayout& layout, const RenderOptions& options, int& width, int& height,
                std::string& error) {
    const PageSize page = naturalPageSize(layout);
    // A given width wins over the resolution. A 576-point page at 96 dpi is 768 pixels wide.
    // fitDefaultSide applies only without a width, and can only shrink the raster.
    double scale = options.width > 0 ? options.width / page.width : options.dpi / 72.0;
    if (options.width == 0 && options.fitDefaultSide)
        scale = std::min(scale, kDefaultRasterSide / std::max(page.width, page.height));
    const double w = std::round(page.width * scale);
    const double h = std::round(page.height * scale);
    // Compared as doubles, before the casts below, because converting a value that int cannot hold
    // is undefined.
    if (!std::isfinite(w) || !std::isfinite(h) || w > kMaximumRasterSide || h > kMaximumRasterSide) {
        error = "the raster would be larger than " + std::to_string(kMaximumRasterSide) + " pixels on a side";
        return false;
    }
    // A side that rounds to 0 is raised to 1.
    width = std::max(static_cast<int>(w), 1);
    height = std::max(static_cast<int>(h), 1);
    return true;
}

Page::Page(const PictureLayout& layout, double width, double height, double unitsPerPoint, bool raster)
    : width_(width), height_(height), unitsPerPoint_(unitsPerPoint), raster_(raster) {
    const double extentWidth = layout.second.x - layout.first.x;
    const double extentHeight = layout.second.y - layout.first.y;
    // The smaller ratio lets the whole extent fit at one scale for both axes; any spare room is
    // split evenly by the centring below.
    scale_ = std::min(width / std::abs(extentWidth), height / std::abs(extentHeight));
    // The first corner goes to the lower left, the second to the upper
    // right; the extent's centre sits at the page's centre.
    const double xx = extentWidth > 0 ? scale_ : -scale_;
    // Device y grows downwards, so an ordinary extent, with its second corner above the first,
    // needs a negative factor.
    const double yy = extentHeight > 0 ? -scale_ : scale_;
    const double centreX = (layout.first.x + layout.second.x) / 2;
    const double centreY = (layout.first.y + layout.second.y) / 2;
    // For an extent from (0, 0) to (200, 100) on a 576 by 288 page the scale is 2.88 and the
    // offsets are 0 and 288, so (0, 0) lands at (0, 288), the lower left, and (200, 100) at (576,
    // 0).
    cairo_matrix_init(&matrix_, xx, 0, 0, yy, width / 2 - xx * centreX, height / 2 - yy * centreY);
}

cgmread::Point Page::toDevice(const cgmread::Point& vdc) const {
    double x = vdc.x;
    double y = vdc.y;
    cairo_matrix_transform_point(&matrix_, &x, &y);
    return {x, y};
}

// In the constructor's example the vector (0, 10) becomes (0, -28.8): the flip and scale apply,
// the offset does not.
cgmread::Point Page::vectorToDevice(const cgmread::Point& vdc) const {
    double x = vdc.x;
    double y = vdc.y;
    cairo_matrix_transform_distance(&matrix_, &x, &y);
    return {x, y};
}

}  // namespace cgmrender
