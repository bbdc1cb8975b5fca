// Ids, strings and links of the structures a document's page makes, fit
// for the metafile: a link fragment carries the ids as they are, each is
// used once, and no structure grows past what the plug-in writes.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace cgmconvert {

// Letters, digits, "_" and "-", starting with a letter or "_": any other
// character (a whole UTF-8 sequence) becomes "_", and "_" goes in front of
// an id that starts with anything else. Long ids are cut to kLongestId.
std::string fitId(const std::string& id);
inline constexpr size_t kLongestId = 200;

// At most this many structures per page; the rest are left out.
inline constexpr size_t kMostPageStructures = 65536;

// Strings of a structure are cut to this many bytes, whole UTF-8 sequences,
// so that a structure's elements stay within what the plug-in writes in one
// piece (six strings of a grobject at most).
inline constexpr size_t kLongestString = 3000;
std::string cutString(std::string text);

// A link destination as a URI carries it: bytes outside printable ASCII
// (UTF-8 sequences, control characters) and spaces as %HH, the rest as it
// stands.
std::string uriOf(const std::string& destination);

// Ids made unique within a page: a repeated one takes "-2", "-3"...
class IdBook {
public:
    // The fitted id, or its first free numbered form.
    std::string unique(const std::string& id);
    // "link-1", "link-2"...: the first free one of the kind.
    std::string generated(const std::string& kind);

private:
    std::unordered_set<std::string> used_;
    std::unordered_map<std::string, size_t> nextNumber_;     // per stem
    std::unordered_map<std::string, size_t> nextGenerated_;  // per kind
};

}  // namespace cgmconvert
