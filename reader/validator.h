// Checking that a binary metafile is well formed.
//
// validate() reads the whole input and returns every problem it finds, in
// the order of their byte offsets: framing (truncated elements, lengths past
// the end, headers at odd offsets, broken partition chains), structure
// (BEGIN METAFILE first and END METAFILE last, BEGIN and END PICTURE
// balanced, picture elements inside a picture body) and parameters (data
// lengths that do not match what the parameters need, colour indexes above
// MAXIMUM COLOUR INDEX, cell arrays whose data does not match their
// dimensions and precision, undefined precisions, structured data records
// whose members do not fit their length). Application structures must nest:
// every BEGIN APPLICATION STRUCTURE closed by END APPLICATION STRUCTURE in
// the same picture, attributes only between it and BEGIN APPLICATION
// STRUCTURE BODY (a reused identifier is a strict check). An empty list
// means the input is well formed.
//
// StructureChecker is the structural part alone, for callers that decode
// the elements themselves (a renderer, say) and want the same checks.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reader/decoder.h"

namespace cgmread {

class StructureChecker {
public:
    // Checks one element against those before it.
    void check(const Element& element);
    // The input ended at endOffset; framingBroken: the walk stopped early.
    void finish(size_t endOffset, bool framingBroken);
    const std::vector<Problem>& problems() const { return problems_; }

private:
    enum class Place { Start, Metafile, PictureDescriptor, PictureBody, Ended };

    void checkDelimiter(const Element& element);
    void checkStructure(const Element& element);
    void beginStructure(const Element& element);
    void closeStructures(size_t offset, const std::string& where);
    void checkTileArray(const Element& element);
    void closeTileArray(size_t offset, const std::string& where);
    void report(size_t offset, std::string message) { problems_.push_back({offset, std::move(message)}); }

    Place place_ = Place::Start;
    size_t pictureOffset_ = 0;
    bool reportedAfterEnd_ = false;
    bool beginMissing_ = false;  // reported: the first element was not BEGIN METAFILE
    // The application structures open, innermost last.
    struct OpenStructure {
        size_t offset = 0;
        bool bodyBegan = false;
    };
    std::vector<OpenStructure> structures_;
    std::optional<size_t> tileArray_;  // the offset of the BEGIN TILE ARRAY open
    std::vector<Problem> problems_;
};

std::vector<Problem> validate(std::span<const uint8_t> input);

}  // namespace cgmread
