// Bad metafiles: cut short, with broken lengths, unknown elements, bytes at
// random, impossible geometry. The renderer draws what it can, reports the
// rest as warnings with byte offsets, and never fails once a picture body
// has begun.
#include <cstring>
#include <thread>

#include "reader/decoder.h"
#include "tests/support/render_testing.h"

namespace cgmtest {
namespace {

// An id of class 4 that the standard does not give.
constexpr cgmformat::ElementCode kUnknownPrimitive{cgmformat::kPrimitiveClass, 100};

// Width in pixels of the renders made in bulk; the cut test alone renders once for each byte of
// the metafile.
constexpr int kSmall = 48;

// A picture that uses every kind of element the plug-in writes.
Bytes richMetafile() {
    PluginPicture picture({0, 0, 200, 100});
    // The entries are listed from index 0, so index(2) below is red and index(3) is blue.
    picture.palette(0, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 0, 255}});
    picture.line(2, 2, index(2));
    picture.polyline({{10, 10}, {190, 90}, {100, 10}});
    picture.fill(9, index(3), 1, index(1), 2);
    picture.rectangle(20, 20, 80, 60);
    picture.circle(150, 50, 30);
    picture.closedArc(1, false, {100, 50}, {20, 0}, {0, 20}, 20);
    picture.ellipticalArc({100, 50}, {140, 50}, {100, 70}, {1, 0}, {0, 1});
    picture.marker(2058, 8, index(1));
    picture.polymarker({{30, 80}, {60, 80}});
    const FontSpec font = fontNamed("Times", 1);
    TextStyle style;
    style.height = 12;
    // style holds a pointer, so font has to be a named local that is still alive when textStyle
    // reads it.
    style.font = &font;
    picture.textStyle(style);
    // The string is split over two calls, which lets a cut fall between the parts of one text.
    picture.text(20, 90, "cut ", false);
    picture.appendText("short");
    ImageRows image;
    image.columns = 4;
    image.bitsPerPixel = 4;
    image.palette = {{0, 255, 0}, {255, 0, 255}};
    // Four columns of 4 bits fill two bytes a row; the nibbles are 0, 1, 1, 0, which stay within
    // the two palette entries.
    for (int i = 0; i < 30; ++i) image.rows.push_back({0x01, 0x10});
    picture.image(image, 120, 95, 160, 95, 65);
    return picture.finish();
}

// Where an element ends: from the end of BEGIN PICTURE BODY on, a cut file
// has a body; before the end of END PICTURE, it lacks something.
size_t endOf(const Bytes& metafile, cgmformat::ElementCode code) {
    // The first element with the code wins. If there is none, the size of the whole metafile is
    // returned, so callers get a valid offset either way.
    for (const cgmread::Element& element : cgmread::decodeAll(metafile)) {
        if (element.is(code)) return element.raw.end;
    }
    return metafile.size();
}

// Checks on every call that result and report agree: a drawn picture has the asked width and no
// error, a refused one has an error text. Tests that ignore the return value still get this check.
bool render(const Bytes& metafile, cgmrender::RenderReport& report, int picture = 1) {
    cgmrender::RenderOptions options;
    options.width = kSmall;
    options.picture = picture;
    cgmrender::Raster raster;
    const bool drawn = cgmrender::renderToRaster(metafile, options, raster, report);
    if (drawn) {
        EXPECT_EQ(raster.width, kSmall);
        EXPECT_TRUE(report.error.empty());
    } else {
        EXPECT_FALSE(report.error.empty());
    }
    return drawn;
}

// Looks for the text anywhere in a warning, so callers can leave out the byte offset in front of
// it.
bool hasWarning(const cgmrender::RenderReport& report, const std::string& text) {
    for (const std::string& warning : report.warnings) {
        if (warning.find(text) != std::string::npos) return true;
    }
    return false;
}

// The baseline for the damage tests: only because the whole file gives no warnings does a warning
// from a cut copy show that the cut was noticed.
TEST(RenderRobustness, TheWholeRichPictureDrawsWithoutWarnings) {
    cgmrender::RenderReport report;
    EXPECT_TRUE(render(richMetafile(), report));
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
}

