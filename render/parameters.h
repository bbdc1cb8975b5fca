// Reading an element's decoded parameters without trusting their number or
// types: an element cut short keeps the parameters read before the cut, and
// the handlers draw what those allow.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reader/decoder.h"

namespace cgmrender {

inline bool holdsInteger(const cgmread::Value& value) {
    using cgmread::ParameterType;
    switch (value.type) {
        case ParameterType::Integer:
        case ParameterType::Index:
        case ParameterType::Enumerated:
        case ParameterType::ColourIndex:
        case ParameterType::Name: return true;
        default: return false;
    }
}

inline bool integerAt(const cgmread::Element& element, size_t i, int64_t& integer) {
    if (i >= element.params.size() || !holdsInteger(element.params[i])) return false;
    integer = element.params[i].integer();
    return true;
}

// Reals, VDC values and integers.
inline bool numberAt(const cgmread::Element& element, size_t i, double& number) {
    if (i >= element.params.size()) return false;
    const cgmread::Value& value = element.params[i];
    if (value.type != cgmread::ParameterType::Real && value.type != cgmread::ParameterType::Vdc &&
        !holdsInteger(value)) {
        return false;
    }
    number = value.number();
    return true;
}

inline bool pointAt(const cgmread::Element& element, size_t i, cgmread::Point& point) {
    if (i >= element.params.size() || element.params[i].type != cgmread::ParameterType::Point) return false;
    point = element.params[i].point();
    return true;
}

inline bool colourAt(const cgmread::Element& element, size_t i, cgmread::Colour& colour) {
    if (i >= element.params.size() || element.params[i].type != cgmread::ParameterType::Colour) return false;
    colour = element.params[i].colour();
    return true;
}

inline const std::string* textAt(const cgmread::Element& element, size_t i) {
    if (i >= element.params.size() || element.params[i].type != cgmread::ParameterType::String) return nullptr;
    return &element.params[i].text();
}

// Consecutive points from i on, as many as there are: the decoded point
// list there, or the Point parameters copied into storage.
inline std::span<const cgmread::Point> pointsFrom(const cgmread::Element& element, size_t i,
                                                  std::vector<cgmread::Point>& storage) {
    if (i < element.params.size() && element.params[i].type == cgmread::ParameterType::PointList)
        return element.params[i].pointList();
    for (; i < element.params.size() && element.params[i].type == cgmread::ParameterType::Point; ++i) {
        storage.push_back(element.params[i].point());
    }
    return storage;
}

}  // namespace cgmrender
