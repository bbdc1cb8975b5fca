/*
 * cgmtarget: a picture-conversion output target that writes one binary
 * Computer Graphics Metafile (ISO/IEC 8632-3) per picture.
 *
 * The host opens a target with startTrgCGM, hands it drawing objects one at a
 * time with putCGMobject and closes it with shutDownCGMtrg. Usable from C99
 * and C++.
 *
 * Ownership:
 *  - The host owns the PictureInfo, its strings, the HostServices table, the
 *    OutputSink and every DrawObject with everything it points to. The target
 *    borrows an object for one putCGMobject call and hands it back through
 *    HostServices.releaseObject before that call returns; a few handlers
 *    change words of the object's payload first (documented per record).
 *  - The target owns its CgmTarget record, its output buffer, its copy of the
 *    colour table (palette), its font index cache and a font map that it
 *    opened itself (ownsFontMap). All of them are obtained and returned
 *    through HostServices, the last of them in shutDownCGMtrg.
 *  - Palettes passed in objects stay the host's and are only read.
 *
 * Results: 0 is failure for putCGMobject and for every host operation whose
 * int result the target reads, except the image row callback (FetchRowFn),
 * which fails with -1. putCGMobject returns 1 for an object handled or ignored and 2 once the
 * end of the picture reached the sink; after a 0, CgmTarget.lastFailure and
 * CgmTarget.failure tell why.
 *
 * Threads: the calls for one target must not overlap; distinct targets are
 * independent.
 */
#ifndef CGMTARGET_H
#define CGMTARGET_H

#include <stddef.h>
#include <stdint.h>

/* The version of this interface. The shared library's soname carries the
 * major number (libcgmtarget.so.MAJOR): a change of any record's layout or
 * of an entry point's meaning raises it. */
#define CGMTARGET_VERSION_MAJOR 0
#define CGMTARGET_VERSION_MINOR 1
#define CGMTARGET_VERSION_PATCH 0

#if defined(_WIN32)
#define CGMTARGET_EXPORT __declspec(dllexport)
#else
#define CGMTARGET_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Drawing object type codes: word 0 of every DrawObject. Codes not listed
 * here are accepted and ignored. */
enum {
    OBJ_END = 1,
    OBJ_POLYLINE = 4,
    OBJ_ARC = 5,
    OBJ_ELLIPTICAL_ARC = 6,
    OBJ_POLYGON = 8,
    OBJ_RECTANGLE = 10,
    OBJ_CIRCLE = 12,
    OBJ_ELLIPSE = 13,
    OBJ_CLOSED_ARC = 14,
    OBJ_CLOSED_ELLIPTICAL_ARC = 15,
    OBJ_TEXT = 18,
    OBJ_APPEND_TEXT = 19,
    OBJ_POLYMARKER = 21,
    OBJ_IMAGE = 22,
    OBJ_LINE_ATTR = 28,
    OBJ_FILL_ATTR = 29,
    OBJ_TEXT_ATTR = 30,
    OBJ_MARKER_ATTR = 31,
    OBJ_PALETTE = 32,
    OBJ_END_ALT = 34,
    /* This library's extension, codes the host's own set leaves free: an
     * application structure around the objects between them
     * (StructureParams). Only the WebCGM profile writes them; the others
     * accept them and write nothing, so one stream serves every profile. */
    OBJ_BEGIN_STRUCTURE = 40,
    OBJ_END_STRUCTURE = 41
};

/* The value of CgmTarget.signature while a target is open. */
#define CGM_TARGET_SIGNATURE 8212u

typedef struct CgmTarget CgmTarget;
typedef struct PictureInfo PictureInfo;
typedef struct HostServices HostServices;
typedef struct OutputSink OutputSink;
typedef struct DrawObject DrawObject;
typedef struct FontCacheEntry FontCacheEntry;
typedef struct StructureBook StructureBook;
typedef struct HeldText HeldText;
typedef struct ImageParams ImageParams;

/* ---- helper records ---------------------------------------------------- */

typedef struct CgmPoint {
    int32_t x;
    int32_t y;
} CgmPoint;

