// Formatting decoded elements as clear-text lines.
#include "reader/listing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "format/enumerations.h"
#include "format/private_records.h"
#include "reader/structured_data.h"

namespace cgmread {
namespace {

// The limit concerns lists of more than 16 items: 16 are printed whole, while 17 become 8 items
// and "9 more", so a shortened list hides at least 9.
constexpr size_t kShortList = 16;  // longer lists are shortened...
constexpr size_t kShownItems = 8;  // ...to this many items
constexpr size_t kShownBytes = 32;

std::string formatInteger(int64_t value) { return std::to_string(value); }

// The shortest text that reads back as the same number, with a point.
template <typename Number>
std::string shortestText(Number value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string formatted(text, result.ptr);
    // Keeps a real recognisable as one: 5 gives "5" and becomes "5.0", while "0.25" and "1e+20"
    // stay as they are. NaN and infinity must be sorted out by the caller, or they would come out
    // as "nan.0" and "inf.0".
    if (formatted.find_first_of(".e") == std::string::npos) formatted += ".0";
    return formatted;
}

std::string formatReal(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    return shortestText(value);
}

// A factor read as a 32-bit float shows the shortest text that gives that
// float back ("0.1", not "0.10000000149011612").
std::string formatShortestReal(double value) {
    const auto single = static_cast<float>(value);
    // Going to float and back without change shows that the float's short text loses nothing. NaN,
    // infinities and doubles that a float cannot hold exactly go to formatReal, which prints the
    // shortest text for the double.
    if (!std::isfinite(value) || static_cast<double>(single) != value) return formatReal(value);
    return shortestText(single);
}

// SCALING MODE: a metric factor is the millimetres of one VDC unit.
std::string formatScaleFactor(const Element& element, const Value& value) {
    const bool metric = element.params.front().integer() == cgmformat::scaling_mode::kMetric;
    return formatShortestReal(value.number()) + (metric ? " % mm per VDC unit %" : "");
}

std::string formatVdc(double value, bool real) {
    return real ? formatReal(value) : formatInteger(static_cast<int64_t>(value));
}

std::string formatPoint(const Point& point, bool real) {
    return "(" + formatVdc(point.x, real) + "," + formatVdc(point.y, real) + ")";
}

std::string formatColour(const Colour& colour) {
    if (!colour.direct) return std::to_string(colour.index);
    std::string text = "(";
    for (int i = 0; i < colour.componentCount; ++i) {
        if (i > 0) text += ",";
        text += std::to_string(colour.components[static_cast<size_t>(i)]);
    }
    return text + ")";
}

std::string quote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // char may be signed. Without the cast the byte 0xE9 would be a negative number, and %02X
        // would print it as FFFFFFE9, cut off by the buffer, instead of E9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            quoted += "\"\"";
        } else if (c == '\\') {
            // Doubled, so that a backslash in the data cannot be taken for the start of an escape:
            // the four characters \x41 are listed as \\x41.
            quoted += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Characters that other sets than Latin-1 gave: ASCII as it is, the others
// as \uXXXX (\UXXXXXXXX beyond the basic plane).
std::string quoteCharacters(const std::u32string& characters) {
    std::string quoted = "\"";
    for (const char32_t c : characters) {
        if (c == U'"') {
            quoted += "\"\"";
        } else if (c == U'\\') {
            quoted += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            quoted += static_cast<char>(c);
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
            quoted += escaped;
        }
    }
    return quoted + "\"";
}

// The string of a text element, as its character sets read it.
std::string formatTextString(const Element& element, const Value& value) {
    if (sameAsLatin1(value.text(), element.characters)) return quote(value.text());
    return quoteCharacters(element.characters);
}

std::string hexBytes(std::span<const uint8_t> bytes, bool full) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    const size_t shown = full ? bytes.size() : std::min(bytes.size(), kShownBytes);
    std::string text;
    text.reserve(shown * 3 + 4);
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    if (shown < bytes.size()) text += " ...";
    return text;
}

// The keyword of an enumerated value from a space-separated list, or the
// number when the list has none for it.
std::string enumKeyword(const char* names, int64_t value) {
    if (names == nullptr || value < 0) return formatInteger(value);
    std::string_view list = names;
    // Takes one word off the front at a time until i reaches value. In "LEFT CTR RIGHT", value 2
    // meets RIGHT, where find gives npos and substr takes the rest. Value 3 leaves the loop at the
    // break and is listed as 3.
    for (int64_t i = 0; !list.empty(); ++i) {
        const size_t space = list.find(' ');
        if (i == value) return std::string(list.substr(0, space));
        if (space == std::string_view::npos) break;
        list.remove_prefix(space + 1);
    }
    return formatInteger(value);
}

// Declared ahead because records nest: formatRecord calls formatMember, which calls formatRecord
// again for a value that is itself a record, and formatValue calls it as well.
std::string formatRecord(const StructuredData& record, bool full);

std::string formatValue(const Value& value, const char* enumNames, bool full = false) {
    switch (value.type) {
        case ParameterType::Enumerated: return enumKeyword(enumNames, value.integer());
        case ParameterType::Integer:
        case ParameterType::Index:
        case ParameterType::ColourIndex:
        case ParameterType::Name: return formatInteger(value.integer());
        case ParameterType::Real: return formatReal(value.number());
        case ParameterType::Vdc: return formatVdc(value.number(), value.realVdc);
        case ParameterType::Point: return formatPoint(value.point(), value.realVdc);
        case ParameterType::Colour: return formatColour(value.colour());
        case ParameterType::String: return quote(value.text());
        case ParameterType::Bitstream: return "% " + std::to_string(value.text().size()) + " bytes %";
        case ParameterType::DataRecord: return formatRecord(value.dataRecord(), full);
        // These types have formatters of their own further down, chosen by formatBody,
        // formatSpline and formatParameters; a value of such a type that still comes here gives an
        // empty text.
        case ParameterType::PointList:
        case ParameterType::RealList:
        case ParameterType::CellArray:
        case ParameterType::PrivateRecord: break;
    }
    return "";
}

// A data record's members as (TYPE values...), each shortened like a point
// list; each nested record's members in brackets: (SDR [(IX 1)] [(IX 2)]).
// Bit streams show their octets in hexadecimal.
std::string formatMember(const DataMember& member, bool full) {
    std::string text = "(" + dataTypeName(member.type);
    const bool shorten = !full && member.values.size() > kShortList;
    const size_t shown = shorten ? kShownItems : member.values.size();
    for (size_t i = 0; i < shown; ++i) {
        const Value& value = member.values[i];
        // A bit stream holds its octets in value.text(), which formatValue would quote or merely
        // count, so the member's type has to be tested first. The octets are printed whole,
        // whatever full says: the shortening above counts values, not bytes.
        const bool octets = member.type == data_type::kBitStream;
        text +=
            " " +
            (octets
                 ? hexBytes(std::span(reinterpret_cast<const uint8_t*>(value.text().data()), value.text().size()), true)
             : value.type == ParameterType::DataRecord ? "[" + formatRecord(value.dataRecord(), full) + "]"
                                                       : formatValue(value, nullptr, full));
    }
    if (shorten) text += " % ... " + std::to_string(member.values.size() - kShownItems) + " more values %";
    return text + ")";
}

std::string formatRecord(const StructuredData& record, bool full) {
    std::string text;
    for (const DataMember& member : record.members) text += (text.empty() ? "" : " ") + formatMember(member, full);
    return text;
}

// A list shortened like any other repeated group.
template <typename Item, typename Format>
std::string formatShortened(const std::vector<Item>& items, const ListingOptions& options, const char* noun,
                            Format format) {
    const bool shorten = !options.full && items.size() > kShortList;
    const size_t shown = shorten ? kShownItems : items.size();
    std::string text;
    for (size_t i = 0; i < shown; ++i) text += " " + format(items[i]);
    if (shorten) text += " % ... " + std::to_string(items.size() - kShownItems) + " more " + noun + " %";
    return text;
}

std::string formatRealList(const Value& value, const ListingOptions& options) {
    return formatShortened(value.realList(), options, "reals", [](double real) { return formatReal(real); });
}

std::string formatPointList(const Value& value, const ListingOptions& options) {
    return formatShortened(value.pointList(), options, "points",
                           [&value](const Point& point) { return formatPoint(point, value.realVdc); });
}

// Where each parameter comes from in the element's letters.
struct Letters {
    // The views borrow the letters, which must outlive this object; those of the element table are
    // string literals and do. "Xw*I" gives fixed "Xw" and group "I"; "*P" gives an empty fixed;
    // without a '*', group is empty and nothing repeats.
    std::string_view fixed;
    std::string_view group;

