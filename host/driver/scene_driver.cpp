#include "host/driver/scene_driver.h"

#include <vector>

namespace cgmscene {

namespace {

// The picture descriptor for the scene on this host. fontMapSource is the
// storage of the font map record, which must outlive the target.
PictureInfo describePicture(const PictureSettings& settings, cgmhost::ReferenceHost& host,
                            const std::vector<char>& fontMapSource) {
    PictureInfo picture =
        cgmhost::makePicture(host, settings.metafileName.c_str(), settings.pictureName.c_str(), settings.frame);
    picture.kind = settings.kind;
    picture.colourMode = settings.colourMode;
    picture.reals[0] = settings.reals[0];
    picture.reals[1] = settings.reals[1];
    if (!fontMapSource.empty()) picture.fontMapSource = fontMapSource.data();
    return picture;
}

}  // namespace

ConversionResult convertScene(const Scene& scene, const EntryPoints& entry, cgmhost::ReferenceHost& host,
                              OutputSink* sink, const std::function<void()>& objectDone) {
    const PictureSettings& settings = scene.picture;
    host.relativeArcs = settings.relativeArcs ? 1 : 0;
    const std::vector<char> fontMapSource =
        settings.fontMap.empty() ? std::vector<char>{} : cgmhost::makeFontMapSource(settings.fontMap);
    PictureInfo picture = describePicture(settings, host, fontMapSource);
    CgmTarget* target = entry.start(sink, &picture, cgmhost::countProgress);
    if (target == nullptr) return {false, "the plug-in could not open a target for the picture"};
    ConversionResult result{true, {}};
    for (const SceneObject& object : scene.objects) {
        // The plug-in may change words of the object it is given.
        ObjectRecord copy = object.record;
        const int status = entry.put(target, &copy.header);
        if (objectDone) objectDone();
        if (status == 0) {
            result = {false, object.label + ": the plug-in could not write this object"};
            break;
        }
    }
    entry.shutDown(target);
    return result;
}

}  // namespace cgmscene
