// Metafile descriptor, picture descriptor and control elements that change
// how a picture is drawn. VDC EXTENT and SCALING MODE fix the page before
// drawing begins (page.cpp).
#include <cmath>

#include "render/handlers.h"
#include "render/interpreter.h"
#include "render/parameters.h"

namespace cgmrender {

// COLOUR VALUE EXTENT: class 1, id 10; the minimum and the maximum colour.
void setColourValueExtent(Interpreter& interpreter, const Element& element) {
    cgmread::Colour minimum;
    cgmread::Colour maximum;
    if (!colourAt(element, 0, minimum) || !colourAt(element, 1, maximum)) return;
    DirectColourSpace& direct = interpreter.metafile().direct;
    direct.extentGiven = true;
    for (size_t i = 0; i < direct.minimum.size(); ++i) {
        direct.minimum[i] = minimum.components[i];
        direct.maximum[i] = maximum.components[i];
    }
}

// FONT LIST: class 1, id 13; the names of font indexes 1, 2, ...
void setFontList(Interpreter& interpreter, const Element& element) {
    std::vector<std::string>& names = interpreter.metafile().fontList;
    names.clear();
    for (size_t i = 0; const std::string* name = textAt(element, i); ++i) names.push_back(*name);
}

// COLOUR MODEL: class 1, id 19.
void setColourModel(Interpreter& interpreter, const Element& element) {
    int64_t model = 1;
    if (!integerAt(element, 0, model)) return;
    if (model != 1 && model != 4)
        interpreter.warn(element, "colour model " + std::to_string(model) + " is read as RGB");
    interpreter.metafile().direct.model = model;
}

// METAFILE DEFAULTS REPLACEMENT: class 1, id 12; the elements it holds
// set what every picture starts from.
void replaceDefaults(Interpreter& interpreter, const Element& element) { interpreter.replaceDefaults(element); }

// BACKGROUND COLOUR: class 2, id 7; painted when the picture body begins.
void setBackgroundColour(Interpreter& interpreter, const Element& element) {
    cgmread::Colour colour;
    if (!colourAt(element, 0, colour)) return;
    interpreter.state().background = colour;
    interpreter.state().backgroundGiven = true;
}

// CLIP RECTANGLE: class 3, id 5.
void setClipRectangle(Interpreter& interpreter, const Element& element) {
    cgmread::Point first;
    cgmread::Point second;
    if (!pointAt(element, 0, first) || !pointAt(element, 1, second)) return;
    if (!std::isfinite(first.x) || !std::isfinite(first.y) || !std::isfinite(second.x) || !std::isfinite(second.y)) {
        return interpreter.warn(element, "corners are not finite; the clip rectangle is unchanged");
    }
    ClipAttributes& clip = interpreter.state().clip;
    clip.rectangleGiven = true;
    clip.first = first;
    clip.second = second;
    interpreter.applyClip();
}

// CLIP INDICATOR: class 3, id 6; 0 off, 1 on.
void setClipIndicator(Interpreter& interpreter, const Element& element) {
    int64_t on = 1;
    if (!integerAt(element, 0, on)) return;
    interpreter.state().clip.on = on != 0;
    interpreter.applyClip();
}

}  // namespace cgmrender
