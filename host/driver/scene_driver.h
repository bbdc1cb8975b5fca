// Drives a target through its three entry points with the objects of a
// scene: the host side of one conversion.
#pragma once

#include <functional>
#include <string>

#include "cgmtarget.h"
#include "host/reference_host.h"
#include "scene/scene.h"

namespace cgmscene {

// The plug-in's entry points, linked in or found with dlsym.
struct EntryPoints {
    CgmTarget* (*start)(OutputSink* sink, PictureInfo* picture, ProgressFn progress);
    int (*put)(CgmTarget* target, DrawObject* object);
    void (*shutDown)(CgmTarget* target);
};

struct ConversionResult {
    bool done = false;
    // Why not, naming the object the plug-in failed on.
    std::string failure;
};

// Opens one target on the host for the scene's picture, sends it a copy of
// every object, calling objectDone after each, and shuts it down. Image
// rows come from the scene through fetchRow; the target polls the host's
// countProgress, which calls host.onProgress when set.
ConversionResult convertScene(const Scene& scene, const EntryPoints& entry, cgmhost::ReferenceHost& host,
                              OutputSink* sink, const std::function<void()>& objectDone = {});

}  // namespace cgmscene
