// What one picture may make the renderer paint. Every stroke and fill of a
// raster page is charged before cairo paints it, in device pixels: a stroke
// its length, and its width times its length divided by kFillCostDivisor; a
// fill the part of its bounding box on the page divided by kFillCostDivisor.
// Once the picture's budget is spent, further paint is dropped. The graphical primitives of a picture are counted too,
// on every output, so that a file of millions of primitives costs a bounded time and a bounded SVG or PDF.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace cgmrender {

class PaintBudget {
public:
    PaintBudget(int64_t pixels, int64_t primitives)
        : pixels_(pixels),
          primitives_(primitives),
          pixelsLeft_(static_cast<double>(pixels)),
          primitivesLeft_(primitives) {}

    int64_t pixels() const { return pixels_; }
    int64_t primitives() const { return primitives_; }

    // Counts one primitive; false once the picture has drawn its budget.
    bool admitPrimitive();
    // Strokes or fills the current path if the budget allows, and clears
    // it either way; false when it was dropped. Vector pages are not
    // charged: they draw nothing themselves.
    bool stroke(cairo_t* cairo, bool raster);
    bool fill(cairo_t* cairo, bool raster);

    // What was given up: primitives never drawn, and paint dropped (counted
    // per stroke or fill).
    int64_t primitivesRefused() const { return primitivesRefused_; }
    int64_t paintDropped() const { return paintDropped_; }

private:
    bool spend(double pixels);

    int64_t pixels_;
    int64_t primitives_;
    double pixelsLeft_;
    int64_t primitivesLeft_;
    int64_t primitivesRefused_ = 0;
    int64_t paintDropped_ = 0;
};

}  // namespace cgmrender
