#include "render/paint_budget.h"

#include <algorithm>
#include <cmath>

#include "render/renderer.h"

namespace cgmrender {

namespace {

// The device length of the current path, its curves flattened.
double pathLength(cairo_t* cairo) {
    cairo_path_t* path = cairo_copy_path_flat(cairo);
    double length = 0;
    double x = 0, y = 0, startX = 0, startY = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t* data = &path->data[i];
        switch (data->header.type) {
            case CAIRO_PATH_MOVE_TO:
                x = startX = data[1].point.x;
                y = startY = data[1].point.y;
                break;
            case CAIRO_PATH_LINE_TO:
                length += std::hypot(data[1].point.x - x, data[1].point.y - y);
                x = data[1].point.x;
                y = data[1].point.y;
                break;
            case CAIRO_PATH_CLOSE_PATH:
                length += std::hypot(startX - x, startY - y);
                x = startX;
                y = startY;
                break;
            case CAIRO_PATH_CURVE_TO: break;  // a flat path has none
        }
    }
    cairo_path_destroy(path);
    return length;
}

// The device pixels of the target surface that the current path's bounding
// box covers.
double boxArea(cairo_t* cairo) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_path_extents(cairo, &x1, &y1, &x2, &y2);
    double clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    cairo_clip_extents(cairo, &clipX1, &clipY1, &clipX2, &clipY2);
    const double width = std::min(x2, clipX2) - std::max(x1, clipX1);
    const double height = std::min(y2, clipY2) - std::max(y1, clipY1);
    return width > 0 && height > 0 ? width * height : 0;
}

}  // namespace

bool PaintBudget::admitPrimitive() {
    if (primitivesLeft_ > 0) {
        --primitivesLeft_;
        return true;
    }
    ++primitivesRefused_;
    return false;
}

bool PaintBudget::spend(double pixels) {
    if (!(pixels <= pixelsLeft_)) {
        ++paintDropped_;
        return false;
    }
    pixelsLeft_ -= pixels;
    return true;
}

bool PaintBudget::stroke(cairo_t* cairo, bool raster) {
    // cairo spends on a stroke by its length, the edges it smooths, far more
    // than on the pixels between them, which cost what a fill's do.
    const double width = std::max(cairo_get_line_width(cairo), 1.0);
    if (raster && !spend(pathLength(cairo) * (1 + width / kFillCostDivisor))) {
        cairo_new_path(cairo);
        return false;
    }
    cairo_stroke(cairo);
    return true;
}

bool PaintBudget::fill(cairo_t* cairo, bool raster) {
    if (raster && !spend(boxArea(cairo) / kFillCostDivisor)) {
        cairo_new_path(cairo);
        return false;
    }
    cairo_fill(cairo);
    return true;
}

}  // namespace cgmrender
