// Scenes driven through the entry points: the examples become complete
// metafiles, and the conversion hands the plug-in what a host would.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "format/elements.h"
#include "host/driver/scene_driver.h"
#include "host/reference_host.h"
#include "scene/scene.h"
#include "tests/support/element_walker.h"

namespace {

namespace fs = std::filesystem;

// Converts scenes and checks either the bytes that come out or the calls that go in. The tests on
// the examples use the linked plug-in and split its output with walkElements(). The Conversion
// tests use recording entry points instead, which write no metafile and leave what they were given
// in the global recorder. There SetUp() clears the recorder, run() parses and converts, and the
// test then reads recorder, scene_ and host_.
const cgmscene::EntryPoints kLinkedPlugin{startTrgCGM, putCGMobject, shutDownCGMtrg};

std::vector<std::string> exampleScenes() {
    std::vector<std::string> scenes;
    for (const auto& entry : fs::directory_iterator(fs::path(CGMTARGET_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".json") scenes.push_back(entry.path().string());
    // A directory is listed in no particular order; sorting keeps the order of the tests the same
    // from run to run.
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

// The host is the caller's, so that its counters can be read after the conversion. A failed
// conversion is reported but still returns the bytes written so far.
std::vector<uint8_t> convert(const cgmscene::Scene& scene, cgmhost::ReferenceHost& host) {
    cgmhost::MemorySink sink;
    const cgmscene::ConversionResult result = cgmscene::convertScene(scene, kLinkedPlugin, host, &sink.sink);
    EXPECT_TRUE(result.done) << result.failure;
    return sink.bytes;
}

// Gives the first match, or -1 when there is none, so a check that the index is greater than some
// position also fails for a missing element.
int indexOf(const std::vector<cgmtest::WalkedElement>& elements, int elementClass, int id) {
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].elementClass == elementClass && elements[i].id == id) return static_cast<int>(i);
    return -1;
}

class Example : public testing::TestWithParam<std::string> {};

TEST_P(Example, ConvertsToACompleteMetafile) {
    const auto scene = cgmscene::loadScene(GetParam(), {});
    cgmhost::ReferenceHost host;
    const std::vector<uint8_t> bytes = convert(*scene, host);
    const auto elements = cgmtest::walkElements(bytes);
    ASSERT_TRUE(elements.has_value()) << "the stream splits into whole elements";
    // Stops a short stream here, before the fixed positions at its front and back are indexed
    // below.
    ASSERT_GE(elements->size(), 20u);
    // The prologue: BEGIN METAFILE with the scene's name, METAFILE VERSION,
    // then BEGIN PICTURE and BEGIN PICTURE BODY in that order.
    const cgmtest::WalkedElement& begin = elements->front();
    EXPECT_EQ(std::pair(begin.elementClass, begin.id), std::pair(0, 1));
    // The first data byte is the length of the string, so the name is what follows it. This holds
    // for names below 255 bytes; longer strings use another length form.
    EXPECT_EQ(std::string(begin.data.begin() + 1, begin.data.end()), scene->picture.metafileName);
    EXPECT_EQ(std::pair((*elements)[1].elementClass, (*elements)[1].id), std::pair(1, 1));
    const int picture = indexOf(*elements, 0, 3);
    const int body = indexOf(*elements, 0, 4);
    // Positions 0 and 1 are taken by the two elements checked above, so the picture can begin at 2
    // at the earliest.
    EXPECT_GT(picture, 1);
    EXPECT_GT(body, picture);
    // The epilogue: END PICTURE, END METAFILE, and nothing after them.
    const size_t count = elements->size();
    EXPECT_EQ(std::pair((*elements)[count - 2].elementClass, (*elements)[count - 2].id), std::pair(0, 5));
    EXPECT_EQ(std::pair((*elements)[count - 1].elementClass, (*elements)[count - 1].id), std::pair(0, 2));
    // Whatever the target took from the host must have been given back by the time the conversion
    // returns.
    EXPECT_EQ(host.liveBlocks, 0);
    EXPECT_EQ(host.livePalettes, 0);
}

TEST_P(Example, ConvertsTheSameTwice) {
    // The plug-in rewrites words of some objects; the scene keeps its own.
    const auto scene = cgmscene::loadScene(GetParam(), {});
    cgmhost::ReferenceHost host;
    // Both runs share the scene and the host, so a change that the first leaves behind in either
    // would show up as different bytes.
    EXPECT_EQ(convert(*scene, host), convert(*scene, host));
}

INSTANTIATE_TEST_SUITE_P(Scenes, Example, testing::ValuesIn(exampleScenes()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             // Test names may hold only letters, digits and underscores, so a file
                             // a-b.json gives the name a_b.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(Examples, TogetherUseEveryObjectType) {
    // Types are collected over all the examples together; one example need not hold them all.
    std::set<int32_t> used;
    for (const std::string& path : exampleScenes()) {
        const auto scene = cgmscene::loadScene(path, {});
        for (const cgmscene::SceneObject& object : scene->objects) used.insert(object.record.header.type);
    }
    std::set<int32_t> everyType{
        OBJ_END,       OBJ_POLYLINE,    OBJ_ARC,         OBJ_ELLIPTICAL_ARC, OBJ_POLYGON,
        OBJ_RECTANGLE, OBJ_CIRCLE,      OBJ_ELLIPSE,     OBJ_CLOSED_ARC,     OBJ_CLOSED_ELLIPTICAL_ARC,
        OBJ_TEXT,      OBJ_APPEND_TEXT, OBJ_POLYMARKER,  OBJ_IMAGE,          OBJ_LINE_ATTR,
        OBJ_FILL_ATTR, OBJ_TEXT_ATTR,   OBJ_MARKER_ATTR, OBJ_PALETTE,        OBJ_END_ALT};
    everyType.insert({OBJ_BEGIN_STRUCTURE, OBJ_END_STRUCTURE});
    // Compared as whole sets, so a type the examples use that is absent from the list fails the
    // test too, not only a listed type that no example uses.
    EXPECT_EQ(used, everyType);
}

// ---- a plug-in that records what it is given ---------------------------------

struct Recorder {
    // One entry for each put, the failing one included, so its size is also the index of the next
    // object.
    std::vector<int32_t> types;
    std::vector<std::vector<uint8_t>> imageRows;  // in index order, as the plug-in places them
    // -1 matches no index, so by default nothing fails.
    int failOnObject = -1;                        // the object whose put returns 0
    int32_t failReason = CGM_FAILURE_NONE;        // what the target then says
    bool failStart = false;
    int shutDowns = 0;
    // Its address is what recordStart() hands out as the opened target.
    CgmTarget target{};
    // Copied member by member: a pointer such as services still points at the host's own table.
    PictureInfo picture{};
};
// The entry points get no argument that could lead to a test's own data, so they share this one
// recorder.
Recorder recorder;

CgmTarget* recordStart(OutputSink*, PictureInfo* picture, ProgressFn) {
    // Null is how a start says that no target was opened; the picture is then not recorded.
    if (recorder.failStart) return nullptr;
    recorder.picture = *picture;
    return &recorder.target;
}

// The fetch order of each row order, as the plug-in documents it for eight rows.
std::vector<int32_t> fetchOrder(int32_t rowOrder) {
    // Each value is the row that the next fetch delivers. Order 0 starts with the last row. Order
    // 2 goes in passes over eight rows: 0, then 4, then 2 and 6, then the odd rows.
    if (rowOrder == 0) return {7, 6, 5, 4, 3, 2, 1, 0};
    if (rowOrder == 2) return {0, 4, 2, 6, 1, 3, 5, 7};
    return {0, 1, 2, 3, 4, 5, 6, 7};
}

// fetchRow() is not told which row is wanted; it delivers the next one in the image's row order.
// Writing each result to the index from fetchOrder() therefore puts the rows back in place. The
// image must have eight rows, because fetchOrder() yields the indices 0 to 7 whatever the row
// count is.
void placeRows(ImageParams& image) {
    recorder.imageRows.assign(static_cast<size_t>(image.rows),
                              std::vector<uint8_t>(static_cast<size_t>(image.rowBytes)));
    for (const int32_t index : fetchOrder(image.rowOrder))
        EXPECT_EQ(image.fetchRow(&image, recorder.imageRows[static_cast<size_t>(index)].data()), 0);
}

int recordPut(CgmTarget*, DrawObject* object) {
    // Taken before the push, so it is the zero-based index of this object.
    const int index = static_cast<int>(recorder.types.size());
    recorder.types.push_back(object->type);
    // The object handed over is the header at the start of an ObjectRecord, which is what lets the
    // cast reach the parameters behind it.
    auto* record = reinterpret_cast<cgmscene::ObjectRecord*>(object);
    if (object->type == OBJ_IMAGE) placeRows(record->params.image);
    // Like the target, change a word of the object it was given.
    if (object->type == OBJ_CIRCLE) record->params.circle.radius = -1;
    // Checked after the type was recorded, so a failing object still counts in types.
    if (index == recorder.failOnObject) {
        recorder.target.lastFailure = recorder.failReason;
        return 0;
    }
    return object->type == OBJ_END || object->type == OBJ_END_ALT ? 2 : 1;
}

void recordShutDown(CgmTarget*) { ++recorder.shutDowns; }

const cgmscene::EntryPoints kRecordingPlugin{recordStart, recordPut, recordShutDown};

class Conversion : public testing::Test {
protected:
    // The recorder is global, so without this a test would see the objects and failure settings of
    // the one before.
    void SetUp() override { recorder = Recorder{}; }

    // The picture argument is pasted in right after the frame, so it must be empty or begin with a
    // comma. Failure settings must be made on the recorder before the call.
    cgmscene::ConversionResult run(const std::string& objects, const std::string& picture = "") {
        scene_ = cgmscene::parseScene(
            R"({"picture": {"frame": [0, 0, 10, 10])" + picture + R"(}, "objects": [)" + objects + "]}", "test.json",
            ".", {});
        int done = 0;
        const cgmscene::ConversionResult result =
            cgmscene::convertScene(*scene_, kRecordingPlugin, host_, &sink_.sink, [&done] { ++done; });
        // The callback is counted for a failing object as well. When the start fails, both numbers
        // are 0.
        EXPECT_EQ(done, static_cast<int>(recorder.types.size())) << "objectDone after every object";
        return result;
    }

    // Kept in the fixture so that a test can still look at the scene after run() has returned.
    std::unique_ptr<cgmscene::Scene> scene_;
    cgmhost::ReferenceHost host_;
    cgmhost::MemorySink sink_;
};

TEST_F(Conversion, SendsEveryObjectAndTheEnd) {
    const cgmscene::ConversionResult result = run(R"({"circle": {"centre": [1, 1], "radius": 1}})");
    EXPECT_TRUE(result.done);
    // The scene names only the circle; the end object is added by the reader.
    EXPECT_EQ(recorder.types, (std::vector<int32_t>{OBJ_CIRCLE, OBJ_END}));
    EXPECT_EQ(recorder.shutDowns, 1);
    // recordPut() wrote -1 into the radius it was given, so a 1 here shows that the scene's own
    // record was not touched.
    EXPECT_EQ(scene_->objects[0].record.params.circle.radius, 1) << "the plug-in got a copy";
}

TEST_F(Conversion, DescribesThePicture) {
    run("", R"(, "metafileName": "M", "pictureName": "P", "kind": 2, "colourMode": 4, "reals": [0.5, 2],
        "relativeArcs": true)");
    const PictureInfo& picture = recorder.picture;
    EXPECT_STREQ(picture.metafileName, "M");
    EXPECT_STREQ(picture.pictureName, "P");
    EXPECT_EQ(picture.kind, 2);
    EXPECT_EQ(picture.colourMode, 4);
    EXPECT_EQ(picture.frame.x2, 10);
    EXPECT_EQ(picture.reals[0], 0.5);
    EXPECT_EQ(picture.fontMapSource, nullptr);
    EXPECT_EQ(picture.services, &host_.services.table);
    // The wish for relative arcs reaches the host, not the picture description.
    EXPECT_EQ(host_.relativeArcs, 1);
}

TEST_F(Conversion, ImageRowsLandInPlaceInEveryOrder) {
    for (const char* order : {"bottom-up", "top-down", "interlaced"}) {
        // Called by hand because the loop converts three times within one test; otherwise the
        // types would pile up and the objectDone count in run() would no longer match.
        SetUp();
        // Row i holds the bytes 16i and 16i + 1: row 3 is "3031", which is 48 and 49. A row that
        // lands in the wrong place is therefore recognised by its values.
        run(R"({"image": {"columns": 2, "bitsPerPixel": 8, "palette": ["#000000"], "rowOrder": ")" +
            std::string(order) + R"(", "hex": ["0001", "1011", "2021", "3031", "4041", "5051", "6061", "7071"]}})");
        ASSERT_EQ(recorder.imageRows.size(), 8u) << order;
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(recorder.imageRows[i], (std::vector<uint8_t>{uint8_t(16 * i), uint8_t(16 * i + 1)})) << order;
    }
}

TEST_F(Conversion, StopsAtTheObjectThePluginFailsOn) {
    recorder.failOnObject = 1;
    const cgmscene::ConversionResult result = run(R"({"circle": {"centre": [1, 1], "radius": 1}},
        {"polyline": {"points": [[0, 0], [1, 1]]}}, {"circle": {"centre": [1, 1], "radius": 1}})");
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.failure, "objects[1] (polyline): the plug-in could not write this object");
    // The circle and the polyline; the third object is never put. The target is still shut down
    // once.
    EXPECT_EQ(recorder.types.size(), 2u);
    EXPECT_EQ(recorder.shutDowns, 1);
}

