// The host's guarantees across the whole library: every allocation and every
// write may fail, and each failure costs exactly the object it hit; refused
// bytes are offered again unchanged; a host that sends the failed object
// again gets the picture of a run without failures; a host that goes on
// gets a sound metafile with every attribute it sent in force, or a target
// that says it is broken and takes nothing more; targets on many threads
// never disturb each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "format/elements.h"
#include "format/start_state.h"
#include "plugin/encoder/buffer.h"
#include "plugin/handlers/font_cache.h"
#include "reader/decoder.h"
#include "reader/validator.h"
#include "tests/support/draw_objects.h"
#include "tests/support/reference_picture.h"
#include "tests/support/test_host.h"

namespace cgmtest {
namespace {

namespace element = cgmformat::element;

struct Variant {
    int32_t colourMode;
    int32_t relativeArcs;
    int32_t profile = CGM_PROFILE_EXACT;
    bool longObjects = true;  // the reference picture's objects of several long elements
    bool structures = false;  // the reference picture's application structures
};

std::string variantName(const ::testing::TestParamInfo<Variant>& info) {
    return std::string(info.param.colourMode == cgm::start::kGreySlotMode ? "GreySlot" : "Index") +
           (info.param.relativeArcs ? "RelativeArcs" : "AbsoluteArcs") +
           (info.param.profile == CGM_PROFILE_INTERCHANGE ? "Interchange" : "") +
           (info.param.profile == CGM_PROFILE_WEBCGM ? "WebCgm" : "") + (info.param.structures ? "Structures" : "");
}

// What the host does after an object returned 0.
enum class AfterFailure { GoOn, SendAgainOnce };

struct RunOptions {
    AfterFailure after = AfterFailure::GoOn;
    int cancelAtPoll = 0;           // the progress poll (from 1) that says stop; 0: never
    std::optional<size_t> leftOut;  // an object the host never sends
    size_t objectsSent = SIZE_MAX;  // only the first objects, then an end object
};

RunOptions cancelling(int poll, AfterFailure after = AfterFailure::GoOn) {
    RunOptions options;
    options.cancelAtPoll = poll;
    options.after = after;
    return options;
}

RunOptions withoutObject(size_t object) {
    RunOptions options;
    options.leftOut = object;
    return options;
}

RunOptions sendingOnly(size_t objects) {
    RunOptions options;
    options.objectsSent = objects;
    return options;
}

// The progress callback's count, reached through the picture's host data.
struct PollScript {
    int polls = 0;
    int stopAt = 0;
};

int scriptedProgress(CgmTarget* target) {
    auto* script = static_cast<PollScript*>(target->hostData);
    return ++script->polls != script->stopAt;
}

struct PictureRun {
    bool opened = false;
    int startAllocations = 0;
    std::vector<int> results;            // the first call for each object
    std::vector<int32_t> failureAfter;   // the target's state after each object
    std::vector<int> allocationsBefore;  // attempts before each object, and after the last
    std::vector<int> writesBefore;       // write calls before each object, and after the last
    std::vector<int> pollsBefore;        // progress polls before each object, and after the last
    std::optional<size_t> sentAgain;     // the object sent a second time
    int secondResult = -1;
    int32_t lastFailure = CGM_FAILURE_NONE;  // the reason of the first object that returned 0
};

bool breaks(int32_t failure) { return failure != CGM_FAILURE_NONE && failure != CGM_FAILURE_AFTER_END; }

PictureRun runReferencePicture(TestHost& host, const Variant& variant, const RunOptions& options = {}) {
    ReferencePicture picture({variant.colourMode, true, variant.longObjects, variant.structures});
    host.relativeArcs = variant.relativeArcs;
    host.profile = variant.profile;
    for (const auto& [from, to] : ReferencePicture::fontReplacements()) host.fontReplacements[from] = to;
    std::vector<char> fontMapSource = {'x', 'x', 'x', 'x', 'f', 'o', 'n', 't', 's', '\0'};
    PictureInfo info = host.picture("reference", "every object", {0, 0, 640, 480});
    info.colourMode = variant.colourMode;
    info.fontMapSource = fontMapSource.data();
    PollScript script{0, options.cancelAtPoll};
    info.hostData = &script;
    PictureRun run;
    CgmTarget* target = startTrgCGM(host.outputSink(), &info, options.cancelAtPoll > 0 ? scriptedProgress : nullptr);
    run.startAllocations = host.allocationAttempts();
    if (target == nullptr) return run;
    run.opened = true;
    std::vector<DrawObject*> objects = picture.objects();
    Object<int32_t> end(OBJ_END);
    if (options.objectsSent < objects.size()) {
        objects.resize(options.objectsSent);
        objects.push_back(end.get());
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        run.allocationsBefore.push_back(host.allocationAttempts());
        run.writesBefore.push_back(host.writes);
        run.pollsBefore.push_back(script.polls);
        const bool sent = !options.leftOut || *options.leftOut != i;
        run.results.push_back(sent ? putCGMobject(target, objects[i]) : 1);
        if (run.results.back() == 0 && !run.sentAgain) {
            run.lastFailure = target->lastFailure;
            if (options.after == AfterFailure::SendAgainOnce) {
                run.sentAgain = i;
                ReferencePicture::rewindRows(objects[i]);
                run.secondResult = putCGMobject(target, objects[i]);
            }
        }
        run.failureAfter.push_back(target->failure);
    }
    run.allocationsBefore.push_back(host.allocationAttempts());
    run.writesBefore.push_back(host.writes);
    run.pollsBefore.push_back(script.polls);
    shutDownCGMtrg(target);
    return run;
}

// The object during which the k-th call (counted from 1) happened.
size_t objectOfCall(const std::vector<int>& callsBefore, int k) {
    for (size_t i = 0; i + 1 < callsBefore.size(); ++i) {
        if (callsBefore[i] < k && k <= callsBefore[i + 1]) return i;
    }
    return callsBefore.size();
}

// ---- the decoded stream --------------------------------------------------

using ElementKey = std::tuple<int, int, Bytes>;  // class, id, data with every partition joined

constexpr std::array<cgmformat::ElementCode, 5> kColourElements = {
    element::kLineColour, element::kMarkerColour, element::kTextColour, element::kFillColour, element::kEdgeColour};
constexpr int kImageRecordKind = 4;
const std::pair<int, int> kTableKey = {-1, 0};

bool isColourElement(int elementClass, int id) {
    return std::any_of(kColourElements.begin(), kColourElements.end(),
                       [&](const auto& code) { return code.elementClass == elementClass && code.id == id; });
}

// A primitive and everything in force where it stands: each attribute
// element last written, colour indexes looked up in the colour table as it
// then stood, and for cell arrays the whole table.
struct PrimitiveInForce {
    ElementKey primitive;
    std::map<std::pair<int, int>, Bytes> inForce;
    bool operator==(const PrimitiveInForce&) const = default;
};

struct DecodedPicture {
    std::vector<ElementKey> elements;
    std::vector<PrimitiveInForce> primitives;
};

class StateTracker {
public:
    void take(const ElementKey& key) {
        const auto& [elementClass, id, data] = key;
        const cgmformat::ElementCode code{elementClass, id};
        if (code == element::kColourTable) return takeTable(data);
        if (elementClass == cgmformat::kPrimitiveClass) return takePrimitive(key);
        if (code == element::kApplicationData && !data.empty()) {
            if (data[0] != kImageRecordKind) attributes_[{elementClass, 1000 + data[0]}] = data;
            return;
        }
        if (elementClass == cgmformat::kAttributeClass || code == element::kColourSelectionMode) {
            attributes_[{elementClass, id}] = data;
        }
    }
    std::vector<PrimitiveInForce> primitives;

private:
    void takeTable(const Bytes& data) {
        if (data.empty()) return;
        for (size_t i = 0; 1 + 3 * i + 2 < data.size() && data[0] + i < 256; ++i) {
            Bytes& slot = table_[data[0] + i];
            slot.assign(data.begin() + 1 + 3 * static_cast<ptrdiff_t>(i),
                        data.begin() + 4 + 3 * static_cast<ptrdiff_t>(i));
        }
    }
    void takePrimitive(const ElementKey& key) {
        PrimitiveInForce entry{key, {}};
        for (const auto& [attribute, data] : attributes_) {
            const bool colour = isColourElement(attribute.first, attribute.second) && data.size() == 1;
            entry.inForce[attribute] = colour ? lookUp(data[0]) : data;
        }
        if (std::get<0>(key) == element::kCellArray.elementClass && std::get<1>(key) == element::kCellArray.id) {
            Bytes whole;
            for (const Bytes& slot : table_) {
                whole.push_back(slot.empty() ? 0 : 1);
                whole.insert(whole.end(), slot.begin(), slot.end());
            }
            entry.inForce[kTableKey] = whole;
        }
        primitives.push_back(entry);
    }
    Bytes lookUp(uint8_t index) const {
        const Bytes& slot = table_[index];
        return slot.empty() ? Bytes{0xEE, index} : slot;  // an index the table never set
    }

