/*
 * Works out how large a picture is on paper. parsePageSize turns a paper name or a written width
 * and height into millimetres, and millimetresPerUnit takes such a size and finds the scale that
 * fits a frame onto it.
 */
#include "scene/page_size.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace cgmscene {

namespace {

struct NamedPage {
    const char* name;
    PageSize size;
};

// Names are in lower case because parsePageSize lowers its input before comparing, and sizes are
// upright, width first.
constexpr NamedPage kNamedPages[] = {
    {"a3", {297.0, 420.0}},     {"a4", {210.0, 297.0}},    {"a5", {148.0, 210.0}},
    {"letter", {215.9, 279.4}}, {"legal", {215.9, 355.6}},
};

constexpr double kMillimetresPerInch = 25.4;

// The largest side a page may have: a kilometre is no sheet of paper.
constexpr double kLongestSide = 1e6;

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A positive length in the text, which must hold nothing else.
std::optional<double> length(std::string_view text) {
    double value = 0.0;
    // from_chars skips no leading space and stops at the first character it cannot use, so
    // comparing end refuses text such as "210 ".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // from_chars also reads "inf" and "nan", which are no lengths.
    if (!std::isfinite(value) || value <= 0.0) return std::nullopt;
    return value;
}

// Expects lower-case text. One unit at the end serves both sides: "8.5x11in" gives 215.9 by 279.4.
// A second 'x' lands in the height, which length then refuses.
std::optional<PageSize> widthByHeight(std::string_view text) {
    double unit = 1.0;
    if (text.size() > 2 && text.substr(text.size() - 2) == "mm") {
        text.remove_suffix(2);
    } else if (text.size() > 2 && text.substr(text.size() - 2) == "in") {
        text.remove_suffix(2);
        unit = kMillimetresPerInch;
    } else {
        return std::nullopt;
    }
    const size_t by = text.find('x');
    if (by == std::string_view::npos) return std::nullopt;
    const std::optional<double> width = length(text.substr(0, by));
    const std::optional<double> height = length(text.substr(by + 1));
    if (!width || !height || *width * unit > kLongestSide || *height * unit > kLongestSide) return std::nullopt;
    return PageSize{*width * unit, *height * unit};
}

}  // namespace

std::optional<PageSize> parsePageSize(std::string_view text) {
    const std::string lower = lowerCase(text);
    for (const NamedPage& page : kNamedPages)
        if (lower == page.name) return page.size;
    return widthByHeight(lower);
}

double millimetresPerUnit(PageSize page, const CgmFrame& frame) {
    const double frameWidth = std::fabs(static_cast<double>(frame.x2) - frame.x1);
    const double frameHeight = std::fabs(static_cast<double>(frame.y2) - frame.y1);
    if (frameWidth == 0.0 || frameHeight == 0.0) return 0.0;
    // Turns the local copy of the page: for a frame of 2000 by 1000, a4 becomes 297 by 210.
    if ((frameWidth > frameHeight) != (page.width > page.height)) std::swap(page.width, page.height);
    // The smaller ratio keeps both sides on the page: of 297 / 2000 = 0.1485 and 210 / 1000 =
    // 0.21, the first is taken.
    return std::min(page.width / frameWidth, page.height / frameHeight);
}

}  // namespace cgmscene