TEST_F(Conversion, FailureMessageCarriesTheTargetsReason) {
    recorder.failOnObject = 0;
    // With a reason set, the message gains the part in parentheses; the test above leaves the
    // reason at none and gets the bare sentence.
    recorder.failReason = CGM_FAILURE_BROKEN_ELEMENT;
    const cgmscene::ConversionResult result = run(R"({"polyline": {"points": [[0, 0], [1, 1]]}})");
    EXPECT_EQ(result.failure,
              "objects[0] (polyline): the plug-in could not write this object (the output refused bytes inside an "
              "element, so the metafile is cut short)");
}

TEST_F(Conversion, ReportsATargetThatDoesNotOpen) {
    recorder.failStart = true;
    const cgmscene::ConversionResult result = run("");
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.failure, "the plug-in could not open a target for the picture");
    // Nothing was opened, so there is nothing to shut down.
    EXPECT_EQ(recorder.shutDowns, 0);
}

// A blank page becomes a scene of nothing but its end: a whole metafile of
// one empty picture, no drawing element in it.
TEST(BlankScene, ConvertsToAnEmptyPicture) {
    const auto scene =
        cgmscene::parseScene(R"({"picture": {"frame": [0, 0, 10, 10]}, "objects": []})", "blank.json", ".", {});
    cgmhost::ReferenceHost host;
    const auto elements = cgmtest::walkElements(convert(*scene, host));
    ASSERT_TRUE(elements.has_value());
    using namespace cgmformat::element;
    EXPECT_GT(indexOf(*elements, kBeginPictureBody.elementClass, kBeginPictureBody.id), 0);
    // A missing END PICTURE gives -1 and fails as well, since a stream with the picture body found
    // above has more than one element.
    EXPECT_EQ(indexOf(*elements, kEndPicture.elementClass, kEndPicture.id), static_cast<int>(elements->size()) - 2)
        << "END PICTURE, then END METAFILE";
    const int primitives = kPolyline.elementClass;  // the class of every graphical primitive
    for (const cgmtest::WalkedElement& element : *elements)
        EXPECT_NE(element.elementClass, primitives) << "a graphical primitive, id " << element.id;
}

TEST(ConversionProgress, ImageRowsReachTheHostsHook) {
    const auto scene = cgmscene::parseScene(R"({"picture": {"frame": [0, 0, 10, 10]}, "objects": [
        {"image": {"columns": 1, "bitsPerPixel": 8, "palette": ["#000000"], "hex": ["00", "01", "02"]}}]})",
                                            "test.json", ".", {});
    cgmhost::ReferenceHost host;
    int64_t polls = 0;
    host.onProgress = [&polls] { ++polls; };
    cgmhost::MemorySink sink;
    cgmscene::convertScene(*scene, kLinkedPlugin, host, &sink.sink);
    // The hook must run once for each call the host counts, and the calls may not exceed the units
    // the scene announced, or a progress display would run past its end.
    EXPECT_EQ(polls, host.progressCalls);
    EXPECT_LE(polls, scene->progressUnits());
}

}  // namespace
