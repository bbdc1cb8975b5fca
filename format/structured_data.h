// Structured data records and the application structures of the web
// profiles: the member data type indexes, the structure types and the
// attribute names, shared by the writer and the reader.
#pragma once

#include <cstdint>

namespace cgmformat {

// The data type indexes of a record's members.
namespace data_type {
inline constexpr int64_t kRecord = 1;               // SDR
inline constexpr int64_t kColourIndex = 2;          // CI
inline constexpr int64_t kColourDirect = 3;         // CD
inline constexpr int64_t kName = 4;                 // N
inline constexpr int64_t kEnumerated = 5;           // E
inline constexpr int64_t kInteger = 6;              // I
inline constexpr int64_t kReserved = 7;             // no values may follow
inline constexpr int64_t kSignedInteger8 = 8;       // IF8
inline constexpr int64_t kSignedInteger16 = 9;      // IF16
inline constexpr int64_t kSignedInteger32 = 10;     // IF32
inline constexpr int64_t kIndex = 11;               // IX
inline constexpr int64_t kReal = 12;                // R
inline constexpr int64_t kString = 13;              // S
inline constexpr int64_t kFixedString = 14;         // SF
inline constexpr int64_t kViewportCoordinate = 15;  // VC
inline constexpr int64_t kVdc = 16;                 // VDC
inline constexpr int64_t kColourComponent = 17;     // CCO
inline constexpr int64_t kUnsignedInteger8 = 18;    // UI8
inline constexpr int64_t kUnsignedInteger32 = 19;   // UI32
inline constexpr int64_t kBitStream = 20;           // BS
inline constexpr int64_t kColourList = 21;          // CL
inline constexpr int64_t kUnsignedInteger16 = 22;   // UI16
}  // namespace data_type

// BEGIN APPLICATION STRUCTURE: the inheritance flag.
namespace aps_inheritance {
inline constexpr int kStateList = 0;
inline constexpr int kApplicationStructure = 1;
}  // namespace aps_inheritance

// The structure types of the web profiles.
namespace aps_type {
inline constexpr const char* kGraphicalObject = "grobject";
inline constexpr const char* kLayer = "layer";
inline constexpr const char* kParagraph = "para";
inline constexpr const char* kSubparagraph = "subpara";
inline constexpr const char* kGroupingNode = "grnode";
}  // namespace aps_type

// Their attribute names.
namespace aps_attribute {
inline constexpr const char* kName = "name";
inline constexpr const char* kScreentip = "screentip";
inline constexpr const char* kLinkUri = "linkuri";
inline constexpr const char* kRegion = "region";
inline constexpr const char* kViewContext = "viewcontext";
inline constexpr const char* kLayerName = "layername";
inline constexpr const char* kLayerDescription = "layerdesc";
inline constexpr const char* kContent = "content";
inline constexpr const char* kVisibility = "visibility";
inline constexpr const char* kInteractivity = "interactivity";
}  // namespace aps_attribute

// The content model of the web profiles: where each structure type may
// stand and which attributes it carries, by type number (slot 0 unused;
// the numbers of the plug-in's CGM_STRUCTURE_... codes).
namespace aps_model {
inline constexpr int kGraphicalObject = 1;
inline constexpr int kLayer = 2;
inline constexpr int kParagraph = 3;
inline constexpr int kSubparagraph = 4;
inline constexpr int kGroupingNode = 5;

// The attributes, a bit each.
enum Attribute : uint32_t {
    kName = 1u << 0,
    kScreentip = 1u << 1,
    kLinkUri = 1u << 2,
    kRegion = 1u << 3,
    kViewContext = 1u << 4,
    kLayerName = 1u << 5,
    kLayerDescription = 1u << 6,
    kContent = 1u << 7,
    kVisibility = 1u << 8,
    kInteractivity = 1u << 9,
};
inline constexpr uint32_t kStates = kVisibility | kInteractivity;
inline constexpr uint32_t kObjectAttributes = kName | kScreentip | kLinkUri | kRegion | kViewContext | kStates;

// Where a type may stand: bit 0 the top level, bit t in a type t.
inline constexpr uint32_t kTop = 1u << 0;
constexpr uint32_t parentBit(int type) { return type == 0 ? kTop : 1u << type; }
inline constexpr uint32_t kGraphicalParents =
    kTop | parentBit(kLayer) | parentBit(kGraphicalObject) | parentBit(kGroupingNode);

struct TypeRule {
    const char* name;
    uint32_t parents;
    uint32_t attributes;
};

inline constexpr TypeRule kRules[] = {
    {nullptr, 0, 0},
    {aps_type::kGraphicalObject, kGraphicalParents, kObjectAttributes},
    {aps_type::kLayer, kTop, kLayerName | kLayerDescription | kStates},
    {aps_type::kParagraph, kTop | parentBit(kLayer) | parentBit(kGraphicalObject), kObjectAttributes | kContent},
    {aps_type::kSubparagraph, parentBit(kParagraph), kObjectAttributes | kContent},
    {aps_type::kGroupingNode, kGraphicalParents, 0},
};

// The rule of a type number, null for none.
constexpr const TypeRule* ruleOf(int64_t type) {
    return type > 0 && type < static_cast<int64_t>(sizeof kRules / sizeof kRules[0]) ? &kRules[type] : nullptr;
}

// An id's characters: a letter or "_", then letters, digits, "_" and "-",
// what a link fragment carries without escapes and without meeting its own
// separators.
constexpr bool isIdCharacter(char c, bool first) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    return first ? letter : letter || (c >= '0' && c <= '9') || c == '-';
}

// Whether a structure of the rule's type may open inside one of type
// parent (0: at the top).
constexpr bool opensIn(const TypeRule& rule, int parent) { return (rule.parents & parentBit(parent)) != 0; }
}  // namespace aps_model

// The region types of a region attribute, and visibility / interactivity
// values (E: off 0, on 1).
namespace region_type {
inline constexpr int kRectangle = 1;
inline constexpr int kEllipse = 2;
inline constexpr int kPolygon = 3;
inline constexpr int kPolybezier = 4;
}  // namespace region_type

}  // namespace cgmformat
