// The order a metafile's elements must come in:
//
//   BEGIN METAFILE, metafile descriptor (class 1)
//   for each picture: BEGIN PICTURE, picture descriptor (class 2),
//                     BEGIN PICTURE BODY, control, primitives and
//                     attributes (classes 3, 4, 5), END PICTURE
//   END METAFILE, last
//
// NO-OP elements may stand anywhere. TILE and BITONAL TILE stand in a tile
// array, BEGIN TILE ARRAY ... END TILE ARRAY, and tile arrays do not nest.
#include "reader/validator.h"

#include <algorithm>
#include <string>

namespace cgmread {
namespace {

namespace element = cgmformat::element;

constexpr int kDelimiters = cgmformat::kDelimiterClass;

bool isNoOp(const Element& element) { return element.is(element::kNoOp); }

// Control, primitive and attribute elements belong in a picture body.
bool belongsInBody(const Element& element) {
    const int elementClass = element.elementClass();
    return elementClass == cgmformat::kControlClass || elementClass == cgmformat::kPrimitiveClass ||
           elementClass == cgmformat::kAttributeClass;
}

bool isStructureElement(const Element& element) {
    return element.is(element::kBeginApplicationStructure) || element.is(element::kBeginApplicationStructureBody) ||
           element.is(element::kEndApplicationStructure) || element.is(element::kApplicationStructureAttribute);
}

}  // namespace

// A state machine: place_ says which part of the metafile the element falls in, while structures_
// and tileArray_ track what is open there. A misplaced element is reported and the state still
// moves on, so that one mistake does not hide later ones. Elements must come in input order,
// because both the state and the offsets in messages depend on it.
void StructureChecker::check(const Element& element) {
    // Returns before any state is touched, so a NO-OP ahead of BEGIN METAFILE or behind END
    // METAFILE raises nothing.
    if (isNoOp(element)) return;
    if (place_ == Place::Ended) {
        // However many elements follow END METAFILE, one message is given, naming the first of
        // them; the rest are not checked.
        if (!reportedAfterEnd_) {
            report(element.offset(), "END METAFILE is not the last element: " + element.name() + " follows it");
        }
        reportedAfterEnd_ = true;
        return;
    }
    if (place_ == Place::Start) {
        // The place changes before the test, so that an element other than BEGIN METAFILE falls
        // through and is still checked as if the metafile had begun. A leading BEGIN PICTURE, for
        // instance, is reported here and then opens its picture in checkDelimiter().
        place_ = Place::Metafile;
        if (element.is(element::kBeginMetafile)) return;
        report(element.offset(), "BEGIN METAFILE is not the first element: the metafile starts with " + element.name());
        beginMissing_ = true;
    }
    // These go by identity, ahead of the class tests below, so that they reach the stack of open
    // structures instead of the default branch of checkDelimiter().
    if (isStructureElement(element)) return checkStructure(element);
    // Does not end the check: BEGIN TILE ARRAY, TILE and the like update or test the open array
    // here and must still pass the test for a picture body below.
    checkTileArray(element);
    if (element.elementClass() == kDelimiters) return checkDelimiter(element);
    if (belongsInBody(element) && place_ != Place::PictureBody) {
        report(element.offset(), "picture element outside a picture body: " + element.name());
    }
}

// Switches on the id alone, which identifies an element only within its class, so the caller must
// have tested for the delimiter class first.
void StructureChecker::checkDelimiter(const Element& element) {
    // Both this and openPicture are taken before the switch changes anything: BEGIN PICTURE
    // overwrites pictureOffset_, yet its message must name the earlier picture left open.
    const bool inPicture = place_ == Place::PictureDescriptor || place_ == Place::PictureBody;
    const std::string openPicture = "BEGIN PICTURE at " + std::to_string(pictureOffset_) + " has no END PICTURE";
    switch (element.id()) {
        case element::kBeginMetafile.id:
            // A late BEGIN METAFILE was reported with the first element.
            if (!beginMissing_) report(element.offset(), "BEGIN METAFILE again after the first element");
            // Forgives one late BEGIN METAFILE; a second one is reported as a repeat.
            beginMissing_ = false;
            break;
        case element::kEndMetafile.id:
            // What is still open is reported from the inside out, structures and tile array before
            // the picture holding them. The three messages share one offset, and the stable sort
            // in validate() keeps this order.
            closeStructures(element.offset(), "END METAFILE");
            closeTileArray(element.offset(), "END METAFILE");
            if (inPicture) report(element.offset(), "unbalanced pictures at END METAFILE: " + openPicture);
            place_ = Place::Ended;
            break;
        case element::kBeginPicture.id:
            if (inPicture) report(element.offset(), "unbalanced pictures at BEGIN PICTURE: " + openPicture);
            place_ = Place::PictureDescriptor;
            pictureOffset_ = element.offset();
            break;
        case element::kBeginPictureBody.id:
            if (place_ != Place::PictureDescriptor) {
                report(element.offset(), "BEGIN PICTURE BODY outside a picture descriptor");
            }
            // Outside a picture the place stays as it was, so the elements that follow are still
            // reported as outside a body. A repeated BEGIN PICTURE BODY is reported but leaves the
            // body open.
            if (inPicture) place_ = Place::PictureBody;
            break;
        case element::kEndPicture.id:
            closeStructures(element.offset(), "END PICTURE");
            closeTileArray(element.offset(), "END PICTURE");
            if (!inPicture) report(element.offset(), "unbalanced pictures: END PICTURE without BEGIN PICTURE");
            if (place_ == Place::PictureDescriptor) report(element.offset(), "END PICTURE before BEGIN PICTURE BODY");
            place_ = Place::Metafile;
            break;
        default:
            if (place_ != Place::PictureBody) {
                report(element.offset(), "picture element outside a picture body: " + element.name());
            }
            break;
    }
}

// Application structures stand in a picture body; their attributes come
// before the body of the innermost one.
void StructureChecker::checkStructure(const Element& element) {
    // Reports without returning: the stack is still kept up to date, so that a misplaced BEGIN and
    // its END pair off and cause no further messages about balance.
    if (place_ != Place::PictureBody) {
        report(element.offset(), "picture element outside a picture body: " + element.name());
    }
    if (element.is(element::kBeginApplicationStructure)) return beginStructure(element);
    const std::string name = element.name();
    if (structures_.empty()) {
        report(element.offset(), name + " without BEGIN APPLICATION STRUCTURE");
        return;
    }
    // Refers into the vector, so it must not be used once structures_ has grown or been popped.
    OpenStructure& innermost = structures_.back();
    const std::string opened = " (BEGIN APPLICATION STRUCTURE at " + std::to_string(innermost.offset) + ")";
    if (element.is(element::kApplicationStructureAttribute)) {
        if (innermost.bodyBegan) report(element.offset(), name + " after BEGIN APPLICATION STRUCTURE BODY" + opened);
    } else if (element.is(element::kBeginApplicationStructureBody)) {
        if (innermost.bodyBegan) report(element.offset(), name + " again" + opened);
        innermost.bodyBegan = true;
    } else {
        if (!innermost.bodyBegan) report(element.offset(), name + " before BEGIN APPLICATION STRUCTURE BODY" + opened);
        // Popped even when its body never began, or the END elements after it would be matched to
        // the wrong structures.
        structures_.pop_back();
    }
}

void StructureChecker::beginStructure(const Element& element) {
    if (!structures_.empty() && !structures_.back().bodyBegan) {
        report(element.offset(), "BEGIN APPLICATION STRUCTURE inside the attributes of the one at " +
                                     std::to_string(structures_.back().offset));
    }
    // Pushed even when misplaced, since its own END will pop one entry.
    structures_.push_back({element.offset(), false});
}

void StructureChecker::checkTileArray(const Element& element) {
    const std::string name = element.name();
    if (element.is(element::kTile) || element.is(element::kBitonalTile)) {
        if (!tileArray_) report(element.offset(), name + " outside a tile array (BEGIN TILE ARRAY ... END TILE ARRAY)");
    } else if (element.is(element::kBeginTileArray)) {
        // An array still open is reported and dropped first, so that at most one is held and the
        // new offset replaces nothing unreported.
        closeTileArray(element.offset(), "the next BEGIN TILE ARRAY");
        tileArray_ = element.offset();
    } else if (element.is(element::kEndTileArray)) {
        if (!tileArray_) report(element.offset(), "END TILE ARRAY without BEGIN TILE ARRAY");
        tileArray_.reset();
    }
}

void StructureChecker::closeTileArray(size_t offset, const std::string& where) {
    // The optional, not the offset, tells whether an array is open, as 0 is a valid offset.
    if (!tileArray_) return;
    report(offset, "BEGIN TILE ARRAY at " + std::to_string(*tileArray_) + " has no END TILE ARRAY before " + where);
    tileArray_.reset();
}

// One problem however many are open, so that a file of nothing but BEGIN
// APPLICATION STRUCTURE costs one message.
void StructureChecker::closeStructures(size_t offset, const std::string& where) {
    if (structures_.empty()) return;
    // With structures open from 100, 140 and 180, inside is 2 and the message reads "BEGIN
    // APPLICATION STRUCTURE at 100 and 2 more inside it have no END APPLICATION STRUCTURE before
    // ...".
    const size_t inside = structures_.size() - 1;
    const std::string more = inside == 0 ? " has" : " and " + std::to_string(inside) + " more inside it have";
    report(offset, "BEGIN APPLICATION STRUCTURE at " + std::to_string(structures_.front().offset) + more +
                       " no END APPLICATION STRUCTURE before " + where);
    structures_.clear();
}

// Call once, after the last check(). When the framing broke, nothing is added: elements beyond the
// break were never seen, so a missing END cannot be told from an unread one.
void StructureChecker::finish(size_t endOffset, bool framingBroken) {
    if (place_ == Place::Start && !framingBroken) {
        report(endOffset, "no BEGIN METAFILE: the input holds no element");
        return;
    }
    if (place_ == Place::Ended || framingBroken) return;
    closeStructures(endOffset, "the end");
    closeTileArray(endOffset, "the end");
    if (place_ == Place::PictureDescriptor || place_ == Place::PictureBody) {
        report(endOffset, "unbalanced pictures at the end: BEGIN PICTURE at " + std::to_string(pictureOffset_) +
                              " has no END PICTURE");
    }
    report(endOffset, "no END METAFILE: the input ends without it");
}

std::vector<Problem> validate(std::span<const uint8_t> input) {
    // The checks need no cell values kept.
    Decoder decoder(input, DecoderOptions{0});
    StructureChecker structure;
    std::vector<Problem> problems;
    Element element;
    while (decoder.next(element)) {
        structure.check(element);
        problems.insert(problems.end(), element.problems.begin(), element.problems.end());
    }
    // Must follow the loop, as broken() tells how the walk ended.
    structure.finish(input.size(), decoder.broken());
    problems.insert(problems.end(), structure.problems().begin(), structure.problems().end());
    problems.insert(problems.end(), decoder.framingProblems().begin(), decoder.framingProblems().end());
    // Merges the three lists by offset. Being stable, the sort leaves problems at one offset in
    // the order they were added: the element's own, then structure, then framing.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
    return problems;
}

}  // namespace cgmread
