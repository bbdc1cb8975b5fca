// Sizes no handler may act on: each object is refused with 0 before anything
// is obtained from the host or written, whatever the handler.
#include <functional>
#include <memory>
#include <string>

#include "format/start_state.h"
#include "tests/support/target_fixture.h"

namespace cgmtest {
namespace {

// An object and the records it points to, kept alive for one test.
struct HostileObject {
    // Keeps the Object<Params> alive with its type erased; the shared_ptr still remembers the
    // right destructor. The raw pointer below points into it and is valid only as long as this is.
    std::shared_ptr<void> storage;
    DrawObject* object = nullptr;
};

// Params cannot be deduced from a lambda, so callers name it. The parameters are filled before the
// object is handed out.
template <class Params>
HostileObject makeObject(int32_t type, const std::function<void(Params&)>& fill) {
    auto holder = std::make_shared<Object<Params>>(type);
    fill(holder->params);
    return {holder, holder->get()};
}

// A list that claims more points than its data length can state; it holds none.
const PointList* hugeList(uint32_t count) {
    // Four slots used in turn, so a claimed count stays valid until the fourth call after it. Each
    // case uses one list.
    static uint32_t counts[4];
    static int next = 0;
    uint32_t& claimed = counts[next++ % 4];
    claimed = count;
    return reinterpret_cast<const PointList*>(&claimed);
}

// Every call returns the same palette with a new count, so an earlier result changes with it.
const Palette* paletteOf(int32_t count) {
    static TestPalette small(4);
    small.get()->count = count;  // the entries beyond 4 are never read when the count is refused
    return small.get();
}

// Reports failure for every row; a refused image must not get as far as calling it.
int32_t noRows(ImageParams*, uint8_t*) { return -1; }

// Palette, depth and row callback are sound, which leaves the sizes as the only reason for a
// refusal.
HostileObject image(int32_t rows, int32_t columns, int32_t rowBytes, int32_t bits = 8) {
    return makeObject<ImageParams>(OBJ_IMAGE, [=](ImageParams& p) {
        p.rows = rows;
        p.columns = columns;
        p.rowBytes = rowBytes;
        p.bitsPerPixel = bits;
        p.colours = paletteOf(2);
        p.fetchRow = noRows;
    });
}

struct HostileCase {
    std::string name;
    // Called inside the test and not while the table is built: paletteOf() shares one palette, so
    // objects built together would all carry the last count.
    std::function<HostileObject()> make;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileSizeTest : public TargetTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSizeTest, RefusedBeforeAnythingIsObtainedOrWritten) {
    picture.colourMode = cgm::start::kGreySlotMode;  // a colour table exists, so an image would copy it first
    open();
    HostileObject hostile = GetParam().make();
    // Drops the calls made by open(), so that the list compared below belongs to put() alone.
    host.calls.clear();
    const size_t before = mark();
    EXPECT_EQ(put(hostile.object), 0);
    EXPECT_EQ(mark(), before) << "nothing written";
    // The object is released even though it was refused; no copy, allocation or fetch may appear
    // beside that call.
    EXPECT_EQ(host.calls, std::vector<std::string>{"releaseObject"}) << "nothing obtained";
}

const uint32_t kFirstUnstatable = 0x40000000u;  // 4 × count no longer fits in 32 bits

// The sizes aim at sums and products that wrap. 65537 rows of 65536 bytes are 2^32 + 65536, which
// would look like 65536 in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Handlers, HostileSizeTest,
    ::testing::Values(
        HostileCase{"polyline",
                    [] {
                        return makeObject<PolylineParams>(OBJ_POLYLINE,
                                                          [](auto& p) { p.points = hugeList(kFirstUnstatable); });
                    }},
        HostileCase{
            "polyline_max",
            [] { return makeObject<PolylineParams>(OBJ_POLYLINE, [](auto& p) { p.points = hugeList(UINT32_MAX); }); }},
        HostileCase{"polygon",
                    [] {
                        return makeObject<PolygonParams>(OBJ_POLYGON,
                                                         [](auto& p) { p.points = hugeList(kFirstUnstatable); });
                    }},
        HostileCase{"polymarker",
                    [] {
                        return makeObject<PolymarkerParams>(OBJ_POLYMARKER, [](auto& p) {
                            p.connect = 1;
                            // Seven above the limit, so 4 × count would wrap to 28, the length of
                            // a plausible seven-point list.
                            p.points = hugeList(kFirstUnstatable + 7);
                        });
                    }},
        HostileCase{"image_negative_rows", [] { return image(-1, 4, 4); }},
        HostileCase{"image_negative_columns", [] { return image(4, -4, 4); }},
        HostileCase{"image_negative_row_bytes", [] { return image(4, 4, -4); }},
        HostileCase{"image_rows_times_row_bytes", [] { return image(65537, 65536, 65536); }},
        HostileCase{"image_rows_times_row_bytes_wraps_small", [] { return image(65537, 1, 65536); }},
        HostileCase{"image_row_table", [] { return image(536870903, 1, 1); }},
        HostileCase{"image_most_rows", [] { return image(INT32_MAX, 1, 1); }},
        HostileCase{"palette_past_256",
                    [] {
                        return makeObject<PaletteParams>(OBJ_PALETTE, [](auto& p) {
                            // 250 + 7 = 257 passes the 256 table entries by one, though start and
                            // count are each in range.
                            p.startIndex = 250;
                            p.colours = paletteOf(7);
                        });
                    }},
        HostileCase{"palette_negative_count",
                    [] { return makeObject<PaletteParams>(OBJ_PALETTE, [](auto& p) { p.colours = paletteOf(-1); }); }},
        HostileCase{"palette_negative_start",
                    [] {
                        return makeObject<PaletteParams>(OBJ_PALETTE, [](auto& p) {
                            // The sum -1 + 4 = 3 looks valid, so the start needs a check of its
                            // own.
                            p.startIndex = -1;
                            p.colours = paletteOf(4);
                        });
                    }},
        HostileCase{"palette_start_overflows",
                    [] {
                        return makeObject<PaletteParams>(OBJ_PALETTE, [](auto& p) {
                            // Adding the count to this start overflows a signed 32-bit sum.
                            p.startIndex = INT32_MAX;
                            p.colours = paletteOf(4);
                        });
                    }},
        HostileCase{
            "palette_huge_count",
            [] { return makeObject<PaletteParams>(OBJ_PALETTE, [](auto& p) { p.colours = paletteOf(INT32_MAX); }); }}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace cgmtest