TEST(RenderThreads, RendersOnSeveralThreadsAtOnceGiveTheSamePixels) {
    const Bytes metafile = richMetafile();
    // The same width as in the threads, since the pixel arrays are compared whole.
    const cgmrender::Raster alone = renderRaster(metafile, 120);
    // All four result lists exist before the first thread starts and the outer vector never grows,
    // so the references held by the threads stay valid. Each thread appends to its own list only,
    // which is why no lock is needed.
    std::vector<std::vector<cgmrender::Raster>> results(4);
    std::vector<std::thread> threads;
    for (std::vector<cgmrender::Raster>& rasters : results) {
        threads.emplace_back([&metafile, &rasters] {
            for (int i = 0; i < 5; ++i) {
                cgmrender::RenderOptions options;
                options.width = 120;
                cgmrender::RenderReport report;
                rasters.emplace_back();
                cgmrender::renderToRaster(metafile, options, rasters.back(), report);
            }
        });
    }
    // The lists may be read only after every thread has been joined.
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<cgmrender::Raster>& rasters : results) {
        for (const cgmrender::Raster& raster : rasters) EXPECT_EQ(raster.pixels, alone.pixels);
    }
}

TEST(RenderRobustness, EveryCutDrawsWhatCameBeforeIt) {
    const Bytes metafile = richMetafile();
    const size_t body = endOf(metafile, cgmformat::element::kBeginPictureBody);
    const size_t pictureEnd = endOf(metafile, cgmformat::element::kEndPicture);
    ASSERT_GT(metafile.size(), body + 300);  // plenty of body to cut into
    for (size_t length = 0; length < metafile.size(); ++length) {
        const Bytes cut(metafile.begin(), metafile.begin() + static_cast<std::ptrdiff_t>(length));
        cgmrender::RenderReport report;
        const bool drawn = render(cut, report);
        // A picture is drawn exactly when the cut keeps the whole of BEGIN PICTURE BODY: length ==
        // body is the shortest file that draws, and one byte less must fail.
        EXPECT_EQ(drawn, length >= body) << "cut at " << length << ": " << report.error;
        // From pictureEnd on only what follows the picture is lost, and the test asks neither for
        // a warning nor for its absence.
        if (drawn && length < pictureEnd) {
            EXPECT_FALSE(report.warnings.empty()) << "cut at " << length;
        }
    }
}

TEST(RenderRobustness, BrokenLengthsNeverStopTheRenderer) {
    const Bytes metafile = richMetafile();
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(metafile);
    for (const cgmread::Element& element : elements) {
        // 30 is the longest length the short header form can give; 31 announces the long form, so
        // the next two bytes are then read as a length word. 0, 1 and 5 mostly leave data behind
        // to be taken for headers.
        for (const int length : {0, 1, 5, 30, 31}) {
            Bytes broken = metafile;
            // The low five bits of the second header byte hold the length and the upper three
            // belong to the element id, which is kept. With length 31, 0x44 becomes 0x40 | 0x1F =
            // 0x5F.
            broken[element.offset() + 1] = static_cast<uint8_t>((broken[element.offset() + 1] & 0xE0) | length);
            cgmrender::RenderReport report;
            // The result is not checked, because damage ahead of the picture body may leave
            // nothing to draw.
            render(broken, report);
            for (const std::string& warning : report.warnings) {
                // rfind with position 0 matches only at the start of the string. The one line
                // allowed without an offset is the closing count of unlisted warnings.
                EXPECT_TRUE(warning.rfind("offset ", 0) == 0 || warning.find("more warnings") != std::string::npos)
                    << warning;
            }
        }
    }
}

