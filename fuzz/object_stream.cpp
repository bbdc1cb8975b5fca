/*
 * Decodes a byte string into drawing objects, sends them in order to a drawing target and checks
 * its answers and output. An InputBytes cursor feeds the make functions, which build objects in an
 * Arena and list them in a Stream beside the fault planned for each. StreamRun does its whole run
 * in the constructor: read the stream, open the target, feed it, finish with END, shut it down.
 * Calls that hand over an object go through send, which compares host and target state before and
 * after. runObjectStream may then repeat the run without faults and compare what was drawn.
 */
#include "fuzz/object_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cgmtarget.h"
#include "reader/strict_checks.h"
#include "reader/validator.h"
#include "tests/support/element_walker.h"
#include "tests/support/test_host.h"

namespace cgmfuzz {

namespace {

// Bounds the loop in readStream; the closing END is added after it, so a stream holds at most 201
// objects.
constexpr size_t kMaxObjects = 200;
constexpr size_t kMaxAllocation = size_t{64} << 20;  // the fuzzing host's memory per block

// Reads values off the input; past its end every value is 0.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    // The min keeps the unsigned subtraction from wrapping if the cursor ever stood past the end.
    size_t left() const { return size_ - std::min(at_, size_); }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Big-endian: the bytes 0, 0, 1, 2 give 258. When the input ends part way, the missing low
    // bytes are 0, so a lone 0x80 gives the smallest 32-bit value.
    int32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return static_cast<int32_t>(value);
    }
    // Mostly small numbers, sometimes any 32-bit value.
    int32_t number() {
        const uint8_t kind = byte();
        // The one-byte form covers -32 to 223. On exhausted input both bytes read as 0, so
        // number() then yields -32, not 0.
        if (kind < 160) return static_cast<int32_t>(byte()) - 32;
        if (kind < 230) return static_cast<int16_t>(byte() << 8 | byte());
        return word();
    }
    void fill(uint8_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i) out[i] = byte();
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A selector below 240 picks an entry by its remainder modulo the table's 23 entries: 25 gives
// entry 2, OBJ_ELLIPTICAL_ARC. Adding, removing or reordering entries changes what saved inputs
// decode to.
constexpr int32_t kTypeCodes[] = {OBJ_POLYLINE,
                                  OBJ_ARC,
                                  OBJ_ELLIPTICAL_ARC,
                                  OBJ_POLYGON,
                                  OBJ_RECTANGLE,
                                  OBJ_CIRCLE,
                                  OBJ_ELLIPSE,
                                  OBJ_CLOSED_ARC,
                                  OBJ_CLOSED_ELLIPTICAL_ARC,
                                  OBJ_TEXT,
                                  OBJ_APPEND_TEXT,
                                  OBJ_POLYMARKER,
                                  OBJ_IMAGE,
                                  OBJ_LINE_ATTR,
                                  OBJ_FILL_ATTR,
                                  OBJ_TEXT_ATTR,
                                  OBJ_MARKER_ATTR,
                                  OBJ_PALETTE,
                                  OBJ_BEGIN_STRUCTURE,
                                  OBJ_END_STRUCTURE,
                                  7,
                                  0,
                                  -3};

// The records a stream's objects point to; they live until the stream ends.
class Arena {
public:
    // The block is made of 64-bit words, which aligns it for 8-byte fields, and is zeroed, so
    // fields a maker leaves alone read as 0 or null. The extra word rounds the size up and makes
    // take(0) return a real block. Growing the vector moves only the owning pointers, so addresses
    // handed out earlier stay valid.
    void* take(size_t bytes) {
        blocks_.push_back(std::make_unique<int64_t[]>(bytes / 8 + 1));
        return blocks_.back().get();
    }

private:
    std::vector<std::unique_ptr<int64_t[]>> blocks_;
};

// The ImageParams must stay the first member: fetchFuzzRow gets a pointer to it and casts that
// back to the whole FuzzImage.
struct FuzzImage {
    ImageParams image;
    int32_t fetched;
    int32_t failAt;  // the fetch that fails, or -1
};

int32_t fetchFuzzRow(ImageParams* image, uint8_t* row) {
    auto* source = reinterpret_cast<FuzzImage*>(image);
    // The counter moves on even for the failing fetch, so with failAt 0 the first fetch fails and
    // the next succeeds. A failAt of -1 never matches, because the count starts at 0.
    if (source->fetched++ == source->failAt) return -1;
    // The count has already been raised here, so the first row is filled with 1, the second with
    // 2, and so on modulo 256. A skipped or repeated row therefore changes the image data.
    std::memset(row, source->fetched & 0xFF, static_cast<size_t>(image->rowBytes));
    return 0;
}

// Kinds below 200 give 0 to 15 points, so 20 gives 4. Kinds 200 to 254 give long lists of up to
// 40000, and 255 gives a huge count with no points stored behind it, so code that walks a list
// itself must check the count first.
const PointList* makePoints(InputBytes& in, Arena& arena) {
    const uint8_t kind = in.byte();
    if (kind == 255) {
        // A count whose data length cannot be stated: refused before any point is read.
        auto* list = static_cast<PointList*>(arena.take(sizeof(PointList)));
        list->count = 0x40000000u + static_cast<uint32_t>(in.byte() % 0xC0) * 0x1000000u;  // up to 0xFF000000
        return list;
    }
    // A point takes at least four input bytes, so a long list asks for more points than the input
    // can supply; those past the end become (-32, -32).
    size_t count =
        kind < 200 ? kind % 16 : std::min<size_t>(in.left() / 2 + static_cast<size_t>(in.byte()) * 64, 40000);
    auto* list = static_cast<PointList*>(arena.take(sizeof(PointList) + count * sizeof(CgmPoint)));
    list->count = static_cast<uint32_t>(count);
    for (size_t i = 0; i < count; ++i) list->xy[i] = {in.number(), in.number()};
    return list;
}

const Palette* makePalette(InputBytes& in, Arena& arena) {
    const uint8_t kind = in.byte();
    if (kind == 0) return nullptr;
    // Small kinds give 0 to 19 entries, so 20 gives a palette that is present but empty, unlike
    // the null of kind 0. The larger kinds may give a negative or huge count.
    int32_t count = kind < 200 ? kind % 20 : in.number();
    const size_t entries = count > 0 ? std::min<size_t>(static_cast<size_t>(count), 300) : 0;
    auto* palette = static_cast<Palette*>(arena.take(sizeof(Palette) + 3 * entries));
    // The upper cap matches the entries allocated, while a negative count is passed on as it is:
    // 1000 becomes 300 with 900 bytes behind it, and -32 stays -32 with none.
    palette->count = std::min<int32_t>(count, 300);
    in.fill(palette->entries, 3 * entries);
    return palette;
}

const char* makeString(InputBytes& in, Arena& arena) {
    const uint8_t kind = in.byte();
    if (kind == 0) return nullptr;
    // Short strings have up to 39 characters, long ones up to 255 * 300 = 76500.
    size_t length = kind < 220 ? kind % 40 : static_cast<size_t>(in.byte()) * 300;
    auto* text = static_cast<char*>(arena.take(length + 1));
    // Once the input has run out, letters take the place of zero bytes, which would end the string
    // at once. A length byte of 2 at the very end of the input still gives 600 characters.
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(in.empty() ? 'a' + i % 26 : in.byte());
    text[length] = '\0';  // the text may end sooner, at a NUL of the input
    return text;
}

const FontSpec* makeFont(InputBytes& in, Arena& arena) {
    // Exhausted input reads as 0 and so gives no font.
    if (in.byte() < 64) return nullptr;
    auto* font = static_cast<FontSpec*>(arena.take(sizeof(FontSpec)));
    in.fill(reinterpret_cast<uint8_t*>(font), sizeof(FontSpec));  // names without NUL included
    return font;
}

// Braced lists are evaluated left to right, so the bytes go to the members in a fixed order, here
// and in the other makers that read inside braces. Function arguments in parentheses would leave
// that order to the compiler.
ColourSpec makeColour(InputBytes& in) { return ColourSpec{{in.byte(), in.byte(), in.byte(), in.byte()}}; }
CgmPoint makePoint(InputBytes& in) { return {in.number(), in.number()}; }

// The header comes first, so a pointer to it is also a pointer to the whole object; paramsOf
// relies on this to get back to the parameters.
template <class Params>
struct Tagged {
    DrawObject header;
    Params params;
};

// Adds exactly one object to the list and returns its zeroed parameters for the caller to fill.
// The list holds plain pointers into the arena, so the arena must outlive it.
template <class Params>
Params& newObject(Arena& arena, std::vector<DrawObject*>& objects, int32_t type) {
    auto* object = static_cast<Tagged<Params>*>(arena.take(sizeof(Tagged<Params>)));
    object->header.type = type;
    objects.push_back(&object->header);
    return object->params;
}

// Params must be the type the object was made with, as nothing here checks it. For OBJ_IMAGE that
// is FuzzImage, which holds because makeObject leaves that type to makeImage alone.
template <class Params>
Params& paramsOf(DrawObject* object) {
    return reinterpret_cast<Tagged<Params>*>(object)->params;
}

void makeImage(InputBytes& in, Arena& arena, std::vector<DrawObject*>& objects) {
    // Allocating a FuzzImage puts the fetch counters behind the ImageParams, so the target sees an
    // ordinary image object while the row callback finds its own state.
    auto& source = newObject<FuzzImage>(arena, objects, OBJ_IMAGE);
    ImageParams& image = source.image;
    image.qY = in.number();
    image.rX = in.number();
    image.rY = in.number();
    image.pX = in.number();
    image.pY = in.number();
    image.columns = in.number();
    image.rows = in.number();
    const int32_t depths[] = {1, 4, 8, 24, 2, 0};
    image.bitsPerPixel = depths[in.byte() % 6];
    // Row sizes are mostly those of number(); one byte value in 256 asks for any 32-bit value, and
    // likewise one in 256 leaves the row callback null below.
    image.rowBytes = in.byte() == 255 ? in.word() : in.number();
    image.rowOrder = in.byte() % 4;
    image.colours = makePalette(in, arena);
    image.fetchRow = in.byte() == 255 ? nullptr : fetchFuzzRow;
    source.failAt = in.byte() < 200 ? -1 : in.byte();
}

// A structure with ids from a small alphabet (so that they repeat and break
// the fragment rules), any type, and each attribute stated or not.
const char* makeId(InputBytes& in, Arena& arena) {
    static constexpr char kAlphabet[] = "ab_-1.";
    const uint8_t kind = in.byte();
    if (kind == 0) return nullptr;
    // Lengths run from 0 to 3, so kind 4 gives an empty id, which differs from the null of kind 0.
    // Kind 6 with the bytes 0 and 3 gives "a-".
    const size_t length = kind % 4;
    auto* id = static_cast<char*>(arena.take(length + 1));
    // The subtraction leaves out the literal's closing NUL, so six characters can be chosen.
    for (size_t i = 0; i < length; ++i) id[i] = kAlphabet[in.byte() % (sizeof kAlphabet - 1)];
    id[length] = '\0';
    return id;
}

void makeStructure(InputBytes& in, Arena& arena, std::vector<DrawObject*>& objects) {
    auto& s = newObject<StructureParams>(arena, objects, OBJ_BEGIN_STRUCTURE);
    s.id = makeId(in, arena);
    s.structureType = in.byte() % 7;
    // Bits 0 to 4 state the five strings in the order of the array below, bit 5 the links, bit 6
    // the regions and bit 7 the view context. 0x21, for example, states the name and allows links.
    const uint8_t stated = in.byte();
    const char** strings[] = {&s.name, &s.screentip, &s.layerName, &s.layerDescription, &s.content};
    for (size_t i = 0; i < std::size(strings); ++i) {
        // An unstated string stays null from the zeroed block. A stated one may be null too, when
        // makeString reads a 0.
        if ((stated >> i) & 1) *strings[i] = makeString(in, arena);
    }
    s.visibility = in.byte() % 4;
    s.interactivity = in.byte() % 4;
    s.linkCount = (stated >> 5) & 1 ? in.byte() % 4 : 0;
    // Four slots are taken whatever the count, which is at most 3, so the pointer is never null
    // even when there are no links. The regions below follow the same rule.
    auto* links = static_cast<StructureLink*>(arena.take(sizeof(StructureLink) * 4));
    for (int32_t i = 0; i < s.linkCount; ++i)
        links[i] = {makeString(in, arena), makeString(in, arena), makeString(in, arena)};
    s.links = links;
    s.regionCount = (stated >> 6) & 1 ? in.byte() % 4 : 0;
    auto* region = static_cast<RegionShape*>(arena.take(sizeof(RegionShape) * 4));
    for (int32_t i = 0; i < s.regionCount; ++i) {
        const PointList* points = makePoints(in, arena);
        // A count past what makePoints stores (its unstatable lists) is none.
        const auto count = static_cast<int32_t>(points->count > 40000 ? 0 : points->count);
        region[i] = {in.byte() % 6, count, points->xy};
    }
    s.region = region;
    s.hasViewContext = (stated >> 7) & 1;
    // Read even when bit 7 is clear, so that bit does not shift the bytes of the objects that
    // follow.
    s.viewContext = {in.number(), in.number(), in.number(), in.number()};
}

// midStreamEnd: whether an end object may come before the stream's own.
void makeObject(InputBytes& in, Arena& arena, std::vector<DrawObject*>& objects, bool midStreamEnd) {
    // Selectors below 240 use the table and 240 to 249 take any 32-bit type. From 250 up, a
    // hostile stream gets an end object, OBJ_END for even values, while other streams take a
    // 32-bit type there too.
    const uint8_t selector = in.byte();
    int32_t type = 0;
    if (midStreamEnd && selector >= 250) {
        type = selector % 2 == 0 ? OBJ_END : OBJ_END_ALT;
    } else {
        type = selector < 240 ? kTypeCodes[selector % std::size(kTypeCodes)] : in.word();
        if (type == OBJ_END || type == OBJ_END_ALT) type = 0;  // only where the stream chooses an end
    }
    // Each case must add exactly one object: readStream adds one fault per call, and feed pairs
    // objects and faults by index.
    switch (type) {
        case OBJ_POLYLINE:
            newObject<PolylineParams>(arena, objects, type) = {in.number(), makePoints(in, arena)};
            break;
        case OBJ_POLYGON: newObject<PolygonParams>(arena, objects, type).points = makePoints(in, arena); break;
        case OBJ_POLYMARKER:
            newObject<PolymarkerParams>(arena, objects, type) = {in.number(), makePoints(in, arena)};
            break;
        case OBJ_RECTANGLE: newObject<RectangleParams>(arena, objects, type) = {makePoint(in), makePoint(in)}; break;
        case OBJ_CIRCLE: newObject<CircleParams>(arena, objects, type) = {makePoint(in), in.number()}; break;
        case OBJ_ELLIPSE:
            newObject<EllipseParams>(arena, objects, type) = {makePoint(in), makePoint(in), makePoint(in)};
            break;
        case OBJ_ARC:
            newObject<ArcParams>(arena, objects, type) = {in.number(), makePoint(in), makePoint(in), makePoint(in),
                                                          in.number()};
            break;
        case OBJ_CLOSED_ARC:
            newObject<ClosedArcParams>(arena, objects, type) = {in.number(),   in.number(),   makePoint(in),
                                                                makePoint(in), makePoint(in), in.number()};
            break;
        case OBJ_ELLIPTICAL_ARC:
            newObject<EllipticalArcParams>(arena, objects, type) = {makePoint(in), makePoint(in), makePoint(in),
                                                                    makePoint(in), makePoint(in)};
            break;
        case OBJ_CLOSED_ELLIPTICAL_ARC:
            newObject<ClosedEllipticalArcParams>(arena, objects, type) = {in.number(),   makePoint(in), makePoint(in),
                                                                          makePoint(in), makePoint(in), makePoint(in)};
            break;
        case OBJ_TEXT: {
            auto& text = newObject<TextParams>(arena, objects, type);
            text.final = in.number();
            text.position = makePoint(in);
            text.string = makeString(in, arena);
            break;
        }
        case OBJ_APPEND_TEXT:
            newObject<AppendTextParams>(arena, objects, type) = {in.number(), makeString(in, arena)};
            break;
        case OBJ_IMAGE: makeImage(in, arena, objects); break;
        case OBJ_LINE_ATTR: {
            auto& line = newObject<LineAttributes>(arena, objects, type);
            line.type = in.number();
            line.width = in.number();
            line.colour = makeColour(in);
            line.auxA = in.number();
            line.auxB = in.number();
            break;
        }
        case OBJ_FILL_ATTR: {
            auto& fill = newObject<FillAttributes>(arena, objects, type);
            fill.edgeType = in.number();
            fill.edgeWidth = in.number();
            fill.edgeColour = makeColour(in);
            fill.edgeVisible = in.number();
            fill.style = in.number();
            fill.colour = makeColour(in);
            fill.pattern = in.number();
            fill.altColour = makeColour(in);
            break;
        }
        case OBJ_TEXT_ATTR: {
            auto& text = newObject<TextAttributes>(arena, objects, type);
            text.colour = makeColour(in);
            text.height = in.number();
            text.width = in.number();
            text.alignH = in.number();
            text.alignV = in.number();
            text.path = in.number();
            text.angle = in.number();
            text.font = makeFont(in, arena);
            break;
        }
        case OBJ_MARKER_ATTR: {
            auto& marker = newObject<MarkerAttributes>(arena, objects, type);
            marker.type = in.number();
            marker.size = in.number();
            marker.edgeColour = makeColour(in);
            marker.style = in.number();
            marker.colour = makeColour(in);
            marker.altColour = makeColour(in);
            break;
        }
        case OBJ_PALETTE: newObject<PaletteParams>(arena, objects, type) = {in.number(), makePalette(in, arena)}; break;
        case OBJ_BEGIN_STRUCTURE: makeStructure(in, arena, objects); break;
        // Structure ends, end objects and unknown type codes land here and get a single word as
        // payload.
        default: newObject<int32_t>(arena, objects, type) = in.number(); break;
    }
}

// ---- the hostile host: faults, resends, a mid-stream end --------------------

// What the host does around one object: the fault it arms for the object's
// first call (the after-th write, allocation or progress poll from then on)
// and how many times it sends the object again after a transient failure.
struct Fault {
    // readFault casts two bits straight to this type, so the four values must stay 0 to 3.
    enum Kind : uint8_t { kNone, kRefusedWrite, kFailedAllocation, kCancel };
    Kind kind = kNone;
    int after = 0;
    int resends = 0;
};

Fault readFault(InputBytes& in) {
    const uint8_t b = in.byte();
    // Low two bits: the kind; next four: the distance, from 1 to 16; top two: the resends, from 0
    // to 3. 0x46 gives kFailedAllocation at the second attempt, with one resend.
    return {static_cast<Fault::Kind>(b & 3), 1 + (b >> 2 & 15), b >> 6};
}

// The objects of one stream, and the fault of each, read off the input.
struct Stream {
    Arena arena;
    // Pointers into the arena above, not owned here; faults[i] belongs to objects[i].
    std::vector<DrawObject*> objects;
    std::vector<Fault> faults;
};

// The progress callback's plan, reached through the target's host data.
struct ProgressPlan {
    int calls = 0;
    int cancelAt = 0;  // the poll, counted from 1, that says stop; 0: never
};

int plannedProgress(CgmTarget* target) {
    auto* plan = static_cast<ProgressPlan*>(target->hostData);
    // Raising the count before the comparison numbers the polls from 1, which is why a cancelAt of
    // 0 never matches. Only the planned poll returns 0; later ones let the work go on.
    return ++plan->calls != plan->cancelAt;
}

bool isEnd(const DrawObject* object) { return object->type == OBJ_END || object->type == OBJ_END_ALT; }

// These are the reasons after which feed may send the same object again; any other reason ends its
// resends.
bool isTransient(int32_t reason) {
    return reason == CGM_FAILURE_REFUSED_HAND_OVER || reason == CGM_FAILURE_NO_MEMORY ||
           reason == CGM_FAILURE_CANCELLED;
}

// Reads failure, which stays with the target, not lastFailure, which tells of the latest call. A
// target stopped by CGM_FAILURE_AFTER_END counts as sticky too, though finish does not call it
// broken.
bool isSticky(const CgmTarget* target) { return target->failure != CGM_FAILURE_NONE; }

// The elements that draw or carry private data, in order: what a resend must
// not repeat. Attribute and colour elements may be written again by design.
std::vector<cgmtest::WalkedElement> drawnElements(const std::vector<uint8_t>& output) {
    std::vector<cgmtest::WalkedElement> drawn;
    // Output that cannot be walked counts as having no elements. value_or returns a vector of its
    // own, so the elements can be moved out of it.
    for (cgmtest::WalkedElement& e : cgmtest::walkElements(output).value_or(std::vector<cgmtest::WalkedElement>{})) {
        if (e.elementClass == cgmformat::kPrimitiveClass || e.elementClass == cgmformat::kExternalClass) {
            drawn.push_back(std::move(e));
        }
    }
    return drawn;
}

// One target fed one stream, with the contract checked after every call.
class StreamRun {
public:
    StreamRun(const uint8_t* data, size_t size, bool faultsAllowed);
    // A copy's picture_ would still point to the plan_ of the object it was copied from.
    StreamRun(const StreamRun&) = delete;
    StreamRun& operator=(const StreamRun&) = delete;

