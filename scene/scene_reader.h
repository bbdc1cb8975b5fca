// The reader of scene files: turns the JSON tree into the picture settings
// and the object records of a Scene. Internal to the scene library.
//
// Style objects carry state: a field left out of a line, fill, text or marker
// style keeps the value it had in the previous style object of that kind,
// and at first the value the target starts with, so that a scene changes only
// what it names.
#pragma once

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scene/enumerations.h"
#include "scene/field.h"
#include "scene/png_image.h"
#include "scene/scene.h"

namespace cgmscene {

class SceneReader {
public:
    SceneReader(Scene& scene, std::string baseDir, std::string defaultName, const ReadOptions& options);

    // Reads the whole scene, going on after a mistaken picture or object so
    // that every mistake is found; throws FieldError when the scene is not
    // an object of picture and objects. The picture, and then each object,
    // may have been read before, as the parser completed them.
    void read(const Field& root);
    void readPictureOf(const Field& root);
    void readObjectOf(const Field& root, const Json& object, size_t index);
    // What was wrong, in the order found (empty: the scene is good).
    const std::vector<std::string>& mistakes() const { return mistakes_; }
    size_t mistakeCount() const { return mistakeCount_; }

    // The object type names a scene may use, in the order of their codes.
    static std::vector<std::string> objectNames();

    // Values (scene_reader.cpp).
    int32_t sixteenBit(const Field& field) const;
    int32_t sixteenBit(int64_t value, const Field& where) const;
    CgmPoint point(const Field& field) const;
    std::vector<CgmPoint> points(const Field& field) const;
    bool fitsSixteen(int32_t value) const;
    ColourSpec colour(const Field& field) const;
    std::array<uint8_t, 3> rgb(const Field& field) const;
    std::vector<uint8_t> rgbList(const Field& field, size_t most) const;
    // A name of the enumeration or an integer code; codes that reach the
    // metafile as 16-bit values are range-checked like coordinates.
    enum class CodeWidth { k16, k32 };
    int32_t code(const Field& field, const Enumeration& names, CodeWidth width) const;
    int32_t flag(const Field& field) const;
    std::string latin1(const Field& field) const;
    std::string filePath(const Field& field) const;

private:
    using ObjectReaderFn = void (SceneReader::*)(const Field& body, ObjectRecord& record);
    struct ObjectKind {
        const char* name;
        int32_t type;
        ObjectReaderFn read;
    };
    static const ObjectKind kObjectKinds[];

    void readPicture(const Field& picture);
    double pageScale(const Field& field, const CgmFrame& frame) const;
    void readObjects(const Field& objects);
    // group: the begin record of the group that holds entry, null at the top.
    void readObject(const Field& entry, size_t index, const SceneObject* group = nullptr);
    // Reads entry, element index of the list, after the one read before it.
    void readListedObject(const Field& entry, size_t index);
    void endObjects();
    void noteMistake(std::string mistake);
    void startStyles();
    // Runs read, keeping its FieldError as a mistake; false if it failed.
    template <typename Read>
    bool noting(Read read) {
        try {
            read();
            return true;
        } catch (const FieldError& error) {
            noteMistake(error.message);
            return false;
        }
    }

    // Shapes and text (read_shapes.cpp).
    void readEnd(const Field& body, ObjectRecord& record);
    void readPolyline(const Field& body, ObjectRecord& record);
    void readArc(const Field& body, ObjectRecord& record);
    void readEllipticalArc(const Field& body, ObjectRecord& record);
    void readPolygon(const Field& body, ObjectRecord& record);
    void readRectangle(const Field& body, ObjectRecord& record);
    void readCircle(const Field& body, ObjectRecord& record);
    void readEllipse(const Field& body, ObjectRecord& record);
    void readClosedArc(const Field& body, ObjectRecord& record);
    void readClosedEllipticalArc(const Field& body, ObjectRecord& record);
    void readText(const Field& body, ObjectRecord& record);
    void readAppendText(const Field& body, ObjectRecord& record);
    void readPolymarker(const Field& body, ObjectRecord& record);
    const PointList* pointList(const Field& body, uint32_t fewest, const char* fewer);
    // Keeps a warning that what the field describes draws nothing.
    void warnNothingDrawn(const Field& where, const std::string& why) const;
    void warnIfParallel(const Field& body, CgmPoint centre, CgmPoint cd1, CgmPoint cd2) const;
    // The arc points of either form: p1, p2, p3 and the radius.
    struct ArcPoints {
        int32_t form;
        CgmPoint p1, p2, p3;
        int32_t radius;
    };
    ArcPoints arcPoints(const Field& body) const;
    CgmPoint arcEnd(const Field& field, CgmPoint centre) const;
    int32_t closure(const Field& body) const;
    const char* textString(const Field& body);

    // Styles and palettes (read_styles.cpp).
    void readLineStyle(const Field& body, ObjectRecord& record);
    void readFillStyle(const Field& body, ObjectRecord& record);
    void readTextStyle(const Field& body, ObjectRecord& record);
    void readMarkerStyle(const Field& body, ObjectRecord& record);
    void readPalette(const Field& body, ObjectRecord& record);
    const FontSpec* font(const Field& field);
    int32_t attributeByte(const Field& field) const;

    // Groups (read_structure.cpp): the begin record, the group's objects,
    // the end record.
    void readGroup(const Field& body, size_t index, const SceneObject* within);
    void readGroupObjects(const Field& body, const SceneObject& group);
    void readGroupMember(const Field& entry, size_t index, const SceneObject& group);
    // The structure's attributes into spec, which holds what was read when
    // a mistake is thrown.
    void readStructure(const Field& body, StructureSpec& spec);
    void checkPlace(const Field& body, int32_t type) const;
    void checkId(const Field& field, const std::string& id) const;
    // A URI, or a link with its title and behaviour.
    LinkSpec link(const Field& field) const;

    // Images (read_image.cpp): decoded images kept in the scene.
    struct KeptImage {
        int32_t columns = 0;
        int32_t bitsPerPixel = 0;
        const ImageRows* rows = nullptr;
        const Palette* palette = nullptr;  // null for 24 bits
    };
    void readImage(const Field& body, ObjectRecord& record);
    KeptImage keep(DecodedImage image);
    KeptImage imageFromFile(const Field& body);
    DecodedImage inlineImage(const Field& body) const;
    ImageRows inlineRows(const Field& body, int32_t rowBytes) const;
    void spendImageBudget(const Field& where, const KeptImage& image);
    void placeImage(const Field& body, const KeptImage& image, ImageParams& params) const;

    Scene& scene_;
    std::string baseDir_;
    std::string defaultName_;
    ReadOptions options_;
    int32_t colourMode_ = 0;
    // The style objects' state, carried from one object to the next.
    LineAttributes line_{};
    FillAttributes fill_{};
    TextAttributes text_{};
    MarkerAttributes marker_{};
    // PNG files decoded so far, by canonical path and grey palette choice.
    std::map<std::pair<std::string, bool>, KeptImage> decodedFiles_;
    size_t imageBytes_ = 0;              // sent by the images read so far
    std::vector<std::string> mistakes_;  // the first kListedMistakes
    size_t mistakeCount_ = 0;
    bool pictureRead_ = false;
    bool objectsRead_ = false;  // one by one, as the parser completed them
    std::string endPath_;       // the end object read last, which must stay the last one
    // The types of the groups open around the object being read, outermost
    // first, and each id used so far with the index of its group's record.
    std::vector<int32_t> openGroups_;
    std::unordered_map<std::string, size_t> groupIds_;
};

}  // namespace cgmscene