typedef struct CgmFrame {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
} CgmFrame;

/* Index mode: bytes[0] is the colour index, bytes 1..3 only take part in
 * comparisons. Grey-slot mode (colourMode 4): red, green, blue, ignored. */
typedef struct ColourSpec {
    uint8_t bytes[4];
} ColourSpec;

#if defined(__cplusplus) && defined(__GNUC__)
/* The two variable-length records end in a flexible array, which C99 has and
 * C++ accepts as an extension. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

/* count entries of red, green, blue bytes, with no padding. */
typedef struct Palette {
    int32_t count;
    uint8_t entries[];
} Palette;

typedef struct PointList {
    uint32_t count;
    CgmPoint xy[];
} PointList;

#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

/* The host's font description, compared and copied as 132 raw bytes.
 * attrs: 0 bold, 1 italic, 2..5 host words, 6 family (2 sans-serif),
 * 7 pitch (2 proportional), 8 charSet (3 symbol). */
typedef struct FontSpec {
    char name[32];
    int32_t attrs[9];
    uint8_t extra[64];
} FontSpec;

/* ---- drawing objects ---------------------------------------------------- */

/* The header of every drawing object; the payload record of its type
 * follows it directly in memory. */
struct DrawObject {
    int32_t type;
    int32_t reserved[3];
};

/* OBJ_PALETTE */
typedef struct PaletteParams {
    int32_t startIndex;
    const Palette* colours;
} PaletteParams;

/* OBJ_LINE_ATTR */
typedef struct LineAttributes {
    int32_t type;
    int32_t width;
    ColourSpec colour;
    int32_t reserved3;
    int32_t auxA;
    int32_t reserved5[2];
    int32_t auxB;
} LineAttributes;

/* OBJ_FILL_ATTR: fill and edge. The target may overwrite colour with
 * altColour (fill code 5) and set edgeVisible to 0 (edge code 0). */
typedef struct FillAttributes {
    int32_t edgeType;
    int32_t edgeWidth;
    ColourSpec edgeColour;
    int32_t edgeVisible;
    int32_t style;
    ColourSpec colour;
    int32_t reserved6[2];
    int32_t pattern;
    int32_t reserved9[5];
    ColourSpec altColour;
} FillAttributes;

/* OBJ_TEXT_ATTR. The target writes the normalised angle back. */
typedef struct TextAttributes {
    ColourSpec colour;
    int32_t height;
    int32_t width;
    int32_t alignH;
    int32_t alignV;
    int32_t path;
    int32_t angle;        /* tenths of a degree */
    const FontSpec* font; /* null: no font change */
} TextAttributes;

/* OBJ_MARKER_ATTR. The target sets size to 0 when the code changes to 0. */
typedef struct MarkerAttributes {
    int32_t type;
    int32_t size;
    int32_t reserved2[2];
    ColourSpec edgeColour;
    int32_t reserved5;
    int32_t style;
    ColourSpec colour;
    int32_t reserved8[8];
    ColourSpec altColour;
} MarkerAttributes;

/* OBJ_POLYLINE */
typedef struct PolylineParams {
    int32_t disjoint;
    const PointList* points;
} PolylineParams;

/* OBJ_POLYGON */
typedef struct PolygonParams {
    const PointList* points;
} PolygonParams;

/* OBJ_POLYMARKER */
typedef struct PolymarkerParams {
    int32_t connect;
    const PointList* points;
} PolymarkerParams;

/* OBJ_RECTANGLE */
typedef struct RectangleParams {
    CgmPoint corner1;
    CgmPoint corner2;
} RectangleParams;

/* OBJ_CIRCLE */
typedef struct CircleParams {
    CgmPoint centre;
    int32_t radius;
} CircleParams;

/* OBJ_ELLIPSE */
typedef struct EllipseParams {
    CgmPoint centre;
    CgmPoint cd1;
    CgmPoint cd2;
} EllipseParams;

/* OBJ_ARC. form 1: centre form (p1 centre, p2 start, p3 end, radius);
 * otherwise three points. With relative arcs, p2 and p3 of the centre form
 * are turned into vectors from p1 in place, once the arc is written: an arc
 * whose call failed is left as it came, so that it can be sent again. */
