// Text: TEXT, RESTRICTED TEXT and APPEND TEXT collected into one block of
// runs and laid out as a whole once the final piece arrives, so that
// alignment applies to the whole string. Each run keeps the font, height,
// expansion, spacing and colour in force when it came; orientation, path
// and alignment are those of the TEXT element that opened the block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/decoder.h"
#include "render/colours.h"
#include "render/drawing_state.h"

namespace cgmrender {

class Interpreter;

struct TextRun {
    std::u32string characters;  // as the metafile's character sets give them
    TextAttributes attributes;
    Rgb colour;
};

struct TextBlock {
    size_t offset = 0;  // of the TEXT element
    cgmread::Point position;
    TextAttributes attributes;
    std::optional<cgmread::Point> box;  // RESTRICTED TEXT: width and height
    int64_t boxFit = 1;                 // and its RESTRICTED TEXT TYPE
    std::vector<TextRun> runs;
};

class TextSession {
public:
    // budget: characters the picture may lay out; a piece counts as at least
    // one, so that empty pieces cost nothing without bound either.
    TextSession(Interpreter& interpreter, int64_t budget)
        : interpreter_(interpreter), budget_(budget), charactersLeft_(budget) {}

    // TEXT (box empty) or RESTRICTED TEXT: opens a block, drawing an
    // unfinished one first.
    void begin(const cgmread::Element& element, const cgmread::Point& position, std::optional<cgmread::Point> box,
               bool final, const std::string& bytes);
    // APPEND TEXT: continues the open block.
    void append(const cgmread::Element& element, bool final, const std::string& bytes);
    // Another primitive came before the final piece: draws what there is.
    void interrupt(const cgmread::Element& element);
    // The picture ends: draws an unfinished block.
    void endPicture();
    bool open() const { return block_.has_value(); }

private:
    std::optional<TextRun> run(const cgmread::Element& element, const std::string& bytes);
    std::optional<std::u32string> spend(const cgmread::Element& element, std::u32string characters);
    void warnSpent(const cgmread::Element& element, std::u32string_view dropped);
    void draw();

    Interpreter& interpreter_;
    int64_t budget_;
    int64_t charactersLeft_;
    std::optional<TextBlock> block_;
};

// Lays out and draws one block onto the interpreter's context.
void drawTextBlock(Interpreter& interpreter, const TextBlock& block);

}  // namespace cgmrender
