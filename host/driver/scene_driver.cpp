#include "host/driver/scene_driver.h"

#include <string>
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

// What the target says about the object it could not write, as a clause
// for the failure message; empty when it gives no reason.
std::string failureReason(int32_t reason) {
    struct Reason {
        int32_t code;
        const char* text;
    };
    static constexpr Reason kReasons[] = {
        {CGM_FAILURE_REFUSED_HAND_OVER, "the output refused the bytes handed to it"},
        {CGM_FAILURE_NO_MEMORY, "the host had no memory to give"},
        {CGM_FAILURE_CANCELLED, "the image was cancelled"},
        {CGM_FAILURE_ROW_FETCH, "the image rows could not be read"},
        {CGM_FAILURE_UNWRITABLE_OBJECT, "the object cannot be written as it stands"},
        {CGM_FAILURE_BROKEN_ELEMENT, "the output refused bytes inside an element, so the metafile is cut short"},
        {CGM_FAILURE_COLOURS_NOT_RESTORED, "the colours that a failed image changed could not be put back"},
        {CGM_FAILURE_AFTER_END, "the metafile had already ended"},
    };
    for (const Reason& known : kReasons) {
        if (known.code == reason) return std::string(" (") + known.text + ")";
    }
    return reason == CGM_FAILURE_NONE ? std::string() : " (failure " + std::to_string(reason) + ")";
}

}  // namespace

ConversionResult convertScene(const Scene& scene, const EntryPoints& entry, cgmhost::ReferenceHost& host,
                              OutputSink* sink, const std::function<void()>& objectDone) {
    const PictureSettings& settings = scene.picture;
    host.relativeArcs = settings.relativeArcs ? 1 : 0;
    host.millimetresPerUnit = settings.millimetresPerUnit;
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
            result = {false, object.label() + ": the plug-in could not write this object" +
                                 failureReason(target->lastFailure)};
            break;
        }
    }
    entry.shutDown(target);
    return result;
}

}  // namespace cgmscene