typedef struct ArcParams {
    int32_t form;
    CgmPoint p1;
    CgmPoint p2;
    CgmPoint p3;
    int32_t radius;
} ArcParams;

/* OBJ_CLOSED_ARC. chord 0: pie closure, otherwise chord. With relative
 * arcs, p2 and p3 of the centre form are turned into vectors from p1 in
 * place, once the arc is written. */
typedef struct ClosedArcParams {
    int32_t form;
    int32_t chord;
    CgmPoint p1;
    CgmPoint p2;
    CgmPoint p3;
    int32_t radius;
} ClosedArcParams;

/* OBJ_ELLIPTICAL_ARC. With relative arcs, start and end become vectors from
 * the centre in place, once the arc is written. */
typedef struct EllipticalArcParams {
    CgmPoint centre;
    CgmPoint cd1;
    CgmPoint cd2;
    CgmPoint start;
    CgmPoint end;
} EllipticalArcParams;

/* OBJ_CLOSED_ELLIPTICAL_ARC. With relative arcs, start and end become
 * vectors from the centre in place, once the arc is written. */
typedef struct ClosedEllipticalArcParams {
    int32_t chord;
    CgmPoint centre;
    CgmPoint cd1;
    CgmPoint cd2;
    CgmPoint start;
    CgmPoint end;
} ClosedEllipticalArcParams;

/* OBJ_TEXT: a NUL-terminated string placed at position. */
typedef struct TextParams {
    int32_t final;
    CgmPoint position;
    int32_t reserved3[2];
    const char* string;
} TextParams;

/* OBJ_APPEND_TEXT */
typedef struct AppendTextParams {
    int32_t final;
    const char* string;
} AppendTextParams;

/* Fills row with the next rowBytes bytes of the host's row stream; -1 on
 * failure. Called with the ImageParams record itself. */
typedef int32_t (*FetchRowFn)(ImageParams* image, uint8_t* row);

/* OBJ_IMAGE: cell array corners P (pX, pY), Q (rX, qY), R (rX, rY). */
struct ImageParams {
    int32_t reserved0;
    int32_t qY;
    int32_t rX;
    int32_t rY;
    int32_t pX;
    int32_t pY;
    int32_t columns;
    int32_t rows;
    int32_t bitsPerPixel; /* 1, 4, 8 or 24 */
    int32_t rowBytes;
    int32_t rowOrder; /* 0 bottom-up, 2 interlaced, other top-down */
    int32_t reserved11;
    const Palette* colours; /* not read for 24 bits */
    int32_t reserved13;
    FetchRowFn fetchRow;
};

/* OBJ_BEGIN_STRUCTURE: the structure types of the WebCGM profile. */
#define CGM_STRUCTURE_GROBJECT 1
#define CGM_STRUCTURE_LAYER 2
#define CGM_STRUCTURE_PARA 3
#define CGM_STRUCTURE_SUBPARA 4
#define CGM_STRUCTURE_GRNODE 5
/* How many structures may be open at once. */
#define CGM_MAX_OPEN_STRUCTURES 32

/* One link of a structure: where it goes, its title and the behaviour of
 * the viewer that follows it ("_self", "_blank", ...). Null title or
 * behaviour: an empty string. */
typedef struct StructureLink {
    const char* destination;
    const char* title;
    const char* behaviour;
} StructureLink;

/* One shape of a pick region, in VDC. A rectangle has 2 points (two
 * corners), an ellipse 3 (the centre and the ends of two conjugate
 * diameters), a polygon at least 3, a polybezier 3n+1 (continuous). */
#define CGM_REGION_RECTANGLE 1
#define CGM_REGION_ELLIPSE 2
#define CGM_REGION_POLYGON 3
#define CGM_REGION_POLYBEZIER 4
typedef struct RegionShape {
    int32_t kind; /* CGM_REGION_... */
    int32_t count;
    const CgmPoint* points;
} RegionShape;

/* visibility and interactivity of a structure */
#define CGM_STATE_UNSTATED 0
#define CGM_STATE_ON 1
#define CGM_STATE_OFF 2

