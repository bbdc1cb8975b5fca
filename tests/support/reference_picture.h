// A picture that uses every type code of the dispatch table: every attribute
// family, all ten primitives (one point list long enough to be partitioned),
// text in several fonts through a font map, images of every bit depth and row
// order, palettes, application structures if wanted, and the end object. Objects are changed in place by some
// handlers, so each run builds a fresh picture.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cgmtarget.h"

namespace cgmtest {

struct ReferencePictureOptions {
    int32_t colourMode = 0;  // 4: grey-slot mode
    bool includeImages = true;
    // A connected polymarker whose two elements pass the buffer together, a
    // TEXT of 50000 bytes and an APPEND TEXT of 70000 bytes: objects of
    // several elements in the interchange profile and in a failure's path.
    bool longObjects = false;
    // Application structures of every type and attribute around the
    // primitives, the text and the images, the last two left open for the
    // end object to close.
    bool structures = false;
};

class ReferencePicture {
public:
    explicit ReferencePicture(const ReferencePictureOptions& options = {});
    ReferencePicture(const ReferencePicture&) = delete;
    ReferencePicture& operator=(const ReferencePicture&) = delete;

    const std::vector<DrawObject*>& objects() const { return objects_; }
    // A host that sends an image object again starts its row stream over.
    static void rewindRows(DrawObject* image);
    // The font replacements a host's font map should give.
    static std::vector<std::pair<std::string, std::string>> fontReplacements();

private:
    template <class Params>
    Params& add(int32_t type);
    void addAttributes();
    void addPrimitives();
    void addText();
    void addImages();
    void beginStructure(const char* id, int32_t type);
    void beginStructureWithEveryAttribute();
    void endStructure();
    const PointList* pointList(size_t count, int32_t seed);
    const Palette* palette(int32_t count, int32_t seed);
    const FontSpec* font(const char* name, int32_t bold, int32_t italic, int32_t family, int32_t pitch);
    ColourSpec colour(int32_t index) const;

    ReferencePictureOptions options_;
    std::vector<DrawObject*> objects_;
    std::vector<std::unique_ptr<int64_t[]>> storage_;  // every object and record, 8-byte aligned
    std::deque<std::string> strings_;
};

}  // namespace cgmtest
