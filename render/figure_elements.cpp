// Closed figures: from BEGIN FIGURE to END FIGURE the primitives add their
// paths to one figure (canvas.h) instead of being drawn; END FIGURE fills
// that path as one area (the even-odd rule: a region inside another is a
// hole) and draws its edge. CONNECTING EDGE joins the next primitive to the
// end of the previous one; NEW REGION closes the region so far.
#include "render/canvas.h"
#include "render/handlers.h"

namespace cgmrender {

// BEGIN FIGURE: class 0, id 8.
void beginFigure(Interpreter& interpreter, const Element& element) {
    Figure& figure = interpreter.figure();
    if (figure.open) return interpreter.warn(element, "a figure is open already; this one continues it");
    figure = Figure{};
    figure.open = true;
    figure.offset = element.offset();
}

// END FIGURE: class 0, id 9.
void endFigure(Interpreter& interpreter, const Element& element) {
    if (!interpreter.figure().open) return interpreter.warn(element, "no figure is open; ignored");
    drawFigure(interpreter, element);
}

// NEW REGION: class 3, id 10.
void startNewRegion(Interpreter& interpreter, const Element& element) {
    Figure& figure = interpreter.figure();
    if (!figure.open) return interpreter.warn(element, "outside a figure; ignored");
    figure.connect = false;
    closeRegion(figure);
}

// CONNECTING EDGE: class 4, id 21.
void connectEdge(Interpreter& interpreter, const Element& element) {
    Figure& figure = interpreter.figure();
    if (!figure.open) return interpreter.warn(element, "outside a figure; ignored");
    figure.connect = true;
}

}  // namespace cgmrender