TEST(RenderRobustness, RandomBytesAndMutationsNeverStopTheRenderer) {
    // A fixed seed gives the same inputs on every run, so a failing round can be repeated.
    uint64_t state = 0x2545F4914F6CDD1Dull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Takes the upper 31 bits, since the low bits of such a generator repeat after short
        // periods; the lowest one merely alternates.
        return static_cast<uint32_t>(state >> 33);
    };
    const Bytes metafile = richMetafile();
    for (int round = 0; round < 300; ++round) {
        Bytes input;
        // Even rounds use 0 to 511 random bytes, so an empty input is possible. Odd rounds
        // overwrite 1 to 8 bytes of a good metafile, which gets the damage past the first headers
        // and deeper into the renderer.
        if (round % 2 == 0) {
            input.resize(next() % 512);
            for (uint8_t& byte : input) byte = static_cast<uint8_t>(next());
        } else {
            input = metafile;
            for (int flips = 1 + static_cast<int>(next() % 8); flips > 0; --flips) {
                input[next() % input.size()] = static_cast<uint8_t>(next());
            }
        }
        cgmrender::RenderReport report;
        render(input, report);
    }
}

TEST(RenderRobustness, UnknownElementsAreReportedAndPassedOver) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // Taken before the element is added, so it is the offset of the element's header, which the
    // warning has to name.
    const size_t unknownAt = builder.bytes().size();
    builder.add(kUnknownPrimitive, Data().word(7).word(8));
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(element::kFillColour, Data().byte(2));
    builder.add(element::kRectangle, Data().point(50, 25).point(150, 75));
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200, &report);
    // The rectangle after the unknown element is filled, which shows that reading went on at the
    // right byte. At 200 pixels for 200 units, a pixel is one unit.
    EXPECT_EQ(pixel(raster, 100, 50), kRed);
    ASSERT_EQ(report.warnings.size(), 1u) << joined(report.warnings);
    EXPECT_EQ(report.warnings[0], "offset " + std::to_string(unknownAt) + ": element 4/100: unknown element, ignored");
}

TEST(RenderRobustness, PrimitivesItCannotDrawAreReported) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kGeneralizedDrawingPrimitive, Data().word(1).word(1).point(5, 5).string(""));
    cgmrender::RenderReport report;
    renderRaster(builder.endPicture().finish(), kSmall, &report);
    EXPECT_TRUE(hasWarning(report, "GENERALIZED DRAWING PRIMITIVE: this primitive is not drawn"))
        << joined(report.warnings);
}

TEST(RenderRobustness, AShortPolylineDrawsThePointsItHas) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kLineWidth, Data().real(10));
    // Two whole points and half of a third.
    builder.add(element::kPolyline, Data().point(20, 50).point(180, 50).word(7));
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200, &report);
    // The line runs along y = 50 from x = 20 to 180, so the middle pixel shows that the two whole
    // points were used.
    EXPECT_FALSE(near(pixel(raster, 100, 50), kWhite, 60));
    // Two points of two 16-bit words and one word more: 4 + 4 + 2 = 10 bytes.
    EXPECT_TRUE(hasWarning(report, "POLYLINE: data length 10")) << joined(report.warnings);
}

// Each picture is covered by a single colour, so one pixel is enough to tell which of them was
// drawn.
Bytes twoPictures() {
    MetafileBuilder builder;
    for (const int colour : {2, 4}) {
        builder.beginPicture(0, 0, 200, 100);
        builder.add(element::kInteriorStyle, Data().word(1));
        builder.add(element::kFillColour, Data().byte(colour));
        builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));
        builder.endPicture();
    }
    return builder.finish();
}

TEST(RenderPictures, ThePictureOptionChoosesAmongSeveral) {
    const Bytes metafile = twoPictures();
    cgmrender::RenderReport report;
    EXPECT_EQ(pixel(renderRaster(metafile, kSmall, &report, 1), 10, 10), kRed);
    // The count covers the whole metafile, although only the first picture was drawn.
    EXPECT_EQ(report.pictures, 2);
    EXPECT_EQ(pixel(renderRaster(metafile, kSmall, &report, 2), 10, 10), kBlue);
    EXPECT_TRUE(report.warnings.empty()) << joined(report.warnings);
    // Pictures are numbered from 1, so 3 is the first number past the end.
    EXPECT_FALSE(render(metafile, report, 3));
    EXPECT_EQ(report.error, "the metafile holds 2 pictures; there is no picture 3");
}