    explicit Letters(std::string_view letters) {
        const size_t repeat = letters.find('*');
        fixed = letters.substr(0, repeat);
        if (repeat != std::string_view::npos) group = letters.substr(repeat + 1);
    }
    // The position of parameter i among the letters, '*' left out.
    size_t position(size_t i) const {
        // An empty group returns i as it is, which also keeps the remainder below from dividing by
        // zero. For "I*XX", parameter 4 stands at 1 + (4 - 1) % 2 = 2, the second X, and so do
        // parameters 2 and 6.
        if (i < fixed.size() || group.empty()) return i;
        return fixed.size() + (i - fixed.size()) % group.size();
    }
    char letter(size_t i) const {
        const size_t at = position(i);
        return at < fixed.size() ? fixed[at] : group[at - fixed.size()];
    }
    // How many enumerated parameters come before parameter i.
    size_t enumOrdinal(size_t i) const {
        // The result tells which keyword list belongs to an E. Counting goes up to the position
        // among the letters and not to i, so a repeated group uses the same lists again: for
        // "*EE", parameter 5 stands at position 1 and gets the second list, as parameter 1 does.
        size_t count = 0;
        for (size_t at = 0; at < position(i); ++at) {
            if ((at < fixed.size() ? fixed[at] : group[at - fixed.size()]) == 'E') ++count;
        }
        return count;
    }
};

const char* groupUnit(std::string_view group) {
    if (group == "P") return "points";
    if (group == "D") return "colours";
    return "entries";
}

std::string formatParameters(const Element& element, const ListingOptions& options) {
    if (element.params.size() == 1 && element.params[0].type == ParameterType::PointList)
        return formatPointList(element.params[0], options);
    const Letters letters(element.info->parameters);
    const size_t count = element.params.size();
    size_t shown = count;
    size_t hiddenGroups = 0;
    if (!options.full && !letters.group.empty() && count > letters.fixed.size()) {
        // Whole groups are counted, not values, so that a cut falls between groups. For COLRTABLE,
        // "K*D", with 20 colours, count is 21 and groups is 20; shown becomes 1 + 8 * 1 = 9, the
        // index and eight colours, and hiddenGroups becomes 12.
        const size_t groups = (count - letters.fixed.size()) / letters.group.size();
        if (groups > kShortList) {
            shown = letters.fixed.size() + kShownItems * letters.group.size();
            hiddenGroups = groups - kShownItems;
        }
    }
    std::string text;
    for (size_t i = 0; i < shown; ++i) {
        const size_t ordinal = letters.enumOrdinal(i);
        const char* names = letters.letter(i) == 'E' && ordinal < element.info->enumerations.size()
                                ? element.info->enumerations[ordinal]
                                : nullptr;
        const bool factor = letters.letter(i) == 'F';
        // element.characters holds the reading of the last parameter, the string in letters such
        // as PES, so that one goes through formatTextString, and the parameters before it are
        // formatted as usual.
        if (i + 1 == count && !element.characters.empty()) {
            text += " " + formatTextString(element, element.params[i]);
            continue;
        }
        text += " " + (factor ? formatScaleFactor(element, element.params[i])
                              : formatValue(element.params[i], names, options.full));
    }
    if (hiddenGroups > 0) {
        text += " % ... " + std::to_string(hiddenGroups) + " more " + groupUnit(letters.group) + " %";
    }
    return text;
}

// The splines: their lists shortened like any other.
std::string formatSpline(const Element& element, const ListingOptions& options) {
    std::string text;
    for (const Value& value : element.params) {
        if (value.type == ParameterType::PointList) {
            text += formatPointList(value, options);
        } else if (value.type == ParameterType::RealList) {
            text += formatRealList(value, options);
        } else {
            text += " " + formatValue(value, nullptr);
        }
    }
    return text;
}

std::string formatByType(const Element& element) {
    std::string text;
    for (const Value& value : element.params) text += " " + formatValue(value, nullptr);
    return text;
}

// A directory: its type's keyword, then the names and locations.
std::string formatDirectory(const Element& element) {
    std::string text = " " + enumKeyword(element.info->enumerations[0], element.params.front().integer());
    for (size_t i = 1; i < element.params.size(); ++i) text += " " + formatValue(element.params[i], nullptr);
    return text;
}

std::string elementSetName(int64_t set) {
    constexpr const char* kSets[] = {"DRAWINGSET",   "DRAWINGPLUS", "VERSION2", "EXTDPRIM",
                                     "VERSION2GKSM", "VERSION3",    "VERSION4"};
    // The sign is tested first and the size is cast to a signed type, so a negative set cannot
    // turn into a large index. Set 2 is VERSION2; set 7 is past the list and becomes SET7.
    if (set >= 0 && set < static_cast<int64_t>(std::size(kSets))) return kSets[set];
    return "SET" + std::to_string(set);
}

// METAFILE ELEMENT LIST: the names of the listed elements and sets.
std::string formatElementList(const Element& element) {
    std::string names;
    // The letters are "I*XX": parameter 0 is the integer in front, and the pairs start at 1.
    // Testing i + 1 leaves out a last value that has no partner.
    for (size_t i = 1; i + 1 < element.params.size(); i += 2) {
        const int64_t first = element.params[i].integer();
        const int64_t second = element.params[i + 1].integer();
        if (!names.empty()) names += ' ';
        // The range is tested on the 64-bit values, before the casts to int: 4294967300 would
        // usually turn into 4 and name an element that the list does not hold.
        const ElementInfo* info = first >= 0 && first < 16 && second >= 0 && second < 128
                                      ? findElement(static_cast<int>(first), static_cast<int>(second))
                                      : nullptr;
        if (first == cgmformat::element_set::kSetMarker) {
            names += elementSetName(second);
        } else if (info != nullptr) {
            names += info->keyword;
        } else {
            names += std::to_string(first) + "/" + std::to_string(second);
        }
    }
    return " \"" + names + "\"";
}

// The cell values of a cell array or pattern table, one after another.
std::string formatCells(const CellArray& cells) {
    std::string text;
    const auto step = static_cast<size_t>(cells.componentsPerCell);
    // i moves by one cell, so componentsPerCell must be at least 1 for the loop to end. With three
    // components, 7 stored numbers give the cells at 0 and 3; the test on i + step leaves out the
    // odd number at the end.
    for (size_t i = 0; i + step <= cells.cells.size(); i += step) {
        if (cells.direct) {
            Colour colour{true, 0, {}, cells.componentsPerCell};
            std::copy_n(cells.cells.begin() + static_cast<std::ptrdiff_t>(i), step, colour.components.begin());
            text += " " + formatColour(colour);
        } else {
            text += " " + std::to_string(cells.cells[i]);
        }
    }
    return text;
}

std::string formatCellArray(const CellArray& cells, bool realVdc, const ListingOptions& options) {
    std::string text = " " + formatPoint(cells.p, realVdc) + " " + formatPoint(cells.q, realVdc) + " " +
                       formatPoint(cells.r, realVdc) + " " + std::to_string(cells.columns) + " " +
                       std::to_string(cells.rows) + " " + std::to_string(cells.localPrecision);
    // cells can be empty even with the full option, when the decoder did not expand them; the line
    // then gives the columns and rows in its closing comment instead.
    const bool showCells = options.full && !cells.cells.empty();
    if (showCells) text += formatCells(cells);
    const char* mode = cells.representation == cgmformat::cell_representation::kRunLength ? "run length" : "packed";
    text += std::string(" % ") + mode + (cells.direct ? " direct" : " indexed") + " cells";
    if (!showCells) text += ", " + std::to_string(cells.columns) + " by " + std::to_string(cells.rows);
    return text + " %";
}

// PATTERN TABLE: the index, nx, ny and the local precision, then the colours.
std::string formatPatternTable(const Element& element, const ListingOptions& options) {
    // The cells are the second parameter here, after the index, which is why the test in
    // formatBody for a cell array as first parameter does not catch a pattern table.
    const CellArray& cells = element.params[1].cellArray();
    std::string text = " " + formatInteger(element.params[0].integer()) + " " + std::to_string(cells.columns) + " " +
                       std::to_string(cells.rows) + " " + std::to_string(cells.localPrecision);
    if (options.full && !cells.cells.empty()) return text + formatCells(cells);
    return text + " % " + std::to_string(cells.columns * cells.rows) + (cells.direct ? " direct" : " indexed") +
           " colours %";
}

std::string formatPrivateRecord(const PrivateRecord& record) {
    std::string text = " " + std::to_string(record.kind) + " % " + record.title + " %";
    if (record.kind == cgmformat::record::kFont) text += " name=" + quote(record.fontName);
    for (const RecordField& field : record.fields)
        text += std::string(" ") + field.name + "=" + std::to_string(field.value);
    return text;
}

std::string describeData(const Element& element, const ListingOptions& options) {
    const std::vector<uint8_t>& data = element.raw.data;
    return std::to_string(data.size()) + " data bytes" + (data.empty() ? "" : ": " + hexBytes(data, options.full));
}

std::string formatRawData(const Element& element, const ListingOptions& options) {
    return element.raw.data.empty() ? "" : " % " + describeData(element, options) + " %";
}

std::string formatBody(const Element& element, const ListingOptions& options);

// METAFILE DEFAULTS REPLACEMENT: the elements it holds between BEGMFDEFAULTS
// and ENDMFDEFAULTS, on its one line.
std::string formatDefaultsReplacement(const Element& element, const ListingOptions& options) {
    std::string text = "BEGMFDEFAULTS;";
    // The inner elements are closed with a semicolon here; the one after ENDMFDEFAULTS is added by
    // elementLine, as for other elements. Two inner ones may give "BEGMFDEFAULTS; VDCTYPE REAL;
    // INTEGERPREC 16; ENDMFDEFAULTS;".
    for (const Element& inner : element.embedded) text += " " + formatBody(inner, options) + ";";
    return text + " ENDMFDEFAULTS";
}

std::string formatBody(const Element& element, const ListingOptions& options) {
    if (element.info == nullptr) {
        return "UNKNOWN % class " + std::to_string(element.elementClass()) + " id " + std::to_string(element.id()) +
               ", " + describeData(element, options) + " %";
    }
    std::string text = element.info->keyword;
    const Value* first = element.params.empty() ? nullptr : &element.params.front();
    // Tested before decoded, so that a cell array lists its corners and size whether or not that
    // flag is set.
    if (first != nullptr && first->type == ParameterType::CellArray) {
        return text + formatCellArray(first->cellArray(), first->realVdc, options);
    }
    if (!element.decoded) return text + formatRawData(element, options);
    if (element.is(cgmformat::element::kMetafileDefaultsReplacement))
        return formatDefaultsReplacement(element, options);
    if (first != nullptr && first->type == ParameterType::PrivateRecord)
        return text + formatPrivateRecord(first->record());
    if (element.is(cgmformat::element::kMetafileElementList)) return text + formatElementList(element);
    // A string_view cannot be made from a null pointer, so an element whose row has nullptr for
    // its letters must have left through one of the returns above. The single letters tested below
    // stand for a whole element and have no parameter-by-parameter meaning.
    const std::string_view letters = element.info->parameters;
    if (letters == "Y" || letters == "G") return text + formatByType(element);
    if (letters == "U") return text + formatSpline(element, options);
    if (letters == "T") return text + formatPatternTable(element, options);
    if (letters == "L") return text + formatDirectory(element);
    return text + formatParameters(element, options);
}

std::string offsetPrefix(const Element& element) {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%% %8zu %2d/%-3d %% ", element.offset(), element.elementClass(),
                  element.id());
    return prefix;
}

}  // namespace

