/* A host written in C against the public header alone: it opens a target,
 * sends an object of every type code, collects the metafile in memory and
 * checks that every block it handed out came back. The header's record
 * layouts are pinned at compile time (c_host_layout.h). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_host_layout.h"
#include "cgmtarget.h"

/* The build passes the project's version, which names the shared library:
 * the header must state the same. */
#ifdef CGMTARGET_PROJECT_VERSION_MAJOR
PIN_CHECK(version_major, CGMTARGET_VERSION_MAJOR == CGMTARGET_PROJECT_VERSION_MAJOR);
/* Each part has its own typedef, so a failing build names the part that differs, here
   pinned_version_minor. */
PIN_CHECK(version_minor, CGMTARGET_VERSION_MINOR == CGMTARGET_PROJECT_VERSION_MINOR);
PIN_CHECK(version_patch, CGMTARGET_VERSION_PATCH == CGMTARGET_PROJECT_VERSION_PATCH);
#endif

/* Blocks from hostAllocate and hostAllocateCleared that hostFree has not yet taken back. The count
   runs on through all tests and is never reset, so main can expect 0 at the end. */
static long liveBlocks;
/* Palettes are counted apart from blocks because they come and go through their own pair of
   operations. */
static long livePalettes;
/* A running total over all tests: 2 after emptyPicture, 47 after everyTypeCode. */
static long released;

static void* hostAllocate(HostServices* services, size_t size) {
    (void)services;
    ++liveBlocks;
    return malloc(size);
}

static void* hostAllocateCleared(HostServices* services, size_t count, size_t size) {
    (void)services;
    ++liveBlocks;
    return calloc(count, size);
}

static void hostFree(HostServices* services, void* block) {
    (void)services;
    /* A null block was never handed out, so freeing one must not lower the count. */
    if (block != NULL) --liveBlocks;
    free(block);
}

/* The objects sent are local variables of the tests, so there is nothing to free here and a
   release is only counted. */
static void hostRelease(HostServices* services, DrawObject* object) {
    (void)services;
    (void)object;
    ++released;
}

static Palette* hostAllocatePalette(HostServices* services, int32_t n) {
    /* The entries follow the fixed part at three bytes a colour: with the 4-byte fixed part, 2
       colours take 4 + 6 = 10 bytes. They start as zero. */
    Palette* palette = (Palette*)calloc(1, sizeof(Palette) + 3 * (size_t)n);
    (void)services;
    if (palette == NULL) return NULL;
    palette->count = n;
    ++livePalettes;
    return palette;
}

/* Allocates through hostAllocatePalette, so a copy counts as a live palette and needs its own
   hostFreePalette. A failed allocation comes back as NULL with nothing copied. */
static Palette* hostDuplicatePalette(HostServices* services, const Palette* palette) {
    Palette* copy = hostAllocatePalette(services, palette->count);
    if (copy != NULL) memcpy(copy->entries, palette->entries, 3 * (size_t)palette->count);
    return copy;
}

/* Takes palettes made by the two functions above only. The shared palette of makeSharedRecords was
   never counted, and passing it here would bring the count to -1. */
static void hostFreePalette(HostServices* services, Palette* palette) {
    (void)services;
    if (palette != NULL) --livePalettes;
    free(palette);
}

/* This host has no font map, whatever location and format are asked for, which is why
   hostCloseFontMap has nothing to close. */
static void* hostOpenFontMap(HostServices* services, const char* location, const char* format) {
    (void)services;
    (void)location;
    (void)format;
    return NULL;
}

static const char* hostMapFontName(HostServices* services, void* fontMap, char* name) {
    (void)services;
    (void)fontMap;
    (void)name;
    return NULL;
}

static void hostCloseFontMap(HostServices* services, void* fontMap) {
    (void)services;
    (void)fontMap;
}

/* What hostPrepare puts into the next target. A test that wants another profile sets both
   variables before startTrgCGM and puts them back afterwards. */