TEST(RenderPictures, NothingToDrawIsAnError) {
    cgmrender::RenderReport report;
    EXPECT_FALSE(render({}, report));
    EXPECT_EQ(report.error, "the metafile holds no picture");
    MetafileBuilder builder;
    builder.add(element::kBeginPicture, Data().string("no body"));
    // Uses bytes() without endPicture or finish, so the metafile stops right after BEGIN PICTURE.
    EXPECT_FALSE(render(builder.bytes(), report));
    EXPECT_EQ(report.error, "picture 1 ends before its body begins");
}

TEST(RenderPictures, AttributesStartAfreshInEachPicture) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // The first picture turns colour 1 red and sets the interior style. Each setting would show in
    // the second picture if it were carried over.
    builder.add(element::kColourTable, Data().byte(1).rgb(255, 0, 0));
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.endPicture();
    builder.beginPicture(0, 0, 200, 100);
    builder.add(element::kRectangle, Data().point(0, 0).point(200, 100));  // hollow, in the default colour 1
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200, nullptr, 2);
    // A white middle shows that the interior style went back to hollow.
    EXPECT_EQ(pixel(raster, 100, 50), kWhite);
    // The outline lies on the edge of the raster and may be blended, hence the wide tolerance. A
    // red left over from the first picture would still fail, being 255 away from black in one
    // channel.
    EXPECT_TRUE(near(pixel(raster, 0, 50), kBlack, 130)) << pixel(raster, 0, 50);
}

// A picture with real VDC: fixed-point extent, then 32-bit floating point
// coordinates in the body.
MetafileBuilder realVdcPicture() {
    MetafileBuilder builder;
    builder.add(element::kVdcType, Data().word(1));
    builder.add(element::kBeginPicture, Data().string("real"));
    // Written before the precision changes, so the extent is in fixed point.
    builder.add(element::kVdcExtent, Data().real(0).real(0).real(200).real(100));
    builder.add(element::kBeginPictureBody);
    // From here on coordinates are floating point with 9 + 23 = 32 bits, so elements added by the
    // caller need their data from floats().
    builder.add(element::kVdcRealPrecision, Data().word(0).word(9).word(23));
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(element::kFillColour, Data().byte(2));
    return builder;
}

// Writes the bit pattern of each float as two words, high half first: 100.0f is 0x42C80000 and
// becomes 0x42C8, 0x0000. Copying the bits also carries NaN and infinity through.
Data floats(std::initializer_list<float> values) {
    Data data;
    for (const float value : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        data.word(static_cast<int>(bits >> 16)).word(static_cast<int>(bits & 0xFFFF));
    }
    return data;
}

TEST(RenderRobustness, NonFiniteCoordinatesAreNotDrawn) {
    MetafileBuilder builder = realVdcPicture();
    builder.add(element::kRectangle, floats({NAN, 0, 100, 100}));
    builder.add(element::kCircle, floats({100, 50, INFINITY}));
    // A sound rectangle after the two bad elements shows that drawing goes on.
    builder.add(element::kRectangle, floats({150, 25, 190, 75}));
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200, &report);
    EXPECT_EQ(pixel(raster, 50, 50), kWhite);
    EXPECT_EQ(pixel(raster, 170, 50), kRed);
    EXPECT_TRUE(hasWarning(report, "RECTANGLE: coordinates are not finite")) << joined(report.warnings);
    EXPECT_TRUE(hasWarning(report, "CIRCLE: a length is not finite")) << joined(report.warnings);
}

// name becomes the last part of the test's name; warning is only a piece of the expected text, as
// hasWarning searches for it.
struct DegenerateCase {
    const char* name;
    cgmformat::ElementCode code;
    Data data;
    const char* warning;
};

