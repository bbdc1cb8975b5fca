// The elements of one structure reach the buffer together or not at all:
// the begin object reserves the span of BEGIN APPLICATION STRUCTURE, every
// APPLICATION STRUCTURE ATTRIBUTE and BEGIN APPLICATION STRUCTURE BODY, so a
// refused hand-over leaves nothing of it written and the same object sent
// again writes it whole. The book of ids grows before anything is written
// and takes the new id only once the elements are in the buffer.
//
// An attribute is its name (SF) and a structured data record written like
// a string: members of (data type IX, count I, values), 16-bit indexes,
// integers and VDC.
#include "plugin/webcgm/structures.h"

#include <array>
#include <cstring>

#include "format/structured_data.h"
#include "plugin/encoder/buffer.h"
#include "plugin/encoder/failure.h"
#include "plugin/encoder/profile.h"
#include "plugin/handlers/payload.h"

namespace cgm {

namespace {

namespace data_type = cgmformat::data_type;
namespace aps_attribute = cgmformat::aps_attribute;

constexpr int32_t kMaxOpenStructures = CGM_MAX_OPEN_STRUCTURES;
constexpr uint64_t kMaxShortString = 254;
constexpr uint64_t kMaxString = 32767;
constexpr uint64_t kMaxStructureSpan = 20000;  // within one fill of the buffer
constexpr size_t kFirstSlots = 64;
constexpr size_t kFirstArena = 1024;

}  // namespace

}  // namespace cgm

// Open structures by type, and every id used in the metafile: the ids one
// after the other in arena, NUL-terminated, found through an open-address
// table of their offsets plus one (0: a free slot), at most half full.
struct StructureBook {
    int32_t depth;
    int32_t open[cgm::kMaxOpenStructures];
    char* arena;
    size_t arenaUsed;
    size_t arenaSize;
    uint32_t* slots;
    size_t slotCount;
    size_t idCount;
};

