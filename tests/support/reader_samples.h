// Byte samples and helpers shared by the reader's tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "reader/decoder.h"
#include "reader/listing.h"
#include "tests/support/test_host.h"

namespace cgmtest {

// Gives text in the form hex() reads, so that a readable string can be spliced into a byte sample.
inline std::string asciiHex(const std::string& text) { return toHex(Bytes(text.begin(), text.end())); }

// The prologue of metafile "M", picture "P", kind 2, frame (0,0)-(640,480),
// index mode, relative arcs off: 170 bytes.
inline Bytes referencePrologue() {
    // Lengths are written out by hand before the description: 31 hex is the string's count of 49
    // characters, and 00 32 is the partition length of 50, which includes the count byte. Another
    // text needs both changed, and the offsets below. A 00 that opens a group after odd-length
    // data, as before 11 46, is the pad byte of the element ahead of it.
    return hex("00 22 01 4D | 10 22 00 01 | 10 5F 00 32 31" +
               asciiHex("KEYWORD ODX: TAVO V4.3.0 [image size: 640 by 480]") +
               "| 11 66 00 01 FF FF 00 01 | 10 62 00 00 | 11 E2 00 01 | 10 82 00 10 | 10 A6 00 01 00 10 00 10"
               "| 10 C2 00 10 | 10 E2 00 08 | 11 02 00 08 | 11 21 FF | 00 11 46 00 00 00 FF FF FF | 70 43 03 00 00"
               "| 00 00 62 01 50 | 20 26 00 00 00 00 00 00 | 20 62 00 00 | 20 82 00 00 | 20 A2 00 00"
               "| 20 C8 00 00 00 00 02 80 01 E0 | 20 E3 FF FF FF | 00 00 80 | 30 22 00 10 | 30 C2 00 00");
}

// Offsets of elements in the reference prologue.
inline constexpr size_t kBeginPictureOffset = 120;
// Must equal referencePrologue().size(): the first element after the prologue starts at offset
// 170.
inline constexpr size_t kPrologueSize = 170;

inline const char* const kReferencePrologueListing =
    "BEGMF \"M\";\n"
    "MFVERSION 1;\n"
    "MFDESC \"KEYWORD ODX: TAVO V4.3.0 [image size: 640 by 480]\";\n"
    "MFELEMLIST \"DRAWINGPLUS\";\n"
    "VDCTYPE INTEGER;\n"
    "CHARCODING BASIC8BIT;\n"
    "INTEGERPREC 16;\n"
    "REALPREC FIXED 16 16;\n"
    "INDEXPREC 16;\n"
    "COLRPREC 8;\n"
    "COLRINDEXPREC 8;\n"
    "MAXCOLRINDEX 255;\n"
    "COLRVALUEEXT (0,0,0) (255,255,255);\n"
    "APPLDATA 3 % relative arcs % relativeArcs=0;\n"
    "BEGPIC \"P\";\n"
    "SCALEMODE ABSTRACT 0.0;\n"
    "LINEWIDTHMODE ABS;\n"
    "MARKERSIZEMODE ABS;\n"
    "EDGEWIDTHMODE ABS;\n"
    "VDCEXT (0,0) (640,480);\n"
    "BACKCOLR (255,255,255);\n"
    "BEGPICBODY;\n"
    "VDCINTEGERPREC 16;\n"
    "CLIP OFF;\n";

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

inline std::string listingOf(const Bytes& bytes, const cgmread::ListingOptions& options = {}) {
    std::ostringstream out;
    cgmread::writeListing(out, bytes, options);
    return out.str();
}

// The listing of the elements that follow prefix in bytes.
inline std::string listingAfter(const Bytes& prefix, const Bytes& rest, const cgmread::ListingOptions& options = {}) {
    const Bytes bytes = concat({prefix, rest});
    cgmread::Decoder decoder(bytes);
    cgmread::Element element;
    std::string text;
    // Decoding starts at the first byte of prefix, so the precisions and modes set there hold for
    // rest too; the prefix's own elements are then left out by their offset.
    while (decoder.next(element)) {
        if (element.offset() >= prefix.size()) text += cgmread::listElement(element, options) + "\n";
    }
    // Read after the loop, when the decoder has gone as far as it can. Offsets count from the
    // start of prefix, and a problem inside prefix is listed too.
    for (const cgmread::Problem& problem : decoder.framingProblems()) {
        text += "% problem at " + std::to_string(problem.offset) + ": " + problem.message + " %\n";
    }
    return text;
}

// Every element of bytes after prefix, decoded.
inline std::vector<cgmread::Element> elementsAfter(size_t prefixSize, const Bytes& bytes) {
    std::vector<cgmread::Element> elements;
    for (cgmread::Element& element : cgmread::decodeAll(bytes)) {
        // The offset is that of the header in the whole stream, so bytes must still contain the
        // prefix.
        if (element.offset() >= prefixSize) elements.push_back(std::move(element));
    }
    return elements;
}

}  // namespace cgmtest