class RenderDegenerate : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(RenderDegenerate, IsReportedAndSkipped) {
    const DegenerateCase& c = GetParam();
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // Coordinates after this take two words each, which is why the case data is built with
    // longPoint and not with Data().point.
    builder.add(element::kVdcIntegerPrecision, Data().word(32));  // so that far-off points can be written
    builder.add(element::kInteriorStyle, Data().word(1));
    builder.add(c.code, c.data);
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200, &report);
    EXPECT_TRUE(hasWarning(report, c.warning)) << joined(report.warnings);
    // A skipped element must leave no trace, not even a stray edge pixel.
    EXPECT_EQ(countPixels(raster, wholeRaster(raster), notColour(kWhite)), 0);
}

// Writes each coordinate as two words, high half first: 1 << 30 becomes 0x4000, 0x0000. The cast
// to unsigned keeps the high half of a negative number within 0 to 0xFFFF; -1 gives 0xFFFF twice.
Data longPoint(int32_t x, int32_t y) {
    return Data()
        .word(static_cast<int>(static_cast<uint32_t>(x) >> 16))
        .word(x & 0xFFFF)
        .word(static_cast<int>(static_cast<uint32_t>(y) >> 16))
        .word(y & 0xFFFF);
}

Data longPoints(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    Data data;
    for (const auto& [x, y] : points) data.raw(longPoint(x, y).bytes());
    return data;
}

// Each case breaks one rule. FarOff has a corner at x = 2^30 in a picture 200 wide. Both diameters
// of FlatEllipse lie along y = 50. ZeroRadius ends in two zero words, one 32-bit radius. The three
// corners of FlatCellArray share the line x = y. TinyPolygon has two points. The names must be
// unique and made of letters and digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Geometry, RenderDegenerate,
    ::testing::Values(
        DegenerateCase{"FarOff", element::kRectangle, longPoints({{0, 0}, {1 << 30, 50}}),
                       "lie far outside the picture"},
        DegenerateCase{"FlatEllipse", element::kEllipse, longPoints({{100, 50}, {140, 50}, {60, 50}}),
                       "ELLIPSE: the conjugate diameters are parallel"},
        DegenerateCase{"ZeroRadius", element::kCircle, longPoints({{100, 50}}).raw(Data().word(0).word(0).bytes()),
                       "CIRCLE: radius is not positive"},
        DegenerateCase{"FlatCellArray", element::kCellArray,
                       longPoints({{10, 10}, {50, 50}, {30, 30}}).word(1).word(1).word(8).word(1).byte(1).byte(0),
                       "CELL ARRAY: its corners do not span an area"},
        DegenerateCase{"TinyPolygon", element::kPolygon, longPoints({{10, 10}, {20, 20}}),
                       "POLYGON: fewer than three points"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderRobustness, HugeCharactersAreNotDrawn) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    // 300 times the height of the picture, yet still within a signed 16-bit word.
    builder.add(element::kCharacterHeight, Data().word(30000));
    builder.add(element::kText, Data().point(10, 10).word(1).string("H"));
    cgmrender::RenderReport report;
    const cgmrender::Raster raster = renderRaster(builder.endPicture().finish(), 200, &report);
    EXPECT_TRUE(hasWarning(report, "TEXT: characters far larger than the page")) << joined(report.warnings);
    EXPECT_EQ(countPixels(raster, wholeRaster(raster), notColour(kWhite)), 0);
}

TEST(RenderRobustness, WarningsAreCappedWithACount) {
    MetafileBuilder builder;
    builder.beginPicture(0, 0, 200, 100);
    for (int i = 0; i < 500; ++i) builder.add(kUnknownPrimitive);
    cgmrender::RenderReport report;
    renderRaster(builder.endPicture().finish(), kSmall, &report);
    // 500 elements give one warning each: 200 are listed and one last line counts the other 300.
    // ASSERT is needed because back() on an empty list is undefined.
    ASSERT_EQ(report.warnings.size(), 201u);
    EXPECT_EQ(report.warnings.back(), "300 more warnings not listed");
}

}  // namespace
}  // namespace cgmtest