namespace cgm {

namespace {

namespace model = cgmformat::aps_model;
using StructureType = model::TypeRule;

static_assert(model::kGraphicalObject == CGM_STRUCTURE_GROBJECT && model::kLayer == CGM_STRUCTURE_LAYER &&
              model::kParagraph == CGM_STRUCTURE_PARA && model::kSubparagraph == CGM_STRUCTURE_SUBPARA &&
              model::kGroupingNode == CGM_STRUCTURE_GRNODE);

const StructureType* typeOf(int32_t type) { return model::ruleOf(type); }

// ---- encoded lengths ----

uint64_t stringLength(uint64_t n) { return n <= kMaxShortString ? 1 + n : 3 + n; }
uint64_t headerLength(uint64_t n) { return n <= cgmformat::kMaxShortFormLength ? 2 : 4; }
constexpr uint64_t kMemberHead = 4;  // data type and count

uint64_t textLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

// One attribute as written: its name and its record's members.
struct Attribute {
    model::Attribute kind;
    const char* name;
    const char* strings[3];
    int32_t stringCount;
    const RegionShape* shapes;
    int32_t shapeCount;
    const CgmFrame* frame;
    int32_t state;
};

constexpr std::array<int32_t, 5> kShapeTags{0, cgmformat::region_type::kRectangle, cgmformat::region_type::kEllipse,
                                            cgmformat::region_type::kPolygon, cgmformat::region_type::kPolybezier};

bool isWholeShape(const RegionShape& shape) {
    if (shape.points == nullptr) return false;
    switch (shape.kind) {
        case CGM_REGION_RECTANGLE: return shape.count == 2;
        case CGM_REGION_ELLIPSE: return shape.count == 3;
        case CGM_REGION_POLYGON: return shape.count >= 3;
        case CGM_REGION_POLYBEZIER: return shape.count >= 4 && (shape.count - 1) % 3 == 0;
        default: return false;
    }
}

bool isVdc(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

bool shapeFits(const RegionShape& shape) {
    if (!isWholeShape(shape)) return false;
    for (int32_t i = 0; i < shape.count; ++i) {
        if (!isVdc(shape.points[i].x) || !isVdc(shape.points[i].y)) return false;
    }
    return true;
}

// The record's bytes, or 0 when the attribute cannot be written.
uint64_t recordLength(const Attribute& a) {
    uint64_t length = 0;
    switch (a.kind) {
        case model::kRegion:
            for (int32_t i = 0; i < a.shapeCount; ++i) {
                if (!shapeFits(a.shapes[i])) return 0;
                length += kMemberHead + 2 + kMemberHead + 4 * static_cast<uint64_t>(a.shapes[i].count);
            }
            return length;
        case model::kViewContext: return kMemberHead + 8;
        case model::kVisibility:
        case model::kInteractivity: return kMemberHead + 2;
        default:
            length = kMemberHead;
            for (int32_t i = 0; i < a.stringCount; ++i) {
                const uint64_t n = textLength(a.strings[i]);
                if (n > kMaxString) return 0;
                length += stringLength(n);
            }
            return length;
    }
}

// The data length of its APPLICATION STRUCTURE ATTRIBUTE, 0 when it cannot
// be written.
uint64_t attributeLength(const Attribute& a) {
    const uint64_t record = recordLength(a);
    if (record == 0 || record > kMaxString) return 0;
    return stringLength(std::strlen(a.name)) + stringLength(record);
}

// Calls visit for each attribute the structure states, in a fixed order;
// false as soon as visit returns false or a list is malformed. Links are
// checked but not visited unless withLinks.
template <class Visit>
bool forEachAttribute(const StructureParams& p, bool withLinks, Visit&& visit) {
    auto text = [&](model::Attribute kind, const char* name, const char* value) {
        return value == nullptr || visit(Attribute{kind, name, {value}, 1, nullptr, 0, nullptr, 0});
    };
    auto state = [&](model::Attribute kind, const char* name, int32_t value) {
        if (value == CGM_STATE_UNSTATED) return true;
        if (value != CGM_STATE_ON && value != CGM_STATE_OFF) return false;
        return visit(Attribute{kind, name, {}, 0, nullptr, 0, nullptr, value == CGM_STATE_ON ? 1 : 0});
    };
    if (!text(model::kName, aps_attribute::kName, p.name)) return false;
    if (!text(model::kScreentip, aps_attribute::kScreentip, p.screentip)) return false;
    if (p.linkCount < 0 || (p.linkCount > 0 && p.links == nullptr)) return false;
    for (int32_t i = 0; i < p.linkCount; ++i) {
        const StructureLink& link = p.links[i];
        if (link.destination == nullptr) return false;
        if (!withLinks) continue;
        const char* title = link.title != nullptr ? link.title : "";
        const char* behaviour = link.behaviour != nullptr ? link.behaviour : "";
        if (!visit(Attribute{model::kLinkUri,
                             aps_attribute::kLinkUri,
                             {link.destination, title, behaviour},
                             3,
                             nullptr,
                             0,
                             nullptr,
                             0})) {
            return false;
        }
    }
    if (p.regionCount < 0 || (p.regionCount > 0 && p.region == nullptr)) return false;
    if (p.regionCount > 0 &&
        !visit(Attribute{model::kRegion, aps_attribute::kRegion, {}, 0, p.region, p.regionCount, nullptr, 0})) {
        return false;
    }
    if (p.hasViewContext != 0 &&
        !visit(Attribute{model::kViewContext, aps_attribute::kViewContext, {}, 0, nullptr, 0, &p.viewContext, 0})) {
        return false;
    }
    return text(model::kLayerName, aps_attribute::kLayerName, p.layerName) &&
           text(model::kLayerDescription, aps_attribute::kLayerDescription, p.layerDescription) &&
           text(model::kContent, aps_attribute::kContent, p.content) &&
           state(model::kVisibility, aps_attribute::kVisibility, p.visibility) &&
           state(model::kInteractivity, aps_attribute::kInteractivity, p.interactivity);
}

// ---- writing into reserved room ----

void putBytes(CgmTarget* target, const void* data, size_t n) {
    std::memcpy(bufferTail(target), data, n);
    target->bufferUsed += static_cast<int32_t>(n);
}

void putStringForm(CgmTarget* target, uint64_t n) {
    if (n <= kMaxShortString) {
        putByte(target, static_cast<int32_t>(n));
        return;
    }
    putByte(target, 255);
    putWord(target, static_cast<int32_t>(n));
}

void putText(CgmTarget* target, const char* text) {
    const size_t n = std::strlen(text);
    putStringForm(target, n);
    putBytes(target, text, n);
}

void putMemberHead(CgmTarget* target, int64_t type, int32_t count) {
    putWord(target, static_cast<int32_t>(type));
    putWord(target, count);
}

void putRecord(CgmTarget* target, const Attribute& a) {
    switch (a.kind) {
        case model::kRegion:
            for (int32_t i = 0; i < a.shapeCount; ++i) {
                const RegionShape& shape = a.shapes[i];
                putMemberHead(target, data_type::kIndex, 1);
                putWord(target, kShapeTags[static_cast<size_t>(shape.kind)]);
                putMemberHead(target, data_type::kVdc, 2 * shape.count);
                for (int32_t k = 0; k < shape.count; ++k) {
                    putWord(target, shape.points[k].x);
                    putWord(target, shape.points[k].y);
                }
            }
            return;
        case model::kViewContext:
            putMemberHead(target, data_type::kVdc, 4);
            for (int32_t v : {a.frame->x1, a.frame->y1, a.frame->x2, a.frame->y2}) putWord(target, v);
            return;
        case model::kVisibility:
        case model::kInteractivity:
            putMemberHead(target, data_type::kEnumerated, 1);
            putWord(target, a.state);
            return;
        default:
            putMemberHead(target, data_type::kFixedString, a.stringCount);
            for (int32_t i = 0; i < a.stringCount; ++i) putText(target, a.strings[i]);
            return;
    }
}

void putAttribute(CgmTarget* target, const Attribute& a) {
    putElementHeader(target, element::kApplicationStructureAttribute, static_cast<uint32_t>(attributeLength(a)));
    putText(target, a.name);
    putStringForm(target, recordLength(a));
    putRecord(target, a);
}

// ---- ids ----

bool isWritableId(const char* id) {
    if (id == nullptr || id[0] == '\0' || std::strlen(id) > kMaxShortString) return false;
    for (const char* c = id; *c != '\0'; ++c) {
        if (!model::isIdCharacter(*c, c == id)) return false;
    }
    return true;
}

uint64_t hashOf(const char* id) {
    uint64_t h = 0xCBF29CE484222325u;
    for (const char* c = id; *c != '\0'; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 0x100000001B3u;
    return h;
}

// The slot that holds id, or the free slot where it would go.
size_t slotOf(const StructureBook& book, const char* id) {
    size_t i = static_cast<size_t>(hashOf(id)) & (book.slotCount - 1);
    while (book.slots[i] != 0 && std::strcmp(book.arena + book.slots[i] - 1, id) != 0)
        i = (i + 1) & (book.slotCount - 1);
    return i;
}

bool isKnownId(const StructureBook* book, const char* id) {
    return book != nullptr && book->slots != nullptr && book->slots[slotOf(*book, id)] != 0;
}

template <class T>
T* allocateArray(HostServices* services, size_t count) {
    return static_cast<T*>(services->allocateCleared(services, count, sizeof(T)));
}

bool growArena(HostServices* services, StructureBook& book, size_t needed) {
    if (book.arenaUsed + needed <= book.arenaSize) return true;
    size_t size = book.arenaSize == 0 ? kFirstArena : book.arenaSize;
    while (size < book.arenaUsed + needed) size *= 2;
    char* arena = allocateArray<char>(services, size);
    if (arena == nullptr) return false;
    if (book.arena != nullptr) {
        std::memcpy(arena, book.arena, book.arenaUsed);
        services->freeMemory(services, book.arena);
    }
    book.arena = arena;
    book.arenaSize = size;
    return true;
}

bool growSlots(HostServices* services, StructureBook& book) {
    if (book.slots != nullptr && 2 * (book.idCount + 1) <= book.slotCount) return true;
    const size_t count = book.slotCount == 0 ? kFirstSlots : 2 * book.slotCount;
    uint32_t* slots = allocateArray<uint32_t>(services, count);
    if (slots == nullptr) return false;
    uint32_t* old = book.slots;
    const size_t oldCount = book.slotCount;
    book.slots = slots;
    book.slotCount = count;
    for (size_t i = 0; i < oldCount; ++i) {
        if (old[i] != 0) book.slots[slotOf(book, book.arena + old[i] - 1)] = old[i];
    }
    if (old != nullptr) services->freeMemory(services, old);
    return true;
}

// The book, with room for one more id of this length.
StructureBook* bookWithRoom(CgmTarget* target, size_t idLength) {
    HostServices* services = target->services;
    if (target->structures == nullptr) target->structures = allocateArray<StructureBook>(services, 1);
    StructureBook* book = target->structures;
    if (book == nullptr || !growArena(services, *book, idLength + 1) || !growSlots(services, *book)) return nullptr;
    return book;
}

void recordId(StructureBook& book, const char* id) {
    const size_t n = std::strlen(id);
    std::memcpy(book.arena + book.arenaUsed, id, n + 1);
    book.slots[slotOf(book, id)] = static_cast<uint32_t>(book.arenaUsed + 1);
    book.arenaUsed += n + 1;
    ++book.idCount;
}

// ---- the begin object ----

int32_t innermostType(const StructureBook* book) {
    return book == nullptr || book->depth == 0 ? 0 : book->open[book->depth - 1];
}

bool opensHere(const StructureBook* book, const StructureType& type) {
    if (book != nullptr && book->depth >= kMaxOpenStructures) return false;
    const int32_t parent = innermostType(book);
    return model::opensIn(type, parent);
}

// The span of the structure's elements, 0 when one of them cannot be
// written or its type does not carry it.
uint64_t structureSpan(const StructureParams& p, const StructureType& type, bool withLinks, uint64_t& beginLength) {
    beginLength = stringLength(std::strlen(p.id)) + stringLength(std::strlen(type.name)) + 2;
    uint64_t span = headerLength(beginLength) + beginLength + (beginLength & 1);
    const bool whole = forEachAttribute(p, withLinks, [&](const Attribute& a) {
        const uint64_t length = attributeLength(a);
        if ((type.attributes & a.kind) == 0 || length == 0) return false;
        span += headerLength(length) + length + (length & 1);
        return span <= kMaxStructureSpan;
    });
    span += 4;  // BEGIN APPLICATION STRUCTURE BODY, as the last header tests
    return whole && span <= kMaxStructureSpan ? span : 0;
}

void putStructure(CgmTarget* target, const StructureParams& p, const StructureType& type, bool withLinks,
                  uint64_t beginLength) {
    putElementHeader(target, element::kBeginApplicationStructure, static_cast<uint32_t>(beginLength));
    putText(target, p.id);
    putText(target, type.name);
    putWord(target, cgmformat::aps_inheritance::kStateList);
    forEachAttribute(p, withLinks, [&](const Attribute& a) {
        putAttribute(target, a);
        return true;
    });
    putElementHeader(target, element::kBeginApplicationStructureBody, 0);
}

// ATA GREXCHANGE has no links: its hotspots are found by id and name, so a
// stream written for every profile keeps its links out of an ATA file.
bool claimsLinks(const CgmTarget* target) {
    const ProfileDescription* description = target->profileDescription;
    return description == nullptr || description->claim != CGM_CLAIM_ATA_GREXCHANGE;
}

int beginStructure(CgmTarget* target, const StructureParams& p) {
    const StructureType* type = typeOf(p.structureType);
    if (type == nullptr || !isWritableId(p.id) || isKnownId(target->structures, p.id)) return 0;
    if (!opensHere(target->structures, *type)) return 0;
    const bool withLinks = claimsLinks(target);
    uint64_t beginLength = 0;
    const uint64_t span = structureSpan(p, *type, withLinks, beginLength);
    if (span == 0) return 0;
    StructureBook* book = bookWithRoom(target, std::strlen(p.id));
    if (book == nullptr) return noteFailure(target, CGM_FAILURE_NO_MEMORY);
    if (!reserveElements(target, static_cast<uint32_t>(span))) return 0;
    putStructure(target, p, *type, withLinks, beginLength);  // room reserved
    recordId(*book, p.id);
    book->open[book->depth++] = p.structureType;
    return 1;
}

}  // namespace

int handleBeginStructure(CgmTarget* target, DrawObject* object) {
    if (!isWebCgm(target)) return 1;
    return beginStructure(target, *payload<StructureParams>(object));
}

int handleEndStructure(CgmTarget* target, DrawObject*) {
    if (!isWebCgm(target)) return 1;
    StructureBook* book = target->structures;
    if (book == nullptr || book->depth == 0) return 0;
    if (!putElementHeader(target, element::kEndApplicationStructure, 0)) return 0;
    --book->depth;
    return 1;
}

int32_t openStructureCount(const CgmTarget* target) {
    return target->structures == nullptr ? 0 : target->structures->depth;
}

void forgetOpenStructures(CgmTarget* target) {
    if (target->structures != nullptr) target->structures->depth = 0;
}

void freeStructureBook(CgmTarget* target) {
    StructureBook* book = target->structures;
    if (book == nullptr) return;
    HostServices* services = target->services;
    if (book->arena != nullptr) services->freeMemory(services, book->arena);
    if (book->slots != nullptr) services->freeMemory(services, book->slots);
    services->freeMemory(services, book);
    target->structures = nullptr;
}

}  // namespace cgm
