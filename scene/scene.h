// A scene: a picture descriptor and the stream of drawing objects that a
// scene file describes, laid out as the records the plug-in reads.
//
// The scene owns every record and everything the records point to (point
// lists, palettes, font descriptions, strings, image rows); the pointers stay
// valid as long as the Scene lives. The plug-in changes a few payload words
// of the objects it is given, so a conversion hands it a copy of each record
// (ObjectRecord is trivially copyable) and the scene can be converted again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cgmtarget.h"
#include "host/profile_choice.h"
#include "scene/structure.h"

namespace cgmscene {

// A scene file that cannot be read. Each message names the file and the
// place in it: "bars.json:3:5: ..." for JSON syntax, "bars.json:
// objects[2].arc.radius: ..." for the content. A scene's content reports
// every mistake, one message each: the first kListedMistakes, then "bars.json:
// and N more mistakes"; what() joins them with newlines.
class SceneError : public std::runtime_error {
public:
    explicit SceneError(const std::string& message) : SceneError(std::vector<std::string>{message}) {}
    explicit SceneError(std::vector<std::string> messages);

    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

constexpr size_t kListedMistakes = 20;

// The image bytes one scene sends at most, an image counted each time an
// object uses it (a PNG file named twice is decoded once, but sent twice),
// each counted as the metafile writes its cells.
constexpr size_t kSceneImageBudget = size_t{1} << 30;

struct ReadOptions {
    // Pass values beyond -32768..32767 on to the plug-in, which writes their
    // low 16 bits, instead of refusing them.
    bool wrap = false;
    size_t imageBudget = kSceneImageBudget;  // bytes
    // The metafile writes every cell as three bytes of direct colour (the
    // interchange profile), whatever the image's depth.
    bool directColourCells = false;
};

// What the scene says about the picture. Names are already ISO 8859-1.
struct PictureSettings {
    std::string metafileName;
    std::string pictureName;
    int32_t kind = 1;
    CgmFrame frame{};
    int32_t colourMode = 0;
    double reals[2] = {0.0, 0.0};
    std::string fontMap;  // the font map file; empty for none
    bool relativeArcs = false;
    double millimetresPerUnit = 0.0;  // the real size of a VDC unit; 0 for an abstract picture
    // What the description of a WebCGM-family profile claims, in Latin-1;
    // the command line's texts replace these one by one.
    cgmhost::ClaimDetails description;
};

// The rows of one image in index order: row 0 lies at the P-R edge of the
// cell array. fetchRow hands them out in the order the payload's rowOrder
// asks for.
struct ImageRows {
    int32_t rows = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bytes;
};

// One drawing object as the plug-in receives it: the header and the payload
// of its type, followed by the tool's own fields for the image row callback,
// which finds them from the address of the ImageParams it is given.
struct ObjectRecord {
    DrawObject header;
    union Payload {
        PaletteParams palette;
        LineAttributes line;
        FillAttributes fill;
        TextAttributes text;
        MarkerAttributes marker;
        PolylineParams polyline;
        PolygonParams polygon;
        PolymarkerParams polymarker;
        RectangleParams rectangle;
        CircleParams circle;
        EllipseParams ellipse;
        ArcParams arc;
        ClosedArcParams closedArc;
        EllipticalArcParams ellipticalArc;
        ClosedEllipticalArcParams closedEllipticalArc;
        TextParams textString;
        AppendTextParams appendText;
        ImageParams image;
        StructureParams structure;
    } params;
    const ImageRows* rows;  // images only
    int32_t rowsDelivered;  // rows that fetchRow handed out so far
};

// A record cleared to zero bytes, padding included, with its type code set.
ObjectRecord makeRecord(int32_t type);

// The row callback of every image record: copies the next row of the stream.
int32_t fetchSceneRow(ImageParams* image, uint8_t* row);

// Which row of the image the k-th fetchRow call delivers, for a rowOrder
// code: 0 last row first, 2 the four interlaced passes, other codes first
// row first.
int32_t streamRowIndex(int32_t rowOrder, int32_t rows, int32_t k);

struct SceneObject {
    ObjectRecord record;
    // Where the object stands in the scene: its index in its list of
    // objects and its type name; a null kind for the end object added after
    // the last.
    size_t index = 0;
    const char* kind = nullptr;
    // The group that holds it (the begin record, in the same scene); null
    // for the top-level objects. The end of a group (OBJ_END_STRUCTURE)
    // stands where its group does.
    const SceneObject* group = nullptr;

    // "objects[3] (polyline)", "objects[3].group.objects[1] (polyline)", "the
    // end of objects[3] (group)", for messages.
    std::string label() const;
    // "objects[3].group.objects[1]".
    std::string place() const;
};

class Scene {
public:
    std::string source;  // the file name, for messages
    PictureSettings picture;
    std::deque<SceneObject> objects;      // a deque: grows without copying what it holds
    std::vector<std::string> inputFiles;  // the files the scene names (images, font map)
    // Objects the metafile holds but that draw nothing ("objects[3].circle: a
    // radius of 0 draws nothing"): the first kListedMistakes, and how many.
    std::vector<std::string> warnings;
    size_t warningCount = 0;
    void warn(std::string warning);

    // Storage the records point into; each returns a pointer that lives as
    // long as the scene.
    const PointList* keepPoints(const std::vector<CgmPoint>& points);
    const Palette* keepPalette(const std::vector<uint8_t>& rgb);
    const FontSpec* keepFont(const FontSpec& font);
    const char* keepString(std::string text);
    const ImageRows* keepRows(ImageRows rows);
    // The payload of an OBJ_BEGIN_STRUCTURE record for the structure.
    StructureParams keepStructure(const StructureSpec& structure);

    // Units of work for a progress display: one per object, two per image
    // row (the plug-in polls progress when it fetches a row and when it
    // writes it).
    int64_t progressUnits() const;

private:
    std::deque<std::vector<int32_t>> words_;  // point lists and palettes
    std::deque<FontSpec> fonts_;
    std::deque<std::string> strings_;
    std::deque<ImageRows> images_;
    std::deque<StructureSpec> structures_;
    std::deque<std::vector<StructureLink>> links_;
    std::deque<std::vector<RegionShape>> regions_;
};

// The path that stands for standard input, and its name in messages.
inline constexpr const char* kStandardInput = "-";
inline constexpr const char* kStandardInputName = "standard input";

// Reads a scene file, or standard input for "-". Relative file names inside
// it (images, font map) are taken from the scene file's folder, or from the
// current folder for standard input. Throws SceneError.
std::unique_ptr<Scene> loadScene(const std::string& path, const ReadOptions& options);

// Reads scene text; source names it in messages and baseDir is the folder for
// relative file names (empty: the current folder). Throws SceneError.
std::unique_ptr<Scene> parseScene(const std::string& text, const std::string& source, const std::string& baseDir,
                                  const ReadOptions& options);

// The object type names a scene may use.
std::vector<std::string> sceneObjectNames();

}  // namespace cgmscene
