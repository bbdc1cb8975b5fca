// Splitting the input into elements.
//
// An element is a 16-bit header, class:4 | id:7 | length:5, then its data.
// Length 31 announces the long form: a second word whose bit 15 says that a
// further partition follows and whose bits 14..0 give this partition's
// length; each further partition starts with a word of the same kind. An
// element whose data has an odd length is followed by one zero pad byte, so
// that every header starts at an even offset.
#include <string>

#include "format/header.h"
#include "reader/decoder.h"

namespace cgmread {

bool ElementWalker::readWord(size_t at, unsigned& word) const {
    if (at > input_.size() || input_.size() - at < 2) return false;
    word = static_cast<unsigned>(input_[at] << 8 | input_[at + 1]);
    return true;
}

bool ElementWalker::fail(size_t offset, std::string message) {
    problems_.push_back({offset, std::move(message)});
    broken_ = true;
    return false;
}

bool ElementWalker::next(RawElement& element) {
    if (broken_ || position_ >= input_.size()) return false;
    const size_t at = position_;
    unsigned header = 0;
    if (!readWord(at, header)) return fail(at, "truncated element: the input ends inside an element header");
    element = RawElement{};
    element.offset = at;
    const cgmformat::HeaderWord fields = cgmformat::unpackHeaderWord(static_cast<uint16_t>(header));
    element.elementClass = fields.code.elementClass;
    element.id = fields.code.id;
    position_ = at + 2;
    unsigned length = fields.lengthBits;
    bool more = false;
    if (length == cgmformat::kLongFormLength) {
        unsigned lengthWord = 0;
        if (!readWord(position_, lengthWord)) {
            return fail(at, "truncated element: " + elementName(element.elementClass, element.id) +
                                " ends inside its long-form header");
        }
        position_ += 2;
        const cgmformat::PartitionWord partition = cgmformat::unpackPartitionWord(static_cast<uint16_t>(lengthWord));
        more = partition.more;
        length = partition.length;
    }
    if (!readPartitions(element, length, more)) return false;
    skipPad(element);
    return true;
}

bool ElementWalker::readPartitions(RawElement& element, unsigned length, bool more) {
    auto name = [&element] { return elementName(element.elementClass, element.id); };
    while (true) {
        ++element.partitions;
        const size_t left = input_.size() - position_;
        if (length > left) {
            return fail(element.offset, "length past the end: " + name() + " declares " + std::to_string(length) +
                                            " data bytes" + (element.partitions > 1 ? " in a further partition" : "") +
                                            ", " + std::to_string(left) + " remain");
        }
        element.data.insert(element.data.end(), input_.begin() + static_cast<std::ptrdiff_t>(position_),
                            input_.begin() + static_cast<std::ptrdiff_t>(position_ + length));
        position_ += length;
        if (!more) break;
        if (length % 2 == 1) {
            problems_.push_back({position_, "broken partition chain: a partition of " + name() + " at " +
                                                std::to_string(element.offset) + " has odd length " +
                                                std::to_string(length) + " and is followed by a further partition"});
        }
        unsigned lengthWord = 0;
        if (!readWord(position_, lengthWord)) {
            return fail(position_, "broken partition chain: " + name() + " at " + std::to_string(element.offset) +
                                       " announces a further partition but the input ends");
        }
        position_ += 2;
        const cgmformat::PartitionWord partition = cgmformat::unpackPartitionWord(static_cast<uint16_t>(lengthWord));
        more = partition.more;
        length = partition.length;
    }
    element.end = position_;
    return true;
}

// A header word that names an element of classes 0 to 9. Only the two
// bytes count, so that the choice below depends on nothing further away.
bool ElementWalker::looksLikeHeader(size_t at) const {
    unsigned header = 0;
    if (!readWord(at, header)) return false;
    return findElement(cgmformat::unpackHeaderWord(static_cast<uint16_t>(header)).code) != nullptr;
}

// After data of odd length comes a pad byte. A writer that left it out is
// told apart by where the next header reads well: from the byte after the
// pad (the usual case), or only from the pad byte's place.
void ElementWalker::skipPad(const RawElement& element) {
    if ((element.end - element.offset) % 2 == 0) return;  // headers and length words are 2 bytes each
    if (position_ == input_.size()) {
        problems_.push_back({position_, "the input ends at an odd offset: no pad byte after " +
                                            elementName(element.elementClass, element.id)});
        return;
    }
    const bool padded = position_ + 1 == input_.size() || looksLikeHeader(position_ + 1);
    if (!padded && looksLikeHeader(position_)) {
        problems_.push_back({position_, "header at an odd offset: no pad byte after the odd-length data of " +
                                            elementName(element.elementClass, element.id) + " at " +
                                            std::to_string(element.offset)});
        return;
    }
    if (input_[position_] != 0) {
        problems_.push_back({position_, "the pad byte after " + elementName(element.elementClass, element.id) + " at " +
                                            std::to_string(element.offset) + " is not zero"});
    }
    ++position_;
}

}  // namespace cgmread
