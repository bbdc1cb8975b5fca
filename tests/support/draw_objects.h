// Drawing objects for the handler tests: objects laid out word by word as
// the host numbers them, point lists, and a fixture that can bring the
// buffer to the point where the next element needs a hand-over.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "format/start_state.h"
#include "host/reference_host.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {

// The four header words, then the payload words numbered from 0.
class WordObject {
public:
    WordObject(int32_t type, const std::vector<int32_t>& payload) : words_(4, 0) {
        words_[0] = type;
        words_.insert(words_.end(), payload.begin(), payload.end());
    }
    DrawObject* get() { return reinterpret_cast<DrawObject*>(words_.data()); }
    std::vector<int32_t> payload() const { return std::vector<int32_t>(words_.begin() + 4, words_.end()); }

private:
    std::vector<int32_t> words_;
};

// n points whose coordinates all differ and stay within 16 bits.
inline std::vector<CgmPoint> distinctPoints(size_t n) {
    std::vector<CgmPoint> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<int32_t>(i % 65536) - 32768;
        const auto y = static_cast<int32_t>((i * 7 + 3) % 65536) - 32768;
        points.push_back({x, y});
    }
    return points;
}

using XY = std::pair<int32_t, int32_t>;

inline std::vector<XY> pairsOf(const std::vector<CgmPoint>& points) {
    std::vector<XY> pairs;
    pairs.reserve(points.size());
    for (const CgmPoint& point : points) pairs.emplace_back(point.x, point.y);
    return pairs;
}

// Element data read back as 16-bit big-endian x, y pairs.
inline std::vector<XY> decodePoints(const Bytes& data) {
    std::vector<XY> points;
    auto word = [&data](size_t at) { return static_cast<int32_t>(static_cast<int16_t>(data[at] << 8 | data[at + 1])); };
    for (size_t at = 0; at + 4 <= data.size(); at += 4) points.emplace_back(word(at), word(at + 2));
    return points;
}

// ColourSpec that a fresh target in index mode holds in every colour cache,
// so that an object carrying it writes no colour element.
inline constexpr ColourSpec kUnwrittenColour = {{0xFF, 0xFF, 0xFF, 0xFF}};
inline ColourSpec colourIndex(uint8_t index) { return {{index, 0, 0, 0}}; }

// Attribute objects that carry a fresh target's start state, in index mode:
// a target given one writes nothing but the first CHARACTER ORIENTATION.
inline LineAttributes startLineAttributes() {
    return {cgm::start::kLineType, cgm::start::kLineWidth, kUnwrittenColour, 0, cgm::start::kLineAux, {},
            cgm::start::kLineAux};
}

inline FillAttributes startFillAttributes() {
    FillAttributes fill{};
    fill.edgeType = cgm::start::kEdgeType;
    fill.edgeWidth = cgm::start::kEdgeWidth;
    fill.edgeColour = kUnwrittenColour;
    fill.edgeVisible = cgm::start::kEdgeVisible;
    fill.style = cgm::start::kFillStyle;
    fill.colour = kUnwrittenColour;
    fill.pattern = cgm::start::kFillPattern;
    return fill;
}

inline MarkerAttributes startMarkerAttributes() {
    MarkerAttributes marker{};
    marker.type = cgm::start::kMarkerType;
    marker.size = cgm::start::kMarkerSize;
    marker.style = 1;
    marker.colour = kUnwrittenColour;
    return marker;
}

// The text angle has no start value that an object can carry: any angle
// normalises to one that differs from it.
inline TextAttributes startTextAttributes() {
    return {kUnwrittenColour,
            cgm::start::kCharHeight,
            cgm::start::kCharHeight,
            cgm::start::kTextAlign,
            cgm::start::kTextAlign,
            cgm::start::kTextPath,
            0,
            nullptr};
}

// One attribute object of each family, each carrying the start state.
struct StartAttributeObjects {
    StartAttributeObjects() {
        line.params = startLineAttributes();
        fill.params = startFillAttributes();
        marker.params = startMarkerAttributes();
        text.params = startTextAttributes();
    }
    std::vector<DrawObject*> all() { return {line.get(), fill.get(), marker.get(), text.get()}; }

    Object<LineAttributes> line{OBJ_LINE_ATTR};
    Object<FillAttributes> fill{OBJ_FILL_ATTR};
    Object<MarkerAttributes> marker{OBJ_MARKER_ATTR};
    Object<TextAttributes> text{OBJ_TEXT_ATTR};
};

class ObjectTest : public TargetTest {
protected:
    // Leaves 20476 bytes pending behind a polyline, so that the next element
    // of any data length hands the buffer over before its header.
    void fillBuffer() {
        static const cgmhost::OwnedPointList points(distinctPoints(5118));
        Object<PolylineParams> polyline(OBJ_POLYLINE);
        polyline.params.points = points.get();
        ASSERT_EQ(put(polyline.get()), 1);
        ASSERT_EQ(target->bufferUsed, 20476);
    }

    // The next writeOutput refuses the bytes, once.
    void failNextWrite() { host.failWrite = host.writes + 1; }
};

}  // namespace cgmtest