    std::map<std::pair<int, int>, Bytes> attributes_;
    std::array<Bytes, 256> table_;
};

DecodedPicture decode(const Bytes& output) {
    std::vector<cgmread::Problem> problems;
    const std::vector<cgmread::Element> elements = cgmread::decodeAll(output, &problems);
    EXPECT_TRUE(problems.empty()) << problems.front().message;
    DecodedPicture picture;
    StateTracker state;
    for (const cgmread::Element& decoded : elements) {
        ElementKey key{decoded.elementClass(), decoded.id(), decoded.raw.data};
        state.take(key);
        picture.elements.push_back(std::move(key));
    }
    picture.primitives = std::move(state.primitives);
    return picture;
}

std::string describe(const std::vector<cgmread::Problem>& problems) {
    return problems.empty() ? "" : problems.front().message + " at " + std::to_string(problems.front().offset);
}

// The index of the first element where two streams differ, or the shorter
// length when one is the beginning of the other.
size_t firstDifference(const std::vector<ElementKey>& a, const std::vector<ElementKey>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// The stream of a host that sent the failed object again: exactly the
// elements of a run without failures, none of them twice.
void expectRepaired(const DecodedPicture& run, const DecodedPicture& clean, const std::string& where) {
    EXPECT_TRUE(run.elements == clean.elements)
        << where << ": " << run.elements.size() << " elements where a run without failures has "
        << clean.elements.size() << ", first difference at element " << firstDifference(run.elements, clean.elements);
}

// The stream of a host that went on after object `failed`: up to it, the
// run without failures; then the failed object's own primitives as far as
// they got; after it, the primitives of a run that never sent it, each with
// every attribute in force either as in that run or as in the run without
// failures (the failed object may have set some of its attributes before it
// failed, and those count as its own).
void expectConfined(const DecodedPicture& run, const DecodedPicture& leftOut, const DecodedPicture& clean,
                    size_t before, const std::string& where) {
    const auto& t = run.primitives;
    ASSERT_GE(t.size(), leftOut.primitives.size()) << where;
    ASSERT_GE(clean.primitives.size(), t.size()) << where;
    const size_t own = t.size() - leftOut.primitives.size();
    const size_t cleanOwn = clean.primitives.size() - leftOut.primitives.size();
    for (size_t i = 0; i < before + own; ++i) {
        EXPECT_TRUE(t[i] == clean.primitives[i]) << where << ": primitive " << i << " before the failure";
    }
    for (size_t i = before + own; i < t.size(); ++i) {
        const PrimitiveInForce& without = leftOut.primitives[i - own];
        const PrimitiveInForce& with = clean.primitives[i - own + cleanOwn];
        EXPECT_TRUE(t[i].primitive == without.primitive) << where << ": primitive " << i;
        std::map<std::pair<int, int>, Bytes> keys = t[i].inForce;
        keys.insert(without.inForce.begin(), without.inForce.end());
        keys.insert(with.inForce.begin(), with.inForce.end());
        for (const auto& [key, unused] : keys) {
            const auto valueIn = [&](const PrimitiveInForce& p) {
                const auto found = p.inForce.find(key);
                return found == p.inForce.end() ? std::optional<Bytes>{} : std::optional<Bytes>{found->second};
            };
            const auto value = valueIn(t[i]);
            EXPECT_TRUE(value == valueIn(without) || value == valueIn(with))
                << where << ": primitive " << i << ", attribute " << key.first << "/" << key.second
                << " is neither the host's before nor after the failed object";
        }
    }
}

// Runs of the same variant without failures, kept per object left out.
class CleanRuns {
public:
    explicit CleanRuns(const Variant& variant) : variant_(variant) {
        TestHost host;
        const PictureRun run = runReferencePicture(host, variant);
        results = run.results;
        writes = host.writes;
        picture = decode(host.output);
    }
    const DecodedPicture& leavingOut(size_t object) {
        auto [entry, added] = leftOut_.try_emplace(object);
        if (added) {
            TestHost host;
            runReferencePicture(host, variant_, withoutObject(object));
            entry->second = decode(host.output);
        }
        return entry->second;
    }
    // The number of primitives written before the object.
    size_t primitivesBefore(size_t object) {
        auto [entry, added] = before_.try_emplace(object);
        if (added) {
            TestHost host;
            runReferencePicture(host, variant_, sendingOnly(object));
            entry->second = decode(host.output).primitives.size();
        }
        return entry->second;
    }

    std::vector<int> results;
    int writes = 0;
    DecodedPicture picture;

private:
    Variant variant_;
    std::map<size_t, DecodedPicture> leftOut_;
    std::map<size_t, size_t> before_;
};

// A broken target takes nothing more: every later object and the end object
// return 0, and the sink hears nothing after the object that broke it.
void expectStopped(const PictureRun& run, const TestHost& host, size_t failing, const std::string& where) {
    for (size_t i = failing + 1; i < run.results.size(); ++i) EXPECT_EQ(run.results[i], 0) << where << ", object " << i;
    EXPECT_EQ(host.writes, run.writesBefore[failing + 1]) << where << ": the sink was called after the break";
    EXPECT_TRUE(breaks(run.failureAfter.back())) << where;
}

// One failure point, seen by both kinds of host.
struct FailurePoint {
    std::string name;
    void (*arm)(TestHost& host, int k);
    int k;
    int cancelAtPoll;
};

void checkFailurePoint(CleanRuns& clean, const Variant& variant, const FailurePoint& point, size_t& failing,
                       int& broken) {
    {
        TestHost host;
        point.arm(host, point.k);
        const PictureRun run = runReferencePicture(host, variant, cancelling(point.cancelAtPoll));
        EXPECT_TRUE(host.balanced()) << point.name;
        const auto first = std::find(run.results.begin(), run.results.end(), 0);
        if (first == run.results.end()) {  // a failure the target tolerates
            EXPECT_TRUE(decode(host.output).elements == clean.picture.elements) << point.name;
            return;
        }
        failing = static_cast<size_t>(first - run.results.begin());
        const std::string where = point.name + ", object " + std::to_string(failing);
        if (breaks(run.failureAfter[failing])) {
            ++broken;
            expectStopped(run, host, failing, where);
        } else if (failing + 1 == run.results.size()) {
            EXPECT_EQ(run.lastFailure, CGM_FAILURE_REFUSED_HAND_OVER) << where << ": the end did not reach the sink";
        } else {
            for (size_t i = failing + 1; i < run.results.size(); ++i) {
                EXPECT_EQ(run.results[i], clean.results[i]) << where << ", object " << i;
            }
            EXPECT_EQ(describe(cgmread::validate(host.output)), "") << where;
            expectConfined(decode(host.output), clean.leavingOut(failing), clean.picture,
                           clean.primitivesBefore(failing), where);
        }
    }
    TestHost host;
    point.arm(host, point.k);
    const PictureRun run =
        runReferencePicture(host, variant, cancelling(point.cancelAtPoll, AfterFailure::SendAgainOnce));
    EXPECT_TRUE(host.balanced()) << point.name;
    const std::string where = point.name + " sent again, object " + std::to_string(failing);
    ASSERT_TRUE(run.sentAgain.has_value()) << where;
    if (breaks(run.failureAfter[*run.sentAgain])) {
        EXPECT_EQ(run.secondResult, 0) << where;
        expectStopped(run, host, *run.sentAgain, where);
        return;
    }
    EXPECT_EQ(run.secondResult, clean.results[*run.sentAgain]) << where;
    for (size_t i = *run.sentAgain + 1; i < run.results.size(); ++i) {
        EXPECT_EQ(run.results[i], clean.results[i]) << where << ", object " << i;
    }
    EXPECT_EQ(describe(cgmread::validate(host.output)), "") << where;
    expectRepaired(decode(host.output), clean.picture, where);
}

class ReliabilityTest : public ::testing::TestWithParam<Variant> {};

TEST_P(ReliabilityTest, EveryAllocationFailureCostsOnlyItsObject) {
    TestHost baselineHost;
    const PictureRun baseline = runReferencePicture(baselineHost, GetParam());
    ASSERT_TRUE(baseline.opened);
    ASSERT_TRUE(baselineHost.balanced());
    const std::string fontCacheEntry = "allocateCleared 1 " + std::to_string(sizeof(FontCacheEntry));
    int swept = 0;
    for (int k = 1;; ++k) {
        TestHost host;
        host.failAllocation = k;
        const PictureRun run = runReferencePicture(host, GetParam());
        EXPECT_TRUE(host.balanced()) << "allocation " << k;
        if (host.injectedFailure.empty()) {
            EXPECT_EQ(run.results, baseline.results) << "no failure injected";
            break;
        }
        ++swept;
        if (k <= baseline.startAllocations) {
            EXPECT_FALSE(run.opened) << "allocation " << k << ": " << host.injectedFailure;
            EXPECT_TRUE(host.output.empty());
            continue;
        }
        ASSERT_TRUE(run.opened) << "allocation " << k;
        const size_t failing = objectOfCall(run.allocationsBefore, k);
        const bool tolerated = host.injectedFailure == fontCacheEntry;  // the font index is still used
        for (size_t i = 0; i < run.results.size(); ++i) {
            const int expected = i == failing && !tolerated ? 0 : baseline.results[i];
            EXPECT_EQ(run.results[i], expected)
                << "allocation " << k << " (" << host.injectedFailure << "), object " << i;
        }
    }
    std::cout << "allocation failure points swept: " << swept << "\n";
}

TEST_P(ReliabilityTest, RefusedWriteIsOfferedAgainUnchanged) {
    TestHost baselineHost;
    const PictureRun baseline = runReferencePicture(baselineHost, GetParam());
    ASSERT_TRUE(cgmread::validate(baselineHost.output).empty());
    const int writes = baselineHost.writes;
    ASSERT_GE(writes, 1);
    int headerFailures = 0;
    for (int k = 1; k <= writes; ++k) {
        TestHost host;
        host.failWrite = k;
        host.keepWrites = true;
        const PictureRun run = runReferencePicture(host, GetParam());
        EXPECT_TRUE(host.balanced());
        ASSERT_EQ(host.refusedSizes.size(), 1u);
        const size_t failing = objectOfCall(run.writesBefore, k);
        const bool broken = breaks(run.failureAfter[failing]);
        for (size_t i = 0; i < run.results.size(); ++i) {
            const int expected = i == failing || (broken && i > failing) ? 0 : baseline.results[i];
            EXPECT_EQ(run.results[i], expected) << "write " << k << ", object " << i;
        }
        if (k < host.writes) {
            const Bytes& refused = host.writeCalls[static_cast<size_t>(k - 1)];
            const Bytes& next = host.writeCalls[static_cast<size_t>(k)];
            ASSERT_GE(next.size(), refused.size()) << "write " << k;
            EXPECT_TRUE(std::equal(refused.begin(), refused.end(), next.begin())) << "write " << k;
        }
        // A hand-over inside a long element cuts that element short: the
        // target says it is broken and its end object fails. Any other
        // refused hand-over was asked for before an element was begun, and
        // the end object that succeeds stands for a well-formed metafile.
        // An image whose colours could not be put back breaks it too.
        if (broken) {
            const bool midElement = run.failureAfter[failing] == CGM_FAILURE_BROKEN_ELEMENT;
            EXPECT_TRUE(midElement || run.failureAfter[failing] == CGM_FAILURE_COLOURS_NOT_RESTORED) << "write " << k;
            if (midElement) {
                EXPECT_EQ(host.refusedSizes[0], 20480u) << "write " << k << ": only a full buffer goes mid-element";
            }
            EXPECT_EQ(run.results.back(), 0) << "write " << k;
        } else {
            EXPECT_EQ(run.lastFailure, CGM_FAILURE_REFUSED_HAND_OVER) << "write " << k;
            if (run.results.back() == 2) {
                EXPECT_EQ(describe(cgmread::validate(host.output)), "") << "write " << k;
            }
            ++headerFailures;
        }
    }
    std::cout << "write failure points swept: " << writes << ", " << headerFailures << " of them before an element\n";
}

TEST_P(ReliabilityTest, SinkThatFailsForGood) {
    TestHost baselineHost;
    const PictureRun baseline = runReferencePicture(baselineHost, GetParam());
    for (int from : {1, 2, baselineHost.writes}) {
        TestHost host;
        host.failWritesFrom = from;
        const PictureRun run = runReferencePicture(host, GetParam());
        EXPECT_TRUE(host.balanced());
        for (size_t i = 0; i < run.results.size(); ++i) {
            const bool handedOver = run.writesBefore[i + 1] > run.writesBefore[i];
            const bool refused = handedOver && run.writesBefore[i + 1] >= from;
            const bool brokenBefore = i > 0 && breaks(run.failureAfter[i - 1]);
            EXPECT_EQ(run.results[i], refused || brokenBefore ? 0 : baseline.results[i])
                << "from write " << from << ", object " << i;
            if (brokenBefore) {
                EXPECT_FALSE(handedOver) << "from write " << from << ", object " << i;
            }
        }
        EXPECT_EQ(run.results.back(), 0) << "from write " << from << ": the end never reached the sink";
    }
}

void failAllocation(TestHost& host, int k) { host.failAllocation = k; }
void failWrite(TestHost& host, int k) { host.failWrite = k; }
void failNothing(TestHost&, int) {}

TEST_P(ReliabilityTest, EveryAllocationFailureIsRepairedBySendingAgainAndConfinedOtherwise) {
    CleanRuns clean(GetParam());
    TestHost counting;
    const PictureRun baseline = runReferencePicture(counting, GetParam());
    const int last = baseline.allocationsBefore.back();
    int broken = 0;
    for (int k = baseline.startAllocations + 1; k <= last; ++k) {
        size_t failing = 0;
        checkFailurePoint(clean, GetParam(), {"allocation " + std::to_string(k), failAllocation, k, 0}, failing,
                          broken);
    }
    EXPECT_EQ(broken, 0) << "a refused allocation never breaks the stream";
    std::cout << "allocation failure points swept with both hosts: " << last - baseline.startAllocations << "\n";
}

TEST_P(ReliabilityTest, EveryRefusedHandOverIsRepairedBySendingAgainAndConfinedOtherwise) {
    CleanRuns clean(GetParam());
    int broken = 0;
    for (int k = 1; k <= clean.writes; ++k) {
        size_t failing = 0;
        checkFailurePoint(clean, GetParam(), {"write " + std::to_string(k), failWrite, k, 0}, failing, broken);
    }
    std::cout << "hand-over failure points swept with both hosts: " << clean.writes << ", " << broken
              << " of them leave the target broken\n";
}

// Only images poll: the long text and polymarker would add nothing but time.
TEST_P(ReliabilityTest, EveryProgressCancelLeavesASoundMetafileAndAUsableTarget) {
    Variant variant = GetParam();
    variant.longObjects = false;
    CleanRuns clean(variant);
    TestHost counting;
    const PictureRun polled = runReferencePicture(counting, variant, cancelling(INT32_MAX));
    const int polls = polled.pollsBefore.back();
    ASSERT_GT(polls, 0);
    int broken = 0;
    for (int k = 1; k <= polls; ++k) {
        size_t failing = 0;
        checkFailurePoint(clean, variant, {"poll " + std::to_string(k), failNothing, 0, k}, failing, broken);
        TestHost host;
        const PictureRun run = runReferencePicture(host, variant, cancelling(k));
        EXPECT_EQ(run.lastFailure, CGM_FAILURE_CANCELLED) << "poll " << k;
        EXPECT_EQ(run.results.back(), 2) << "poll " << k;
    }
    EXPECT_EQ(broken, 0);
    std::cout << "progress cancel points swept with both hosts: " << polls << "\n";
}

TEST_P(ReliabilityTest, NothingIsWrittenAfterTheEnd) {
    TestHost host;
    host.profile = GetParam().profile;
    ReferencePicture picture({GetParam().colourMode});
    PictureInfo info = host.picture();
    info.colourMode = GetParam().colourMode;
    CgmTarget* target = startTrgCGM(host.outputSink(), &info, nullptr);
    ASSERT_NE(target, nullptr);
    Object<int32_t> end(OBJ_END);
    EXPECT_EQ(putCGMobject(target, end.get()), 2);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_NONE);
    const Bytes complete = host.output;
    const int writes = host.writes;
    Object<int32_t> ignored(7);
    std::vector<DrawObject*> later = picture.objects();
    later.push_back(ignored.get());
    later.push_back(end.get());
    for (DrawObject* object : later) {
        EXPECT_EQ(putCGMobject(target, object), 0) << "type " << object->type;
        EXPECT_EQ(target->lastFailure, CGM_FAILURE_AFTER_END);
    }
    EXPECT_EQ(host.writes, writes);
    EXPECT_EQ(host.output, complete);
    EXPECT_EQ(describe(cgmread::validate(host.output)), "");
    shutDownCGMtrg(target);
    EXPECT_TRUE(host.balanced());
}

TEST_P(ReliabilityTest, TargetsOnManyThreadsWriteWhatOneThreadWrites) {
    TestHost single;
    runReferencePicture(single, GetParam());
    constexpr int kThreads = 16;
    std::vector<Bytes> outputs(kThreads);
    std::vector<char> balanced(kThreads);  // not vector<bool>: each thread writes its own byte
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TestHost host;
            runReferencePicture(host, GetParam());
            outputs[static_cast<size_t>(t)] = host.output;
            balanced[static_cast<size_t>(t)] = host.balanced();
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(outputs[static_cast<size_t>(t)] == single.output) << "thread " << t;
        EXPECT_TRUE(balanced[static_cast<size_t>(t)]) << "thread " << t;
    }
}

// ---- long elements and what a failed object leaves behind ----------------

// One row of the host's image: every byte its own index.
int32_t countingRow(ImageParams* image, uint8_t* row) {
    for (int32_t i = 0; i < image->rowBytes; ++i) row[i] = static_cast<uint8_t>(i);
    return 0;
}

struct ImageObject {
    DrawObject header{};
    ImageParams params{};
};

ImageObject image(int32_t rows, int32_t columns, int32_t bitsPerPixel, const Palette* colours) {
    ImageObject object;
    object.header.type = OBJ_IMAGE;
    object.params = {};
    object.params.pX = 0;
    object.params.rX = 100;
    object.params.rY = 100;
    object.params.columns = columns;
    object.params.rows = rows;
    object.params.bitsPerPixel = bitsPerPixel;
    object.params.rowBytes = bitsPerPixel == 24 ? 3 * columns : columns;
    object.params.rowOrder = 1;
    object.params.colours = colours;
    object.params.fetchRow = countingRow;
    return object;
}

// An element longer than the buffer: the first hand-over comes before its
// header, the second inside it.
struct LongElement {
    const char* name;
    int32_t type;
    cgmformat::ElementCode code;
};

constexpr LongElement kLongElements[] = {
    {"AppendTextOf40000Bytes", OBJ_APPEND_TEXT, element::kAppendText},
    {"PartitionedPointList", OBJ_POLYLINE, element::kPolyline},
    {"BandAcrossHandOvers", OBJ_IMAGE, element::kCellArray},
};

class LongElementTest : public ObjectTest, public ::testing::WithParamInterface<LongElement> {
protected:
    LongElementTest() : text(40000, 'a'), points(distinctPoints(10000)) {
        appendText.params = {1, text.c_str()};
        polyline.params = {0, points.get()};
    }
    DrawObject* object() {
        switch (GetParam().type) {
            case OBJ_APPEND_TEXT: return appendText.get();
            case OBJ_POLYLINE: return polyline.get();
            default: return &band.header;
        }
    }
    size_t count(const Bytes& output) const {
        const auto elements = decode(output).elements;
        return static_cast<size_t>(std::count_if(elements.begin(), elements.end(), [&](const ElementKey& key) {
            return cgmformat::ElementCode{std::get<0>(key), std::get<1>(key)} == GetParam().code;
        }));
    }

