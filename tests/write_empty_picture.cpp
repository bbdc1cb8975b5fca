// Writes a metafile holding one empty picture through the plug-in and the
// reference host: `write_empty_picture OUT.cgm`.
#include <cstdio>

#include "host/reference_host.h"

// Exit code 2 means bad arguments, 3 a failed open, conversion or close.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_empty_picture OUT.cgm\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 3;
    }
    cgmhost::ReferenceHost host;
    cgmhost::FileSink sink(file);
    PictureInfo picture = cgmhost::makePicture(host, "empty", "picture 1", {0, 0, 640, 480});
    CgmTarget* target = startTrgCGM(&sink.sink, &picture, nullptr);
    // Stays 0 when no target starts, so the test for 2 below covers that failure too.
    int result = 0;
    if (target != nullptr) {
        cgmhost::HostObject<int32_t> end(OBJ_END);
        result = putCGMobject(target, end.get());
        shutDownCGMtrg(target);
    }
    // Closed before the result is tested, so buffered bytes that fail to reach the disk also give
    // exit code 3.
    const bool closed = std::fclose(file) == 0;
    if (result != 2 || !closed) {
        std::fprintf(stderr, "write_empty_picture: the metafile could not be written\n");
        return 3;
    }
    return 0;
}