/* OBJ_BEGIN_STRUCTURE opens a structure; OBJ_END_STRUCTURE (no payload)
 * closes the one opened last. Null strings, zero counts, UNSTATED states and
 * a zero hasViewContext give no attribute. The WebCGM profile refuses, with
 * 0 and CGM_FAILURE_UNWRITABLE_OBJECT and nothing written:
 *  - an id that is empty, was used before in the metafile, does not start
 *    with a letter or "_", or holds anything but letters, digits, "_" and
 *    "-" (the characters a link fragment carries unescaped);
 *  - a structure the content model does not allow where it opens: a layer
 *    only at the top; a para at the top, in a layer or in a grobject; a
 *    subpara only in a para; a grobject or grnode at the top, in a layer, a
 *    grobject or a grnode (so a para holds only subparas, a subpara none);
 *    at most CGM_MAX_OPEN_STRUCTURES open at once;
 *  - an attribute its type does not carry: a grnode carries none, a layer
 *    only layerName, layerDescription, visibility and interactivity, a
 *    grobject no layer attribute and no content;
 *  - a region shape with the wrong number of points, a string longer than
 *    32767 bytes, a structure whose elements exceed 20000 bytes;
 *  - OBJ_END_STRUCTURE with no structure open.
 * Structures still open when the end object comes are closed before END
 * PICTURE. Under the ATA GREXCHANGE claim, which has no links, the links
 * are checked but not written. */
typedef struct StructureParams {
    const char* id;
    int32_t structureType; /* CGM_STRUCTURE_... */
    const char* name;
    const char* screentip;
    const char* layerName;
    const char* layerDescription;
    const char* content;
    int32_t visibility;    /* CGM_STATE_... */
    int32_t interactivity; /* CGM_STATE_... */
    int32_t linkCount;
    const StructureLink* links;
    int32_t regionCount;
    const RegionShape* region;
    int32_t hasViewContext;
    CgmFrame viewContext; /* two corners */
} StructureParams;

/* ---- the host's tables --------------------------------------------------- */

/* The host's picture descriptor. The target reads the names, kind, frame,
 * colour mode, font map source, services and host data, and writes the
 * output* fields before prepareTarget. */
struct PictureInfo {
    const char* pictureName;
    const char* metafileName;
    int32_t reserved0;
    int32_t outputCode;
    int32_t kind; /* 2: no FONT LIST, image-size suffix allowed */
    int32_t outputKind;
    double reals[2];
    double outputReals[2];
    CgmFrame frame;
    CgmFrame outputFrame;
    int32_t colourMode; /* 4: grey-slot RGB mode, other: index mode */
    int32_t outputColourMode;
    int32_t reserved1[2];
    /* A host record whose bytes from the fifth on hold a NUL-terminated
     * font map location; may be null. */
    const void* fontMapSource;
    int32_t reserved2[2];
    void* fontMap;
    HostServices* services;
    void* hostData;
};

/* The host's operations. Every one of them must be set, with two
 * exceptions: openFontMap and closeFontMap may be null unless the picture
 * names a font map for the target to open (fontMapSource holds a location
 * and fontMap is null). startTrgCGM returns null, having called nothing,
 * when an operation it needs is missing. The blocks of allocate and
 * allocateCleared must be aligned for any object, as malloc's are: the
 * target keeps pointers and doubles in them. */