namespace {

// The element's line with at most problemsLeft of its problems, counting
// down problemsLeft and counting the others in dropped.
std::string elementLine(const Element& element, const ListingOptions& options, size_t& problemsLeft, size_t& dropped) {
    std::string line = options.offsets ? offsetPrefix(element) : "";
    line += formatBody(element, options) + ";";
    for (const Problem& problem : element.problems) {
        // problemsLeft belongs to the caller and carries on from line to line, so in writeListing
        // one limit holds for the whole listing, framing problems included.
        if (problemsLeft == 0) {
            ++dropped;
            continue;
        }
        --problemsLeft;
        line += " % problem: " + problem.message + " %";
    }
    return line;
}

}  // namespace

std::string listElement(const Element& element, const ListingOptions& options) {
    size_t problemsLeft = SIZE_MAX;
    size_t dropped = 0;
    return elementLine(element, options, problemsLeft, dropped);
}

bool writeListing(std::ostream& out, std::span<const uint8_t> input, const ListingOptions& options) {
    // Cells are listed only in full; otherwise they are checked but never
    // expanded, so that a listing costs what the file's bytes do.
    Decoder decoder(input, options.full ? DecoderOptions{} : DecoderOptions{0});
    Element element;
    size_t problemsLeft = options.problemLimit;
    size_t dropped = 0;
    // Counts the framing problems already dealt with, shown or dropped. The decoder's list is
    // taken to grow at its end, so a call of showFramingProblems starts where the one before
    // stopped.
    size_t framingSeen = 0;
    auto showFramingProblems = [&] {
        const std::vector<Problem>& problems = decoder.framingProblems();
        for (; framingSeen < problems.size(); ++framingSeen) {
            if (problemsLeft == 0) {
                ++dropped;
                continue;
            }
            --problemsLeft;
            out << "% problem at " << problems[framingSeen].offset << ": " << problems[framingSeen].message << " %\n";
        }
    };
    while (decoder.next(element)) {
        out << elementLine(element, options, problemsLeft, dropped);
        if (options.raw) {
            // raw.end is a position in the input, as offset() is, so their difference is the
            // element's length in bytes. The bytes come from input itself, which has to stay valid
            // while the listing is written.
            out << " % " << hexBytes(input.subspan(element.offset(), element.raw.end - element.offset()), options.full)
                << " %";
        }
        out << '\n';
        showFramingProblems();
    }
    // The last call of next, the one that returns false, can still have added framing problems,
    // and the loop body does not run after it.
    showFramingProblems();
    if (dropped > 0) out << "% and " << dropped << " more problems %\n";
    // The result follows the decoder's own verdict on the stream; problems shown or dropped above
    // do not by themselves make it false.
    return !decoder.broken();
}

}  // namespace cgmread