    std::string text;
    cgmhost::OwnedPointList points;
    Object<AppendTextParams> appendText{OBJ_APPEND_TEXT};
    Object<PolylineParams> polyline{OBJ_POLYLINE};
    ImageObject band = image(1, 10000, 24, nullptr);  // one row of 30000 bytes
    Object<int32_t> end{OBJ_END};
};

TEST_P(LongElementTest, RefusalInsideTheElementBreaksTheTargetForGood) {
    open();
    host.failWrite = host.writes + 2;
    EXPECT_EQ(put(object()), 0);
    EXPECT_EQ(target->failure, CGM_FAILURE_BROKEN_ELEMENT);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_BROKEN_ELEMENT);
    const int writes = host.writes;
    Object<PolylineParams> later(OBJ_POLYLINE);
    later.params = {0, points.get()};
    EXPECT_EQ(put(later.get()), 0);
    EXPECT_EQ(put(object()), 0);
    EXPECT_EQ(put(end.get()), 0) << "a metafile with a cut-short element is never reported complete";
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_BROKEN_ELEMENT);
    EXPECT_EQ(host.writes, writes) << "the sink hears nothing more";
}

TEST_P(LongElementTest, RefusalBeforeTheElementCostsNothingOnceSentAgain) {
    open();
    host.failWrite = host.writes + 1;
    EXPECT_EQ(put(object()), 0);
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_REFUSED_HAND_OVER);
    EXPECT_EQ(put(object()), 1);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_NONE);
    EXPECT_EQ(put(end.get()), 2);
    EXPECT_EQ(describe(cgmread::validate(host.output)), "");
    EXPECT_EQ(count(host.output), 1u);
}