struct HostServices {
    void* (*allocate)(HostServices* services, size_t size);
    void* (*allocateCleared)(HostServices* services, size_t count, size_t size);
    void (*freeMemory)(HostServices* services, void* block);
    void (*releaseObject)(HostServices* services, DrawObject* object);
    /* Returns a palette whose count is already n, or null. */
    Palette* (*allocatePalette)(HostServices* services, int32_t n);
    Palette* (*duplicatePalette)(HostServices* services, const Palette* palette);
    void (*freePalette)(HostServices* services, Palette* palette);
    void* (*openFontMap)(HostServices* services, const char* location, const char* format);
    /* Returns a NUL-terminated replacement for name, or null. */
    const char* (*mapFontName)(HostServices* services, void* fontMap, char* name);
    void (*closeFontMap)(HostServices* services, void* fontMap); /* accepts null */
    int32_t engineValue7;
    int32_t engineValue16;
    int32_t engineValue33;
    /* Sets target->engine and, when wanted, target->relativeArcs,
     * target->profile, target->millimetresPerUnit and
     * target->profileDescription; 0 fails the start. */
    int (*prepareTarget)(PictureInfo* picture, CgmTarget* target);
    /* Called once each at the start; their results are not read. */
    int (*setEngineParam)(void* engine, int32_t code, int32_t value);
    int (*engineSetupA)(void* engine, int32_t value);
    int (*engineSetupB)(void* engine);
    int (*engineSetupC)(void* engine);
};

/* A host embeds the sink as the first member of its own sink record.
 * beginOutput is called once at the start; endOutput once in
 * shutDownCGMtrg, and never for a start that failed, even one whose
 * beginOutput succeeded. */
struct OutputSink {
    int (*beginOutput)(OutputSink* sink); /* may be null; 0 fails the start */
    /* Required. Nonzero: every byte taken. 0: nothing taken, offered again
     * later. */
    int (*writeOutput)(OutputSink* sink, const uint8_t* data, size_t length);
    int (*endOutput)(OutputSink* sink); /* may be null; its result is not read */
};

/* Polled while images are written; 0 stops the image. */
typedef int (*ProgressFn)(CgmTarget* target);

typedef int (*PutObjectFn)(CgmTarget* target, DrawObject* object);
typedef void (*ShutDownFn)(CgmTarget* target);

/* ---- the target ---------------------------------------------------------- */

/* What a metafile is written for, chosen by the host in prepareTarget
 * (CgmTarget.profile):
 *  - CGM_PROFILE_EXACT, the value of a cleared target: every host value is
 *    passed on, those the standard cannot carry in private APPLICATION DATA
 *    records, colours as indexes, images switching to direct colour for
 *    their cells; for the host's own reader and stored files.
 *  - CGM_PROFILE_INTERCHANGE: what any conforming reader takes: no private
 *    records, direct colour for the whole picture (each colour element holds
 *    the red, green, blue that the exact file's index stands for), Latin-1
 *    declared as the alternate character set, stroke text precision, no
 *    string longer than one unpartitioned segment; for viewers. */
#define CGM_PROFILE_EXACT 0
#define CGM_PROFILE_INTERCHANGE 1
/* CGM_PROFILE_WEBCGM: the interchange profile's picture as a WebCGM 2.1 (or
 * S1000D, ATA GREXCHANGE) instance: METAFILE VERSION 4 with the version-4
 * element list, the profile's keyword items in METAFILE DESCRIPTION, a FONT
 * LIST whatever the picture's kind, text as RESTRICTED TEXT in a box, and
 * the structures of OBJ_BEGIN_STRUCTURE as application structures. The box
 * comes before the text, so an OBJ_TEXT that is not final is held with the
 * OBJ_APPEND_TEXT pieces after it (16384 bytes at most) and written, in one
 * box for all of them, by its final piece; any other object first writes
 * what is held, not final (the end object: final), and the pieces after it
 * follow as APPEND TEXT. */
#define CGM_PROFILE_WEBCGM 2

/* Which profile a WebCGM-profile metafile claims
 * (ProfileDescription.claim). */
#define CGM_CLAIM_WEBCGM 0
#define CGM_CLAIM_S1000D 1
#define CGM_CLAIM_ATA_GREXCHANGE 2

/* The host's description of the claimed profile, pointed to from
 * CgmTarget.profileDescription; the host keeps it for the target's life.
 * Null edition: "2.1", "4.1", "2.8" for the three claims. Null source or
 * date: no such item. icn: for S1000D, the BEGIN METAFILE string (null:
 * the picture's metafile name). The whole description must fit 254 bytes,
 * or the start fails. */
typedef struct ProfileDescription {
    int32_t claim; /* CGM_CLAIM_... */
    const char* edition;
    const char* source;
    const char* date; /* YYYYMMDD */
    const char* icn;
} ProfileDescription;