static int32_t preparedProfile = CGM_PROFILE_EXACT;
static const ProfileDescription* preparedDescription;

static int hostPrepare(PictureInfo* picture, CgmTarget* target) {
    (void)picture;
    /* The engine callbacks below ignore their handle, so the target itself serves as one. */
    target->engine = target;
    target->profile = preparedProfile;
    target->profileDescription = preparedDescription;
    return 1;
}

static int engineParam(void* engine, int32_t code, int32_t value) {
    (void)engine;
    (void)code;
    (void)value;
    return 1;
}

static int engineA(void* engine, int32_t value) {
    (void)engine;
    (void)value;
    return 1;
}

static int engineB(void* engine) {
    (void)engine;
    return 1;
}

/* The sink must stay the first member: the library is given its address, and sinkWrite casts that
   back to the whole MemorySink. The tests keep their instances static, which takes the 64 KiB off
   the stack and leaves beginOutput and endOutput null. */
typedef struct MemorySink {
    OutputSink sink;
    unsigned char bytes[1 << 16];
    size_t used;
} MemorySink;

static int sinkWrite(OutputSink* sink, const uint8_t* data, size_t length) {
    MemorySink* memory = (MemorySink*)sink;
    /* A write that does not fit is refused whole, leaving bytes and used as they were; one that
       fills the array exactly still passes. */
    if (memory->used + length > sizeof memory->bytes) return 0;
    memcpy(memory->bytes + memory->used, data, length);
    memory->used += length;
    return 1;
}

/* Fills exactly rowBytes bytes, 4 for the image of fillPayload. It returns 0 where hostPrepare and
   the engine callbacks return 1, and everyTypeCode still expects the image object to succeed. */
static int32_t fetchRow(ImageParams* image, uint8_t* row) {
    memset(row, 0x5A, (size_t)image->rowBytes);
    return 0;
}

static int failures;

/* Records a failure and carries on, so a test has to return by itself when it cannot go on, as
   each does after a null target. */
static void expect(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "c_host: %s\n", what);
        ++failures;
    }
}

/* The library receives only the address of the header and reaches the parameters behind it, so the
   union must directly follow. One variable of this type can carry any of the payloads. */
