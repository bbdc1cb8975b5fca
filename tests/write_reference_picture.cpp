// Writes the reference picture, which uses every drawing object type,
// through the plug-in: `write_reference_picture exact|interchange|webcgm 0|4
// OUT.cgm` (profile, colour mode); the WebCGM picture has structures. For checks by other readers.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tests/support/reference_picture.h"
#include "tests/support/test_host.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: write_reference_picture exact|interchange|webcgm 0|4 OUT.cgm\n");
    return 2;
}

}  // namespace

// The host gathers the metafile in memory, and the file is opened only after the target has shut
// down; when no target starts, an existing file of that name stays untouched.
int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const bool interchange = std::strcmp(argv[1], "interchange") == 0;
    const bool webcgm = std::strcmp(argv[1], "webcgm") == 0;
    // "exact" needs no flag of its own: it is what remains when both are false, as the profile
    // choice below relies on.
    if (!interchange && !webcgm && std::strcmp(argv[1], "exact") != 0) return usage();
    const int32_t colourMode = std::strcmp(argv[2], "4") == 0 ? 4 : 0;
    cgmtest::TestHost host;
    host.profile = webcgm ? CGM_PROFILE_WEBCGM : interchange ? CGM_PROFILE_INTERCHANGE : CGM_PROFILE_EXACT;
    for (const auto& [name, replacement] : cgmtest::ReferencePicture::fontReplacements())
        host.fontReplacements[name] = replacement;
    PictureInfo picture = host.picture("reference", "every object type");
    picture.colourMode = colourMode;
    CgmTarget* target = startTrgCGM(host.outputSink(), &picture, nullptr);
    if (target == nullptr) return 3;
    const cgmtest::ReferencePicture reference({colourMode, true, false, webcgm});
    // Each object overwrites the result, so only the value returned for the last one is tested
    // against 2; an empty list would leave 1 and count as a failure.
    int result = 1;
    for (DrawObject* object : reference.objects()) result = putCGMobject(target, object);
    shutDownCGMtrg(target);
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(host.output.data()), static_cast<std::streamsize>(host.output.size()));
    // A failed open or write leaves the stream in a failed state, and flushing brings out errors
    // still hidden by buffering.
    if (result != 2 || !out.flush()) {
        std::fprintf(stderr, "write_reference_picture: the metafile could not be written\n");
        return 3;
    }
    return 0;
}