/* One open output. The first nine fields, signature to hostData, are the
 * header shared with the host; prepareTarget fills in engine among them,
 * and may set relativeArcs, profile, millimetresPerUnit and
 * profileDescription, which lie further down. Apart from those four, the rest is the target's own state
 * and is not for the host to change. */
struct CgmTarget {
    uint32_t signature;
    OutputSink* sink;
    PictureInfo* picture;
    PutObjectFn putObject;
    ShutDownFn shutDown;
    ProgressFn progress;
    void* engine;
    HostServices* services;
    void* hostData;

    Palette* palette; /* the colour table as last written */
    int32_t objectCount;
    uint8_t* buffer;
    int32_t bufferUsed;

    int32_t edgeType;
    int32_t edgeWidth;
    ColourSpec edgeColour;
    int32_t edgeVisible;
    int32_t fillStyle;
    ColourSpec fillColour;
    int32_t fillPattern;
    int32_t lineType;
    int32_t lineWidth;
    ColourSpec lineColour;
    int32_t lineAuxA;
    int32_t lineAuxB;
    int32_t markerType;
    ColourSpec markerColour;
    int32_t markerSize;
    int32_t relativeArcs;
    int32_t ownsFontMap;
    FontCacheEntry* fontCache;
    ColourSpec textColour;
    int32_t charHeight;
    int32_t textAlignH;
    int32_t textAlignV;
    int32_t textPath;
    int32_t textAngle;
    FontSpec currentFont; /* name and attrs: the font last selected */
    int32_t fontIndex;
    double charExpansion;
    int32_t profile;        /* CGM_PROFILE_..., set by the host in prepareTarget */
    int32_t coloursWritten; /* interchange: one bit per colour element written */

    /* After a failure (CGM_FAILURE_...). failure is the state of the whole
     * target: 0 while it takes objects, otherwise the reason why it takes no
     * more; after an end object that returned 2 it is CGM_FAILURE_AFTER_END.
     * lastFailure is the reason of the latest putCGMobject that returned 0,
     * and 0 again after every object that succeeded. Named fields: a host
     * reads them by name, never by offset. */
    int32_t failure;
    int32_t lastFailure;
    /* 1 while END PICTURE and END METAFILE wait in the buffer for a sink that
     * refused them: the end object sent again only hands them over, and
     * every other object returns 0 with CGM_FAILURE_END_PENDING. */
    int32_t epilogueBuffered;

    /* Set by the host in prepareTarget: the size of one VDC unit in
     * millimetres, for a picture of real size. The interchange profile then
     * writes SCALING MODE metric with this factor; 0 (the value of a cleared
     * target), or anything but a positive finite number, keeps the abstract
     * scale, and the exact profile always keeps it. */
    double millimetresPerUnit;

    /* The object whose elements are only partly in the stream after it
     * failed: a connected polymarker whose POLYLINE the sink refused, a text
     * in pieces whose next APPEND TEXT piece it refused, an image whose next
     * element it refused or whose bands were cancelled. resumeType is its
     * type code (0: none), resumeObject its address, resumeCheck a digest of
     * what it holds (points, string, image fields and rows), resumeDone how
     * far it got: for a polymarker 1 (its POLYMARKER out), for a text the
     * bytes of its string out, for an image its elements out after its
     * colours (the kind-4 record counts as one, then each band). */
    int32_t resumeType;
    const DrawObject* resumeObject;
    uint64_t resumeCheck;
    int64_t resumeDone;
    /* Elements that put back the colours a failed image changed, owed to the
     * stream: bit 0 COLOUR SELECTION MODE indexed, bit 1 COLOUR TABLE of the
     * entries 0 .. coloursOwedCount - 1 of palette (which already holds the
     * table as it stands once they are out). */
    int32_t coloursOwed;
    int32_t coloursOwedCount;

    /* Set by the host in prepareTarget for the WebCGM profile; null: WebCGM
     * 2.1 with no Source or Date item. */
    const ProfileDescription* profileDescription;
    /* The target's own: the open structures and the ids used so far. */
    StructureBook* structures;
    /* The target's own: in the WebCGM profile, a text that is not final
     * with its APPEND TEXT pieces, held until its final piece. */
    HeldText* heldText;
};