struct AnyObject {
    DrawObject header;
    union {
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
};

static PointList* points;
static Palette* palette;

static void makeSharedRecords(void) {
    static const int32_t xy[6] = {0, 0, 100, 50, 200, 0};
    /* count is in points, not coordinates: 3 points are 6 integers, 24 bytes behind the fixed
       part. */
    points = (PointList*)malloc(sizeof(PointList) + sizeof xy);
    points->count = 3;
    memcpy(points->xy, xy, sizeof xy);
    palette = (Palette*)malloc(sizeof(Palette) + 6);
    palette->count = 2;
    memcpy(palette->entries, "\0\0\0\377\377\377", 6);
}

/* Fills a payload that the handler of the type can read. */
static void fillPayload(struct AnyObject* object, int32_t type) {
    /* Clears the whole union, so a type without a case below goes out with null pointers and zero
       values. Fields set before the call are lost; webcgmStructure fills in its structure
       afterwards. */
    memset(object, 0, sizeof *object);
    object->header.type = type;
    switch (type) {
        case OBJ_POLYLINE: object->params.polyline.points = points; break;
        case OBJ_POLYGON: object->params.polygon.points = points; break;
        case OBJ_POLYMARKER: object->params.polymarker.points = points; break;
        case OBJ_PALETTE: object->params.palette.colours = palette; break;
        case OBJ_TEXT: object->params.textString.string = "C host"; break;
        case OBJ_APPEND_TEXT: object->params.appendText.string = "!"; break;
        case OBJ_IMAGE:
            /* The sizes must agree: 4 columns of 8 bits make the 4 bytes of rowBytes. */
            object->params.image.columns = 4;
            object->params.image.rows = 3;
            object->params.image.bitsPerPixel = 8;
            object->params.image.rowBytes = 4;
            object->params.image.colours = palette;
            object->params.image.fetchRow = fetchRow;
            break;
        default: break;
    }
}

/* The values are given by position and must follow the field order of HostServices. The three
   zeros are engineValue7, engineValue16 and engineValue33, and engineB stands twice, for
   engineSetupB and engineSetupC. */
static HostServices services = {hostAllocate,
                                hostAllocateCleared,
                                hostFree,
                                hostRelease,
                                hostAllocatePalette,
                                hostDuplicatePalette,
                                hostFreePalette,
                                hostOpenFontMap,
                                hostMapFontName,
                                hostCloseFontMap,
                                0,
                                0,
                                0,
                                hostPrepare,
                                engineParam,
                                engineA,
                                engineB,
                                engineB};

/* Returned by value, so a test can change its own copy, as missingOperation does with services.
   Fields not set here are null or zero; the frame runs from 0,0 to 640,480. */
static PictureInfo makePicture(void) {
    PictureInfo picture;
    memset(&picture, 0, sizeof picture);
    picture.metafileName = "M";
    picture.pictureName = "P";
    picture.kind = 2;
    picture.frame.x2 = 640;
    picture.frame.y2 = 480;
    picture.services = &services;
    return picture;
}

static void emptyPicture(void) {
    static MemorySink memory;
    PictureInfo picture = makePicture();
    struct AnyObject object;
    CgmTarget* target;
    memory.sink.writeOutput = sinkWrite;
    memory.used = 0;
    target = startTrgCGM(&memory.sink, &picture, NULL);
    expect(target != NULL, "startTrgCGM failed");
    if (target == NULL) return;
    expect(target->signature == CGM_TARGET_SIGNATURE, "signature");
    /* An ignored object still returns 1, and the exact byte count below would show anything it
       wrote. */
    fillPayload(&object, 7);
    expect(putCGMobject(target, &object.header) == 1, "ignored object");
    fillPayload(&object, OBJ_END);
    expect(putCGMobject(target, &object.header) == 2, "end object");
    shutDownCGMtrg(target);
    expect(memory.used == 174, "empty picture is 174 bytes");
    /* The header word 0x0022 holds class 0, element 1 and a parameter length of 2: the string's
       length byte, 1, and its one letter. */
    expect(memory.bytes[0] == 0x00 && memory.bytes[1] == 0x22 && memory.bytes[2] == 0x01 && memory.bytes[3] == 'M',
           "BEGIN METAFILE first");
    /* Two elements without parameters: 0x00A0 is class 0, element 5, and 0x0040 is class 0,
       element 2. */
    expect(memcmp(memory.bytes + memory.used - 4, "\x00\xA0\x00\x40", 4) == 0, "END PICTURE, END METAFILE last");
}

static void everyTypeCode(void) {
    static MemorySink memory;
    PictureInfo picture = makePicture();
    struct AnyObject object;
    CgmTarget* target;
    int32_t type;
    memory.sink.writeOutput = sinkWrite;
    memory.used = 0;
    target = startTrgCGM(&memory.sink, &picture, NULL);
    expect(target != NULL, "startTrgCGM failed");
    if (target == NULL) return;
    /* Runs past both ends of the handler table, so out of range codes are covered too. The end
       codes are left out because either would finish the metafile early. */
    for (type = -5; type <= 40; ++type) {
        if (type == OBJ_END || type == OBJ_END_ALT) continue;
        fillPayload(&object, type);
        expect(putCGMobject(target, &object.header) == 1, "object of a type code");
    }
    fillPayload(&object, OBJ_END_ALT);
    expect(putCGMobject(target, &object.header) == 2, "OBJ_END_ALT");
    /* The loop visits 46 codes, skips 2 and so sends 44; the closing OBJ_END_ALT makes 45. Read
       before the shutdown, after which the target must not be used. */
    expect(target->objectCount == 45, "objects counted");
    shutDownCGMtrg(target);
    /* The 45 objects of this test and the 2 of emptyPicture, which therefore has to run first. */
    expect(released == 47, "every object released once");
    expect(memcmp(memory.bytes + memory.used - 4, "\x00\xA0\x00\x40", 4) == 0, "metafile ends");
}

/* A hotspot from C: an S1000D picture whose BEGIN METAFILE is the ICN, with
 * a grobject left open for the end object to close. */
static void webcgmStructure(void) {
    static MemorySink memory;
    static const ProfileDescription description = {CGM_CLAIM_S1000D, "4.1", "c_host", "20260101", "ICN-C-HOST"};
    static const StructureLink link = {"parts.xml", "Parts", "_blank"};
    static const CgmPoint corners[2] = {{0, 0}, {50, 50}};
    static const RegionShape region = {CGM_REGION_RECTANGLE, 2, corners};
    PictureInfo picture = makePicture();
    struct AnyObject object;
    CgmTarget* target;
    /* Set before the start, since hostPrepare copies both into the target while it opens. The
       description is static, so the pointer stays valid after the variables are put back. */
    preparedProfile = CGM_PROFILE_WEBCGM;
    preparedDescription = &description;
    memory.sink.writeOutput = sinkWrite;
    memory.used = 0;
    target = startTrgCGM(&memory.sink, &picture, NULL);
    preparedProfile = CGM_PROFILE_EXACT;
    preparedDescription = NULL;
    expect(target != NULL, "startTrgCGM failed for WebCGM");
    if (target == NULL) return;
    fillPayload(&object, OBJ_BEGIN_STRUCTURE);
    object.params.structure.id = "hot001";
    object.params.structure.structureType = CGM_STRUCTURE_GROBJECT;
    object.params.structure.name = "1";
    object.params.structure.linkCount = 1;
    object.params.structure.links = &link;
    object.params.structure.regionCount = 1;
    object.params.structure.region = &region;
    expect(putCGMobject(target, &object.header) == 1, "begin structure");
    fillPayload(&object, OBJ_END);
    expect(putCGMobject(target, &object.header) == 2, "end object after an open structure");
    shutDownCGMtrg(target);
    /* 0x002B is element 1 with 11 bytes of parameters: the length byte 0x0A and the 10 characters
       of the ICN, 13 bytes with the header word. */
    expect(memcmp(memory.bytes,
                  "\x00\x2B\x0A"
                  "ICN-C-HOST",
                  13) == 0,
           "BEGIN METAFILE holds the ICN");
    /* 0x02E0 is class 0, element 23, END APPLICATION STRUCTURE, which must come before END PICTURE
       although the host sent no object for it. */
    expect(memcmp(memory.bytes + memory.used - 6, "\x02\xE0\x00\xA0\x00\x40", 6) == 0, "structure closed at the end");
}

/* A host that leaves a required operation null gets no target, and nothing
 * is allocated. */
static void missingOperation(void) {
    static MemorySink memory;
    PictureInfo picture = makePicture();
    /* A copy, so the other tests keep the complete table. */
    HostServices partial = services;
    partial.setEngineParam = NULL;
    picture.services = &partial;
    memory.sink.writeOutput = sinkWrite;
    expect(startTrgCGM(&memory.sink, &picture, NULL) == NULL, "start without setEngineParam");
    expect(liveBlocks == 0, "nothing allocated for a missing operation");
}

int main(void) {
    /* Comes first because fillPayload hands out the two shared pointers. They were allocated
       outside the host services, so main frees them directly and they stay out of the counts. */
    makeSharedRecords();
    missingOperation();
    emptyPicture();
    everyTypeCode();
    webcgmStructure();
    expect(liveBlocks == 0, "every block returned");
    expect(livePalettes == 0, "every palette returned");
    free(points);
    free(palette);
    if (failures == 0) printf("c_host: all checks passed\n");
    /* The exit status tells the test runner the result. */
    return failures == 0 ? 0 : 1;
}