    const StreamOutcome& outcome() const { return outcome_; }
    bool hostile() const { return hostile_; }
    const std::vector<int>& results() const { return results_; }
    const std::vector<uint8_t>& output() const { return host_.output; }
    bool faultsStruck() const { return faultsStruck_; }

private:
    void readStream(InputBytes& in);
    void feed(CgmTarget* target);
    void finish(CgmTarget* target);
    int send(CgmTarget* target, DrawObject* object);
    void checkEndedFile();
    void arm(const Fault& fault);
    void disarm();
    void problem(const std::string& text) {
        // Only the first problem is kept, since later ones often just follow from it.
        if (outcome_.outputProblem.empty()) outcome_.outputProblem = text;
    }

    cgmtest::TestHost host_;
    PictureInfo picture_{};
    ProgressPlan plan_;
    Stream stream_;
    StreamOutcome outcome_;
    std::vector<int> results_;  // each object's last result
    bool hostile_ = false;
    // Set once a call has returned 2; finish needs it to tell a completed picture from one that
    // never got its END.
    bool ended_ = false;
    bool faultsStruck_ = false;  // an armed fault made a call fail
};

// The first byte chooses relative arcs (bit 0), the interchange profile
// (bit 1, with bit 3 the WebCGM profile) and the hostile host (bit 2):
// faults, resends and end objects anywhere in the stream.
StreamRun::StreamRun(const uint8_t* data, size_t size, bool faultsAllowed) {
    InputBytes in(data, size);
    host_.maxAllocation = kMaxAllocation;
    const uint8_t flags = in.byte();
    host_.relativeArcs = flags & 1;
    host_.profile = (flags & 2) == 0   ? CGM_PROFILE_EXACT
                    : (flags & 8) != 0 ? CGM_PROFILE_WEBCGM
                                       : CGM_PROFILE_INTERCHANGE;
    hostile_ = (flags & 4) != 0;
    picture_ = host_.picture("fuzz", "objects", {in.number(), in.number(), in.number(), in.number()});
    picture_.kind = in.byte() % 4;
    picture_.colourMode = in.byte() % 2 == 0 ? 0 : 4;
    // Must be set before the target starts, because plannedProgress finds its plan through this
    // pointer.
    picture_.hostData = &plan_;
    readStream(in);
    if (!faultsAllowed) {
        // The faults are cleared only after the stream was read, so their bytes are still consumed
        // and both runs decode the same objects, mid-stream ends included.
        for (Fault& fault : stream_.faults) fault = Fault{};
    }
    CgmTarget* target = startTrgCGM(host_.outputSink(), &picture_, plannedProgress);
    if (target != nullptr) {
        outcome_.opened = true;
        feed(target);
        finish(target);
        const bool sticky = isSticky(target);
        // Taken just before the shut-down, so that any write the shut-down makes shows as a
        // difference.
        const int writes = host_.writes;
        shutDownCGMtrg(target);
        if (sticky && host_.writes != writes) problem("shut-down of a stopped target called the sink");
    }
    // Read after the shut-down, when the target should hold nothing any more, and also when the
    // target failed to open.
    outcome_.balanced = host_.balanced();
}

void StreamRun::readStream(InputBytes& in) {
    while (!in.empty() && stream_.objects.size() < kMaxObjects) {
        // The fault byte comes before its object. If it is the last byte of the input, the object
        // reads only zeros and becomes a polyline without points.
        stream_.faults.push_back(hostile_ ? readFault(in) : Fault{});
        makeObject(in, stream_.arena, stream_.objects, hostile_);
    }
    // Added whatever the input held, so even an empty input sends one object. In a hostile stream
    // this END can meet a fault as well.
    newObject<int32_t>(stream_.arena, stream_.objects, OBJ_END) = 0;
    stream_.faults.push_back(hostile_ ? readFault(in) : Fault{});
}

void StreamRun::arm(const Fault& fault) {
    // Clears the previous plan first, so at most one fault is armed at a time.
    disarm();
    switch (fault.kind) {
        // The host counts over the whole run, so the distance is added to the count so far: after
        // 5 writes, a distance of 2 refuses the 7th.
        case Fault::kRefusedWrite: host_.failWrite = host_.writes + fault.after; break;
        case Fault::kFailedAllocation: host_.failAllocation = host_.allocationAttempts() + fault.after; break;
        case Fault::kCancel: plan_.cancelAt = plan_.calls + fault.after; break;
        case Fault::kNone: break;
    }
}

void StreamRun::disarm() {
    host_.failWrite = 0;
    host_.failAllocation = 0;
    plan_.cancelAt = 0;
}

// Every object in turn, each sent again after a transient failure as many
// times as its fault allows.
void StreamRun::feed(CgmTarget* target) {
    // The loop goes on after the target has stopped, so that send can check that later objects are
    // turned down.
    for (size_t i = 0; i < stream_.objects.size(); ++i) {
        DrawObject* object = stream_.objects[i];
        const Fault& fault = stream_.faults[i];
        arm(fault);
        int result = send(target, object);
        // Notes that an armed fault may have cost a call, which is what makes the comparison with
        // a fault-free run worthwhile.
        if (result == 0 && fault.kind != Fault::kNone && isTransient(target->lastFailure)) faultsStruck_ = true;
        // Disarmed before the resends, so they meet a host without a planned fault, and a fault
        // that was not reached cannot strike a later object.
        disarm();
        for (int k = 0; k < fault.resends && result == 0 && !isSticky(target); ++k) {
            if (!isTransient(target->lastFailure)) break;
            result = send(target, object);
        }
        // Only the last result counts: an object refused once and then taken is recorded as taken,
        // just as in the fault-free run.
        results_.push_back(result);
    }
}

// A target that is neither broken nor ended must still finish with END.
void StreamRun::finish(CgmTarget* target) {
    struct {
        DrawObject header;
        int32_t word;
    } end{{OBJ_END, {}}, 0};
    // No fault is armed by now, so an END that was refused during feed gets another chance here.
    if (!isSticky(target)) send(target, &end.header);
    if (!isSticky(target) && !ended_) problem("a sound target did not finish with END");
    outcome_.broken = isSticky(target) && target->failure != CGM_FAILURE_AFTER_END;
}

// One call, and what the header promises of it.
int StreamRun::send(CgmTarget* target, DrawObject* object) {
    // Without this a resend would go on counting from the failed call, so its rows would hold
    // other bytes and failAt would strike at another fetch or not at all.
    if (object->type == OBJ_IMAGE) paramsOf<FuzzImage>(object).fetched = 0;  // the host's rows from the start
    const bool sticky = isSticky(target);
    // A buffered epilogue means an earlier END is still waiting for the sink, and until it is
    // through only another END may be taken.
    const bool endPending = target->epilogueBuffered != 0 && !isEnd(object);
    const int writes = host_.writes;
    // Counts sink and buffer together: flushing waiting bytes leaves the sum unchanged, while
    // newly written ones raise it.
    const size_t written = host_.output.size() + static_cast<size_t>(target->bufferUsed);
    const int result = putCGMobject(target, object);
    const std::string what = "object of type " + std::to_string(object->type);
    if (result < 0 || result > 2) problem(what + " returned " + std::to_string(result));
    // Result and reason must agree both ways: 0 comes with a reason, anything else with none.
    if (result == 0 && target->lastFailure == CGM_FAILURE_NONE) problem(what + " failed with no reason");
    if (result != 0 && target->lastFailure != CGM_FAILURE_NONE) problem(what + " succeeded with a reason");
    if ((sticky || endPending) && result != 0) problem(what + " was taken by a stopped target");
    if (sticky && host_.writes != writes) problem(what + " reached the sink of a stopped target");
    if (endPending && host_.output.size() + static_cast<size_t>(target->bufferUsed) != written) {
        problem(what + " wrote while the end waited for the sink");
    }
    if (result == 2 && !isEnd(object)) problem(what + " returned 2");
    if (result == 2) {
        ended_ = true;
        // Checked at once, while the sink holds just what it held when END reported success.
        checkEndedFile();
    }
    return result;
}

// END returned 2: the sink holds a metafile that reads back whole, and in
// the interchange profile one that strict readers read alike.
void StreamRun::checkEndedFile() {
    const auto problems = cgmread::validate(host_.output);
    if (!problems.empty()) {
        problem("offset " + std::to_string(problems.front().offset) + ": " + problems.front().message);
        // Strict readers are asked only about a file that has passed validation, so the more basic
        // problem is the one reported.
        return;
    }
    if (host_.profile != CGM_PROFILE_INTERCHANGE) return;
    const cgmread::StrictReport strict = cgmread::checkStrictly(host_.output);
    if (!strict.interchange.empty()) {
        problem("strict reader, offset " + std::to_string(strict.interchange.front().offset) + ": " +
                strict.interchange.front().message);
    }
}

// The hostile stream against the same stream with no fault: where every
// object ended with the same result, their primitives and private records
// are the same, none repeated by a resend.
std::string compareWithFaultFree(const StreamRun& hostile, const uint8_t* data, size_t size) {
    const StreamRun clean(data, size, false);
    // Returns an empty string, meaning nothing to report, when the runs cannot be compared. An
    // object that used up its resends has result 0 here but perhaps 1 in the fault-free run, and
    // its missing elements are then expected.
    if (clean.outcome().broken || hostile.outcome().broken || clean.results() != hostile.results()) return "";
    const auto expected = drawnElements(clean.output());
    const auto drawn = drawnElements(hostile.output());
    // Walks the common length first, so a repeated element is reported where the two lists part;
    // the count check after it catches extra or missing elements at the end.
    for (size_t i = 0; i < std::min(expected.size(), drawn.size()); ++i) {
        const bool same = expected[i].code() == drawn[i].code() && expected[i].data == drawn[i].data;
        if (!same) return "element " + std::to_string(i) + " differs from the fault-free stream";
    }
    if (expected.size() != drawn.size()) {
        return std::to_string(drawn.size()) + " elements drawn where the fault-free stream has " +
               std::to_string(expected.size());
    }
    return "";
}

}  // namespace

StreamOutcome runObjectStream(const uint8_t* data, size_t size, const StreamChecks& checks) {
    const StreamRun run(data, size, true);
    StreamOutcome outcome = run.outcome();
    // The second run is made only when a fault struck, as the two would otherwise be the same, and
    // only when no problem was found yet, so the first one is not overwritten.
    if (checks.resendsWriteOnlyWhatIsMissing && run.hostile() && run.faultsStruck() && outcome.outputProblem.empty()) {
        outcome.outputProblem = compareWithFaultFree(run, data, size);
    }
    return outcome;
}

}  // namespace cgmfuzz