/* Reasons of a failure, in CgmTarget.failure and CgmTarget.lastFailure.
 *
 * A failure that leaves the metafile well formed costs its object alone:
 * nothing of the object's unwritten elements is in the stream, every cache
 * holds what was last written, and the same object sent again writes what
 * the failed call did not, and nothing twice. Such a failure shows in
 * lastFailure only.
 *
 * An object that writes several elements and failed after some of them
 * (a connected polymarker, a text the interchange profile writes in pieces,
 * an image) is remembered (CgmTarget.resumeType...): the same object sent
 * again as the very next object, at the same address and holding the same
 * points, string or image fields and rows (a host rewinds the image's row
 * stream), goes on from the first element missing. Any other object first
 * gives it up, and the stream keeps what it wrote: the markers of a
 * polymarker without their connecting line, a text whose last piece is not
 * final, the first bands of an image (a partial image). The stream stays
 * well formed either way.
 *
 * An exact-profile image that failed after changing the colour table or the
 * colour selection mode owes the elements that put them back
 * (CgmTarget.coloursOwed): the same image sent again writes them after its
 * last band; any other object, the end object included, writes them first,
 * and when the sink refuses them returns 0 (REFUSED_HAND_OVER) with nothing
 * of its own written, and they stay owed. CgmTarget.palette already holds
 * the table as it stands once they are out. */
#define CGM_FAILURE_NONE 0
/* The sink refused a hand-over before the next element was begun; the
 * refused bytes stay pending and are offered again by the next write. */
#define CGM_FAILURE_REFUSED_HAND_OVER 1
/* The host refused memory the object needed. */
#define CGM_FAILURE_NO_MEMORY 2
/* The progress callback asked an image to stop: the band in progress was
 * completed, no further band written. The colours are put back before the
 * next object's own elements; the same image sent again goes on from the
 * next band. */
#define CGM_FAILURE_CANCELLED 3
/* The image's fetchRow reported a failure; nothing was written. */
#define CGM_FAILURE_ROW_FETCH 4
/* The object cannot be written as it stands (an image depth, a palette past
 * index 255, a value out of range...); nothing was written. */
#define CGM_FAILURE_UNWRITABLE_OBJECT 5
/* The end of the metafile waits for the sink (epilogueBuffered): the object
 * came after it, so nothing was written; the end object completes it. */
#define CGM_FAILURE_END_PENDING 6
/* A failure that breaks the metafile leaves the target broken: failure keeps
 * the reason, every later object (the end object included) returns 0 without
 * the sink being called, and shutDownCGMtrg still releases everything. The
 * bytes already handed over do not form a metafile. */
/* The sink refused a hand-over inside an element, which stays cut short. */
#define CGM_FAILURE_BROKEN_ELEMENT 16
/* The colours a failed image changed could not be put back for another
 * reason than a refused hand-over (which keeps them owed instead). */
#define CGM_FAILURE_COLOURS_NOT_RESTORED 17
/* Not a fault: the end object completed the metafile (result 2), so nothing
 * more can be written; every later object returns 0. */
#define CGM_FAILURE_AFTER_END 18

/* ---- entry points -------------------------------------------------------- */

/* Opens a target and writes the metafile prologue into its buffer. Returns
 * null on failure, with nothing of the target left allocated or opened and
 * endOutput not called; also, having called nothing, for a null sink or
 * picture, a picture without services, or a missing required operation. */
CGMTARGET_EXPORT CgmTarget* startTrgCGM(OutputSink* sink, PictureInfo* picture, ProgressFn progress);

/* Translates one object and releases it through the host. */
CGMTARGET_EXPORT int putCGMobject(CgmTarget* target, DrawObject* object);

/* Returns everything the target holds. Bytes not yet handed to the sink
 * (no end object) are discarded. */
CGMTARGET_EXPORT void shutDownCGMtrg(CgmTarget* target);

#ifdef __cplusplus
}
#endif

#endif /* CGMTARGET_H */