INSTANTIATE_TEST_SUITE_P(Elements, LongElementTest, ::testing::ValuesIn(kLongElements),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- objects of several elements, refused between two of them ------------

// Objects that write more than one element: each refusal before one of
// their elements but the first, sent again, must give exactly the stream of
// a run without failures; a host that goes on gets a sound metafile.
enum class Resent { ConnectedPolymarker, Text, AppendText, IndexedImage, DirectImage };

struct ResentCase {
    const char* name;
    Resent object;
    int32_t profile;
};

constexpr ResentCase kResentCases[] = {
    {"ConnectedPolymarkerOf3000Points", Resent::ConnectedPolymarker, CGM_PROFILE_EXACT},
    {"ConnectedPolymarkerOf3000PointsInterchange", Resent::ConnectedPolymarker, CGM_PROFILE_INTERCHANGE},
    {"TextOf50000BytesInterchange", Resent::Text, CGM_PROFILE_INTERCHANGE},
    {"AppendTextOf70000BytesInterchange", Resent::AppendText, CGM_PROFILE_INTERCHANGE},
    {"IndexedImageOverTheHostsTable", Resent::IndexedImage, CGM_PROFILE_EXACT},
    {"IndexedImageOverTheHostsTableInterchange", Resent::IndexedImage, CGM_PROFILE_INTERCHANGE},
    {"DirectColourImage", Resent::DirectImage, CGM_PROFILE_EXACT},
    {"DirectColourImageInterchange", Resent::DirectImage, CGM_PROFILE_INTERCHANGE},
};

// What the host does once the object returned 0.
enum class Then { SendAgain, GoOn, RefuseAgainThenGoOn, ChangeThenSend, LeaveOut };

// Rows unlike those of countingRow.
int32_t sevensRow(ImageParams* image, uint8_t* row) {
    for (int32_t i = 0; i < image->rowBytes; ++i) row[i] = 7;
    return 0;
}

struct ResentRun {
    int result = -1;  // the object's first call
    int32_t lastFailure = CGM_FAILURE_NONE;
    int32_t failure = CGM_FAILURE_NONE;  // after the failed call
    int64_t done = 0;                    // resumeDone after the failed call
    int32_t owed = 0;                    // coloursOwed after the failed call
    int objectWrites = 0;                // write calls during the object's first call
    int32_t levelBefore = 0;             // bytes pending before the object
    int again = -1;                      // the object sent again, or the next object
    bool refusedAgain = false;           // RefuseAgainThenGoOn with colours owed: the next object refused once
    bool nothingOfItsOwn = true;         // and it wrote nothing
    int end = -1;
    Bytes output;
};

class ResentObjectTest : public ::testing::TestWithParam<ResentCase> {
protected:
    ResentObjectTest()
        : markerPoints(distinctPoints(3000)),
          fillerPoints(distinctPoints(5118)),
          text(50000, 't'),
          appendText(70000, 'a'),
          hostColours(16),
          imageColours(32) {
        for (int32_t i = 0; i < 16; ++i) hostColours.set(i, 10, static_cast<uint8_t>(i), 20);
        for (int32_t i = 0; i < 32; ++i) imageColours.set(i, 200, 0, static_cast<uint8_t>(i));
        // The image rows fill whole bands, so that the restore after the last
        // band (exact) or the colour elements written again (interchange)
        // need a hand-over of their own.
        const bool exact = GetParam().profile == CGM_PROFILE_EXACT;
        indexed = exact ? image(3, 10200, 8, imageColours.get()) : image(2, 3404, 8, imageColours.get());
        // A 24-bit image's palette is never read: a host may leave anything there.
        direct = image(3, 3400, 24, reinterpret_cast<const Palette*>(uintptr_t{8}));
    }

    // The object, or with changed another one built at the same address:
    // other points, another string, other rows.
    DrawObject* object() {
        switch (GetParam().object) {
            case Resent::ConnectedPolymarker: {
                polymarker.params = {1, changed ? otherMarkerPoints.get() : markerPoints.get()};
                return polymarker.get();
            }
            case Resent::Text: {
                textObject.params = {1, {30, 40}, {0, 0}, changed ? otherText.c_str() : text.c_str()};
                return textObject.get();
            }
            case Resent::AppendText: {
                appendObject.params = {1, changed ? otherText.c_str() : appendText.c_str()};
                return appendObject.get();
            }
            case Resent::IndexedImage: {
                indexed.params.fetchRow = changed ? sevensRow : countingRow;
                return &indexed.header;
            }
            default: {
                direct.params.fetchRow = changed ? sevensRow : countingRow;
                return &direct.header;
            }
        }
    }

    // The host's table, colours in force past its end, a polyline of filler
    // points, the object, a polyline and the end.
    ResentRun run(uint32_t filler, int failAt, Then then) {
        TestHost host;
        host.profile = GetParam().profile;
        PictureInfo info = host.picture();
        CgmTarget* target = startTrgCGM(host.outputSink(), &info, nullptr);
        ResentRun result;
        if (target == nullptr) return result;
        Object<PaletteParams> palette(OBJ_PALETTE);
        palette.params = {0, hostColours.get()};
        Object<LineAttributes> line(OBJ_LINE_ATTR);
        line.params = startLineAttributes();
        line.params.colour = colourIndex(20);
        Object<FillAttributes> fill(OBJ_FILL_ATTR);
        fill.params = startFillAttributes();
        fill.params.colour = colourIndex(21);
        fill.params.edgeColour = colourIndex(22);
        Object<MarkerAttributes> marker(OBJ_MARKER_ATTR);
        marker.params = startMarkerAttributes();
        marker.params.colour = colourIndex(23);
        const cgmhost::OwnedPointList fillerList(
            std::vector<CgmPoint>(fillerPoints.get()->xy, fillerPoints.get()->xy + filler));
        Object<PolylineParams> fillerLine(OBJ_POLYLINE);
        fillerLine.params = {0, fillerList.get()};
        for (DrawObject* before : {palette.get(), line.get(), fill.get(), marker.get(), fillerLine.get()}) {
            EXPECT_EQ(putCGMobject(target, before), 1);
        }
        result.levelBefore = target->bufferUsed;
        const int writesBefore = host.writes;
        if (failAt > 0) host.failWrite = writesBefore + failAt;
        changed = then == Then::ChangeThenSend && failAt == 0;
        result.result = then == Then::LeaveOut ? 1 : putCGMobject(target, object());
        result.objectWrites = host.writes - writesBefore;
        result.lastFailure = target->lastFailure;
        result.failure = target->failure;
        result.done = target->resumeDone;
        result.owed = target->coloursOwed;
        Object<PolylineParams> after(OBJ_POLYLINE);
        after.params = {0, afterPoints.get()};
        if (result.owed != 0 && then == Then::RefuseAgainThenGoOn) {
            // Where the owed elements need a hand-over, the sink refuses it.
            const Bytes output = host.output;
            const int32_t used = target->bufferUsed;
            host.failWritesFrom = host.writes + 1;
            const int refused = putCGMobject(target, after.get());
            host.failWritesFrom = 0;
            if (target->coloursOwed != 0) {
                EXPECT_EQ(refused, 0);
                EXPECT_EQ(target->lastFailure, CGM_FAILURE_REFUSED_HAND_OVER);
                EXPECT_EQ(target->coloursOwed, result.owed) << "still owed";
                result.refusedAgain = true;
                result.nothingOfItsOwn = host.output == output && target->bufferUsed == used;
            }
            // Otherwise they went into the buffer, and the polyline may have
            // been refused on its own account.
        }
        if (result.result == 0 && then == Then::SendAgain) result.again = putCGMobject(target, object());
        if (result.result == 0 && then == Then::ChangeThenSend) {
            changed = true;
            result.again = putCGMobject(target, object());
        }
        changed = false;
        const int next = putCGMobject(target, after.get());
        if (then != Then::SendAgain && then != Then::ChangeThenSend) result.again = next;
        Object<int32_t> end(OBJ_END);
        result.end = putCGMobject(target, end.get());
        result.output = host.output;
        shutDownCGMtrg(target);
        EXPECT_TRUE(host.balanced());
        return result;
    }

    // Filler lengths that put the buffer's fill limit anywhere in the last
    // 400 bytes before the object: every short element of the object's
    // front meets the limit with one of them.
    std::vector<uint32_t> fillers() {
        // An empty polyline has a 2-byte header, a longer one 4 bytes and 4 a point.
        const int32_t level = run(0, 0, Then::GoOn).levelBefore + 2;
        std::vector<uint32_t> lengths;
        for (int32_t n = (cgm::kFillLimit - 400 - level) / 4; n <= (cgm::kFillLimit - level) / 4; ++n) {
            lengths.push_back(static_cast<uint32_t>(n));
        }
        return lengths;
    }

    bool changed = false;
    cgmhost::OwnedPointList otherMarkerPoints{distinctPoints(3001)};
    std::string otherText = std::string(60000, 'o');
    cgmhost::OwnedPointList markerPoints;
    cgmhost::OwnedPointList fillerPoints;
    cgmhost::OwnedPointList afterPoints{distinctPoints(3)};
    std::string text;
    std::string appendText;
    TestPalette hostColours;
    TestPalette imageColours;
    ImageObject indexed;
    ImageObject direct;
    Object<PolymarkerParams> polymarker{OBJ_POLYMARKER};
    Object<TextParams> textObject{OBJ_TEXT};
    Object<AppendTextParams> appendObject{OBJ_APPEND_TEXT};
};

TEST_P(ResentObjectTest, SentAgainWritesExactlyWhatIsMissing) {
    int resumed = 0;
    std::set<int64_t> stages;  // how far the failed objects got
    for (uint32_t filler : fillers()) {
        const ResentRun clean = run(filler, 0, Then::SendAgain);
        ASSERT_EQ(clean.result, 1);
        ASSERT_EQ(clean.end, 2);
        const DecodedPicture cleanPicture = decode(clean.output);
        for (int k = 1; k <= clean.objectWrites; ++k) {
            const std::string where = "filler " + std::to_string(filler) + ", write " + std::to_string(k);
            const ResentRun failed = run(filler, k, Then::SendAgain);
            ASSERT_EQ(failed.result, 0) << where;
            if (failed.failure == CGM_FAILURE_BROKEN_ELEMENT) {
                EXPECT_EQ(failed.end, 0) << where;
                continue;
            }
            EXPECT_EQ(failed.failure, CGM_FAILURE_NONE) << where;
            EXPECT_EQ(failed.lastFailure, CGM_FAILURE_REFUSED_HAND_OVER) << where;
            if (failed.done > 0 || failed.owed != 0) {
                ++resumed;
                stages.insert(failed.done);
            }
            EXPECT_EQ(failed.again, 1) << where;
            ASSERT_EQ(failed.end, 2) << where;
            EXPECT_EQ(describe(cgmread::validate(failed.output)), "") << where;
            expectRepaired(decode(failed.output), cleanPicture, where);
        }
    }
    EXPECT_GT(resumed, 0) << "no refusal came between two of the object's elements";
    // Images: refused at their record (exact), and after their last band,
    // at the restore (exact) or the colour elements written again.
    const bool exact = GetParam().profile == CGM_PROFILE_EXACT;
    if (GetParam().object == Resent::IndexedImage || GetParam().object == Resent::DirectImage) {
        EXPECT_EQ(stages.count(0), exact ? 1u : 0u) << "refused at the record";
    }
    if (GetParam().object == Resent::IndexedImage) {
        EXPECT_EQ(stages.count(exact ? 1 + 3 : 2), 1u) << "refused after the last band";
    }
}

// Any other object than the one sent again first puts back the colours a
// failed image owes; refused, it writes nothing of its own and they stay
// owed for the object after it.
TEST_P(ResentObjectTest, AHostThatGoesOnGetsASoundMetafile) {
    int refusedAgain = 0;
    for (const Then then : {Then::GoOn, Then::RefuseAgainThenGoOn}) {
        for (uint32_t filler : fillers()) {
            const ResentRun clean = run(filler, 0, then);
            for (int k = 1; k <= clean.objectWrites; ++k) {
                const std::string where = "filler " + std::to_string(filler) + ", write " + std::to_string(k);
                const ResentRun failed = run(filler, k, then);
                if (failed.failure == CGM_FAILURE_BROKEN_ELEMENT) continue;
                EXPECT_TRUE(failed.nothingOfItsOwn) << where << ": the refused next object wrote something";
                refusedAgain += failed.refusedAgain ? 1 : 0;
                EXPECT_EQ(failed.again, 1) << where;
                ASSERT_EQ(failed.end, 2) << where;
                EXPECT_EQ(describe(cgmread::validate(failed.output)), "") << where;
            }
        }
    }
    const bool owesColours = GetParam().profile == CGM_PROFILE_EXACT &&
                             (GetParam().object == Resent::IndexedImage || GetParam().object == Resent::DirectImage);
    EXPECT_EQ(refusedAgain > 0, owesColours);
}

// The last n elements but the colour tables: an image that failed leaves
// its palette's entries past the host's table in the table, which the next
// image's restore then writes too.
std::vector<ElementKey> withoutColourTables(const std::vector<ElementKey>& elements, size_t n) {
    std::vector<ElementKey> kept;
    for (size_t i = elements.size() - n; i < elements.size(); ++i) {
        const cgmformat::ElementCode code{std::get<0>(elements[i]), std::get<1>(elements[i])};
        if (!(code == element::kColourTable)) kept.push_back(elements[i]);
    }
    return kept;
}

// Another object built at the same address after a failure is not taken
// for the failed one: it is written whole, behind what the failed one wrote
// (and the colours a failed image owes).
TEST_P(ResentObjectTest, AnotherObjectAtTheSameAddressIsWrittenWhole) {
    int changedAfterPart = 0;
    for (uint32_t filler : fillers()) {
        const ResentRun whole = run(filler, 0, Then::ChangeThenSend);
        ASSERT_EQ(whole.end, 2);
        const auto wholeElements = decode(whole.output).elements;
        const size_t tail = wholeElements.size() - decode(run(filler, 0, Then::LeaveOut).output).elements.size() +
                            3;  // the object's elements, the polyline, END PICTURE and END METAFILE
        const int writes = run(filler, 0, Then::SendAgain).objectWrites;
        for (int k = 1; k <= writes; ++k) {
            const std::string where = "filler " + std::to_string(filler) + ", write " + std::to_string(k);
            const ResentRun failed = run(filler, k, Then::ChangeThenSend);
            if (failed.failure == CGM_FAILURE_BROKEN_ELEMENT || (failed.done == 0 && failed.owed == 0)) continue;
            ++changedAfterPart;
            EXPECT_EQ(failed.again, 1) << where;
            ASSERT_EQ(failed.end, 2) << where;
            EXPECT_EQ(describe(cgmread::validate(failed.output)), "") << where;
            const auto elements = decode(failed.output).elements;
            ASSERT_GT(elements.size(), wholeElements.size()) << where << ": the failed object's elements are gone";
            EXPECT_TRUE(withoutColourTables(elements, tail) == withoutColourTables(wholeElements, tail))
                << where << ": the other object is not written whole";
        }
    }
    EXPECT_GT(changedAfterPart, 0);
}

INSTANTIATE_TEST_SUITE_P(Objects, ResentObjectTest, ::testing::ValuesIn(kResentCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ConfinedFailureTest : public ObjectTest {
protected:
    // The picture decoded up to its end; the target stays open.
    DecodedPicture finish() {
        Object<int32_t> end(OBJ_END);
        EXPECT_EQ(put(end.get()), 2);
        EXPECT_EQ(describe(cgmread::validate(host.output)), "");
        return decode(host.output);
    }
    int putPolyline() {
        Object<PolylineParams> polyline(OBJ_POLYLINE);
        polyline.params = {0, points.get()};
        return put(polyline.get());
    }
    cgmhost::OwnedPointList points{distinctPoints(3)};
};

TEST_F(ConfinedFailureTest, FailedImageLeavesTheHostsColourTableInForce) {
    open();
    TestPalette hostColours(16);
    for (int32_t i = 0; i < 16; ++i) hostColours.set(i, 10, static_cast<uint8_t>(i), 20);
    Object<PaletteParams> palette(OBJ_PALETTE);
    palette.params = {0, hostColours.get()};
    ASSERT_EQ(put(palette.get()), 1);
    Object<LineAttributes> line(OBJ_LINE_ATTR);
    line.params.colour = colourIndex(2);
    ASSERT_EQ(put(line.get()), 1);
    TestPalette imageColours(32);
    for (int32_t i = 0; i < 32; ++i) imageColours.set(i, 200, 0, static_cast<uint8_t>(i));
    ImageObject bands = image(3, 10240, 8, imageColours.get());  // one row a band: the second needs a hand-over
    failNextWrite();
    EXPECT_EQ(put(&bands.header), 0);
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_EQ(target->palette->entries[3 * 2], 10) << "the host's table is the target's again";
    ASSERT_EQ(putPolyline(), 1);
    const DecodedPicture picture = finish();
    ASSERT_FALSE(picture.primitives.empty());
    const PrimitiveInForce& last = picture.primitives.back();
    EXPECT_EQ(cgmformat::ElementCode(std::get<0>(last.primitive), std::get<1>(last.primitive)), element::kPolyline);
    EXPECT_EQ(last.inForce.at({element::kLineColour.elementClass, element::kLineColour.id}), (Bytes{10, 2, 20}))
        << "the polyline is drawn in the host's colour 2, not the image's";
}

// In the interchange profile a palette that changes the entry behind a
// colour in force writes the colour element again; refused, it leaves the
// table as it was, and sent again it writes that element.
TEST_F(ConfinedFailureTest, RefusedInterchangePaletteIsRepairedBySendingAgain) {
    host.profile = CGM_PROFILE_INTERCHANGE;
    open();
    Object<LineAttributes> line(OBJ_LINE_ATTR);
    line.params.colour = colourIndex(2);
    ASSERT_EQ(put(line.get()), 1);
    TestPalette hostColours(4);
    for (int32_t i = 0; i < 4; ++i) hostColours.set(i, 10, static_cast<uint8_t>(i), 20);
    Object<PaletteParams> palette(OBJ_PALETTE);
    palette.params = {0, hostColours.get()};
    fillBuffer();
    const Palette* table = target->palette;
    failNextWrite();
    EXPECT_EQ(put(palette.get()), 0);
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_EQ(target->lastFailure, CGM_FAILURE_REFUSED_HAND_OVER);
    EXPECT_EQ(target->palette, table) << "the table is the one before the palette";
    EXPECT_EQ(put(palette.get()), 1);
    ASSERT_EQ(putPolyline(), 1);
    const DecodedPicture picture = finish();
    const PrimitiveInForce& last = picture.primitives.back();
    EXPECT_EQ(last.inForce.at({element::kLineColour.elementClass, element::kLineColour.id}), (Bytes{10, 2, 20}));
}

// A retried attribute after a refused hand-over is written, not lost.
struct RetriedAttribute {
    const char* name;
    void (*set)(LineAttributes& line);
    cgmformat::ElementCode code;
    Bytes inForce;
};

const RetriedAttribute kRetriedAttributes[] = {
    {"LineType", [](LineAttributes& line) { line.type = 2; }, element::kLineType, {0x00, 0x02}},
    {"LineColour", [](LineAttributes& line) { line.colour = colourIndex(3); }, element::kLineColour, {0xEE, 3}},
};

class RetriedAttributeTest : public ConfinedFailureTest, public ::testing::WithParamInterface<RetriedAttribute> {};

TEST_P(RetriedAttributeTest, IsInForceAfterTheRetry) {
    open();
    fillBuffer();
    Object<LineAttributes> line(OBJ_LINE_ATTR);
    line.params.type = 1;
    line.params.width = -1;
    line.params.colour = kUnwrittenColour;
    GetParam().set(line.params);
    failNextWrite();
    EXPECT_EQ(put(line.get()), 0);
    EXPECT_EQ(target->failure, CGM_FAILURE_NONE);
    EXPECT_EQ(put(line.get()), 1);
    ASSERT_EQ(putPolyline(), 1);
    const DecodedPicture picture = finish();
    const PrimitiveInForce& last = picture.primitives.back();
    const auto found = last.inForce.find({GetParam().code.elementClass, GetParam().code.id});
    ASSERT_NE(found, last.inForce.end()) << "the element was lost";
    EXPECT_EQ(found->second, GetParam().inForce);
}

INSTANTIATE_TEST_SUITE_P(Attributes, RetriedAttributeTest, ::testing::ValuesIn(kRetriedAttributes),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Pictures, ReliabilityTest,
                         ::testing::Values(Variant{0, 0}, Variant{0, 1}, Variant{4, 0}, Variant{4, 1},
                                           Variant{0, 0, CGM_PROFILE_INTERCHANGE},
                                           Variant{4, 1, CGM_PROFILE_INTERCHANGE},
                                           Variant{0, 0, CGM_PROFILE_WEBCGM, true, true},
                                           Variant{4, 1, CGM_PROFILE_WEBCGM, true, true},
                                           Variant{0, 1, CGM_PROFILE_INTERCHANGE, true, true}),
                         variantName);

}  // namespace
}  // namespace cgmtest
