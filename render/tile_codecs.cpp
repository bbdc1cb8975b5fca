/*
 * Turns the encoded cells of one tile into a vector of plain values, and reports the outcome as a
 * TileResult. Bitmaps and run lengths are read with a BitReader, row by row. Fax and LZW streams
 * take a detour: wrapInTiff puts a small TIFF file around them in memory and readStrip has libtiff
 * decode its one strip. JPEG and PNG go to libjpeg and spng and come out as premultiplied 32-bit
 * pixels. Buffers are sized from the TileShape passed in, so callers must bound the shape first.
 * No state outlives a call.
 */
#include "render/tile_codecs.h"

#include <jpeglib.h>
#include <spng.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "format/enumerations.h"
#include "reader/byte_reader.h"

namespace cgmrender {
namespace {

namespace compression = cgmformat::tile_compression;

// ---- bitmaps and run lengths -----------------------------------------------

// The bits of one row of packed values.
uint64_t rowBits(TileShape shape, const CellPacking& packing) {
    // Widened to 64 bits before multiplying, so that the product is not formed in a narrower type.
    // 10 columns of 3 values of 8 bits give 240.
    return static_cast<uint64_t>(shape.columns) * static_cast<uint64_t>(packing.valuesPerCell) *
           static_cast<uint64_t>(packing.bitsPerValue);
}

// Bits consumed so far, worked out from what is left: 4 bytes with 20 bits left put the reader at
// bit 12.
uint64_t bitPosition(const cgmread::BitReader& reader, std::span<const uint8_t> data) {
    return data.size() * 8 - reader.bitsLeft();
}

// Reads and drops bits up to the next multiple of padding from the start of
// the stream; false when the data ends first.
bool skipPadding(cgmread::BitReader& reader, std::span<const uint8_t> data, int64_t padding) {
    // Padding of 0 or 1 means that rows follow each other without a gap.
    if (padding <= 1) return true;
    const uint64_t at = bitPosition(reader, data);
    const auto boundary = static_cast<uint64_t>(padding);
    // The outer remainder turns a full boundary into zero. With a boundary of 16, position 13
    // leaves 3 bits to drop, and position 16 gives 16 % 16 = 0 rather than 16.
    uint64_t left = (boundary - at % boundary) % boundary;
    // Tested before any read, so a failed call leaves the reader where it was.
    if (left > reader.bitsLeft()) return false;
    for (uint32_t ignored = 0; left > 0;) {
        // A single read delivers at most 32 bits, while the padding may be wider than that.
        const int take = left > 32 ? 32 : static_cast<int>(left);
        reader.read(take, ignored);
        left -= static_cast<uint64_t>(take);
    }
    return true;
}

bool validPacking(const CellPacking& packing) {
    // A value has to fit the uint32_t it is read into, and the divisions by bitsPerValue need it
    // to be non-zero. The count width is checked for plain bitmaps too, although only
    // expandRunLength reads counts.
    return packing.bitsPerValue >= 1 && packing.bitsPerValue <= 32 && packing.valuesPerCell >= 1 &&
           packing.rowPadding >= 0 &&
           (packing.countBits == 8 || packing.countBits == 16 || packing.countBits == 24 || packing.countBits == 32);
}

std::string describe(TileShape shape) {
    return std::to_string(shape.rows) + " rows of " + std::to_string(shape.columns) + " cells";
}

// ---- libtiff over bytes in memory ------------------------------------------

struct MemoryFile {
    std::vector<uint8_t> bytes;
    // The read position. A seek may leave it past the end, which readFile treats as the end of the
    // data.
    uint64_t at = 0;
};

// The handle is the MemoryFile address that readStrip passes to TIFFClientOpenExt, so that object
// must outlive the TIFF.
MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t readFile(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = fileOf(handle);
    // Testing the position first also keeps the subtraction below from wrapping when a seek went
    // past the end.
    if (size <= 0 || file.at >= file.bytes.size()) return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), file.bytes.size() - file.at);
    std::memcpy(buffer, file.bytes.data() + file.at, count);
    file.at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekFile(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = fileOf(handle);
    // Offsets are unsigned, so a negative one arrives as a huge number and the addition wraps back
    // to the intended position. A whence other than SEEK_CUR or SEEK_END counts from the start.
    const uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
    file.at = base + offset;
    return file.at;
}

// Nothing to release: the bytes belong to the caller's MemoryFile, not to the TIFF handle.
int closeFile(thandle_t) { return 0; }
toff_t sizeOfFile(thandle_t handle) { return fileOf(handle).bytes.size(); }

int mapFile(thandle_t handle, void** base, toff_t* size) {
    // libtiff gets a pointer straight into the vector, so the bytes must not be resized or moved
    // while the TIFF is open.
    MemoryFile& file = fileOf(handle);
    *base = file.bytes.data();
    *size = file.bytes.size();
    return 1;
}

void unmapFile(thandle_t, void*, toff_t) {}

// The first message libtiff gives, error or warning, kept for the warning.
struct TiffMessages {
    // Any text here makes readStrip fail, even if libtiff also returned a full count of bytes.
    std::string error;
    // Text here leaves the result good, with the message passed on as a warning.
    std::string warning;
};

void keepFirst(std::string& kept, const char* format, va_list arguments) {
    // Later messages are often consequences of the first, so only the first is kept. Text beyond
    // 255 characters is cut off.
    if (!kept.empty()) return;
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    kept = text;
}

int keepError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    keepFirst(static_cast<TiffMessages*>(user)->error, format, arguments);
    // A non-zero return tells libtiff that the message is dealt with, so its global handler does
    // not print it as well.
    return 1;
}

int keepWarning(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    keepFirst(static_cast<TiffMessages*>(user)->warning, format, arguments);
    return 1;
}

// TIFF tags of the one-strip file wrapped around a stream.
constexpr uint16_t kImageWidth = 256;
constexpr uint16_t kImageLength = 257;
constexpr uint16_t kBitsPerSample = 258;
constexpr uint16_t kCompression = 259;
constexpr uint16_t kPhotometric = 262;
constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kSamplesPerPixel = 277;
constexpr uint16_t kRowsPerStrip = 278;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kT4Options = 292;
// Field types: a short value takes 16 bits, a long one 32.
constexpr uint16_t kShortType = 3;
constexpr uint16_t kLongType = 4;

struct TiffField {
    uint16_t tag;
    uint32_t value;
};

void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    // Highest byte first: 0x0102 written as 2 bytes gives 01 and then 02.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A big-endian TIFF of one image file directory, fields in ascending tag
// order, its one strip the stream: header, directory, then the strip.
std::vector<uint8_t> wrapInTiff(std::span<const TiffField> fields, std::span<const uint8_t> strip) {
    constexpr uint32_t kHeaderBytes = 8;
    // The strip starts after the 8-byte header, a 2-byte field count, 12 bytes per field and a
    // 4-byte link to the next directory. Nine fields give 8 + 2 + 108 + 4 = 122. A change to the
    // layout written below has to be matched here.
    const auto stripAt = static_cast<uint32_t>(kHeaderBytes + 2 + 12 * fields.size() + 4);
    std::vector<uint8_t> file = {'M', 'M', 0, 42};
    putBigEndian(file, kHeaderBytes, 4);
    putBigEndian(file, static_cast<uint32_t>(fields.size()), 2);
    for (const TiffField& field : fields) {
        // Tags not listed here are written as 32-bit values, so a new tag that must be short has
        // to be added.
        const bool isShort = field.tag == kBitsPerSample || field.tag == kCompression || field.tag == kPhotometric ||
                             field.tag == kSamplesPerPixel;
        putBigEndian(file, field.tag, 2);
        putBigEndian(file, isShort ? kShortType : kLongType, 2);
        putBigEndian(file, 1, 4);
        // The offset depends on the number of fields, so it is filled in here and the value the
        // caller gives for this tag is ignored.
        const uint32_t value = field.tag == kStripOffsets ? stripAt : field.value;
        if (isShort) {
            // The value slot is 4 bytes wide and a short one sits at its start, so the zeros come
            // after it. Written as one 32-bit number, the value would land in the wrong half.
            putBigEndian(file, value, 2);
            putBigEndian(file, 0, 2);
        } else {
            putBigEndian(file, value, 4);
        }
    }
    // A zero link ends the chain of directories.
    putBigEndian(file, 0, 4);
    file.insert(file.end(), strip.begin(), strip.end());
    return file;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// Decodes the one strip of the file into exactly out.size() bytes.
TileResult readStrip(MemoryFile& file, std::vector<uint8_t>& out, const char* coding) {
    // Declared before the options and the TIFF, hence destroyed after them: the handlers hold its
    // address and may still be called while the TIFF closes.
    TiffMessages messages;
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return TileResult::failure("no memory to decode its " + std::string(coding) + " data");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), keepWarning, &messages);
    // What libtiff may take at once: the output and the stream, and a little.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                        static_cast<tmsize_t>(out.size() + file.bytes.size()) + (1 << 20));
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(
        "tile", "r", &file, readFile, refuseWrite, seekFile, closeFile, sizeOfFile, mapFile, unmapFile, options.get()));
    const auto failed = [&](const std::string& why) {
        return TileResult::failure("its " + std::string(coding) + " data cannot be decoded (" + why + ")");
    };
    if (!tiff) return failed(messages.error.empty() ? "libtiff refused it" : messages.error);
    // The size passed caps what libtiff writes into the output buffer.
    const tmsize_t got = TIFFReadEncodedStrip(tiff.get(), 0, out.data(), static_cast<tmsize_t>(out.size()));
    // A reported error counts even if bytes were delivered, since they may then be wrong.
    if (got < 0 || !messages.error.empty())
        return failed(messages.error.empty() ? "the data ends early" : messages.error);
    // Fewer bytes than asked for is a failure too, so a caller that sees success has a completely
    // filled buffer.
    if (static_cast<size_t>(got) != out.size()) return failed("the data ends early");
    if (!messages.warning.empty())
        return {true, "its " + std::string(coding) + " data is damaged (" + messages.warning + ")"};
    return {};
}

constexpr uint32_t kTiffFax3 = 3;
constexpr uint32_t kTiffFax4 = 4;
constexpr uint32_t kTiffLzw = 5;
constexpr uint32_t kMinIsWhite = 0;
constexpr uint32_t kMinIsBlack = 1;
// Set for T.4 two-dimensional data only; decodeFax leaves the options at 0 for one-dimensional
// data.
constexpr uint32_t kTwoDimensional = 1;  // T4Options bit 0

// Streams larger than a TIFF strip can hold are refused.
constexpr size_t kLargestStream = size_t{1} << 31;

// Used for messages only. Any type other than the two named falls to the two-dimensional text.
const char* faxName(int type) {
    switch (type) {
        case compression::kT6: return "T.6";
        case compression::kT4OneDimensional: return "T.4 one-dimensional";
        default: return "T.4 two-dimensional";
    }
}

// ---- JPEG --------------------------------------------------------------------

struct JpegErrors {
    // Must stay the first member: the callbacks get a pointer to the manager and cast it to the
    // whole JpegErrors.
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    char warning[JMSG_LENGTH_MAX] = {};
};

// libjpeg requires that its error_exit not return. The message is formatted before the jump, while
// the library's error details are at hand, and control resumes at the setjmp in runJpeg.
[[noreturn]] void jpegFailed(j_common_ptr info) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Corrupt data is a warning (level -1); keep the first.
void jpegMessage(j_common_ptr info, int level) {
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    // Levels from 0 up are trace messages and are dropped.
    if (level < 0 && errors->warning[0] == '\0') info->err->format_message(info, errors->warning);
}

uint32_t premultiplied(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    // Adding 127 rounds to the nearest value: channel 200 at alpha 128 gives (25600 + 127) / 255 =
    // 100. Alpha 255 leaves a channel unchanged and alpha 0 makes it 0.
    const auto scale = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
    // Alpha takes the top byte, followed by red, green and blue.
    return alpha << 24 | scale(red) << 16 | scale(green) << 8 | scale(blue);
}

// The decompression between setjmp and the end, with nothing of C++ in its
// frame that a jump from libjpeg would skip.
bool runJpeg(jpeg_decompress_struct& info, JpegErrors& errors, std::span<const uint8_t> data, TileShape shape,
             uint32_t* pixels, std::vector<uint8_t>& row) {
    // Returns 0 when first called, and 1 when jpegFailed jumps back here. The frame of runJpeg
    // must still be active then, so libjpeg calls that can fail on the data belong below this
    // line.
    if (setjmp(errors.jump) != 0) return false;
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    // The pixel and row buffers are sized from the tile, not from the image, so a differing size
    // has to be turned away before any scanline is written.
    if (info.image_width != shape.columns || info.image_height != shape.rows) {
        std::snprintf(errors.message, sizeof errors.message, "the image is %u by %u, the tile %lld by %lld",
                      info.image_width, info.image_height, static_cast<long long>(shape.columns),
                      static_cast<long long>(shape.rows));
        return false;
    }
    // Known once the header is read, and tested before jpeg_start_decompress does the costly work.
    if (info.progressive_mode) {
        std::snprintf(errors.message, sizeof errors.message, "progressive, not baseline");
        return false;
    }
    // Asks for three bytes per pixel, which the size of the row buffer and the indexing below rely
    // on.
    info.out_color_space = JCS_RGB;
    // 16 bytes per cell and 1 MiB on top: a tile of 256 by 256 cells gets 1 MiB + 1 MiB = 2 MiB.
    info.mem->max_memory_to_use = static_cast<long>(shape.cells()) * 16 + (1 << 20);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {row.data()};
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const uint32_t y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        for (size_t x = 0; x < static_cast<size_t>(shape.columns); ++x) {
            pixels[y * static_cast<size_t>(shape.columns) + x] =
                premultiplied(row[3 * x], row[3 * x + 1], row[3 * x + 2], 255);
        }
    }
    // If the loop stopped before the last row, libjpeg raises an error here, and the tile fails
    // through the jump instead of passing as complete.
    jpeg_finish_decompress(&info);
    return true;
}

// ---- PNG ---------------------------------------------------------------------

struct SpngFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

// The last row needs no padding after it. 3 rows of 10 one-bit cells padded to 16 bits need 2 * 16
// + 10 = 42 bits, rounded up to 6 bytes.
uint64_t bitmapBytes(TileShape shape, const CellPacking& packing) {
    const uint64_t bits = rowBits(shape, packing);
    // This function does not call validPacking, so a negative padding is taken as none.
    const auto padding = static_cast<uint64_t>(std::max<int64_t>(packing.rowPadding, 0));
    const uint64_t padded = padding <= 1 ? bits : (bits + padding - 1) / padding * padding;
    const auto rows = static_cast<uint64_t>(shape.rows);
    // Without the test for zero rows, rows - 1 would wrap around to a huge number.
    return rows == 0 ? 0 : ((rows - 1) * padded + bits + 7) / 8;
}

TileResult unpackBitmap(std::span<const uint8_t> data, TileShape shape, const CellPacking& packing,
                        std::vector<uint32_t>& values) {
    // Comes first because the divisions by bitsPerValue below rely on it.
    if (!validPacking(packing)) return TileResult::failure("its cells are packed in a way that cannot be read");
    const uint64_t bits = rowBits(shape, packing);
    const auto rows = static_cast<uint64_t>(shape.rows);
    const uint64_t needed = bitmapBytes(shape, packing);
    // Checking the whole size up front is what lets the loop below ignore the results of its reads
    // and of skipPadding.
    if (needed > data.size()) {
        return TileResult::failure(std::to_string(data.size()) + " bytes of cells are too few for " + describe(shape) +
                                   " (" + std::to_string(needed) + " bytes)");
    }
    values.clear();
    values.reserve(static_cast<size_t>(bits / static_cast<uint64_t>(packing.bitsPerValue) * rows));
    cgmread::BitReader reader(data);
    for (uint64_t row = 0; row < rows; ++row) {
        // The quotient is the number of values in a row, columns times valuesPerCell, so a cell of
        // several values adds several entries.
        for (uint64_t i = 0; i < bits / static_cast<uint64_t>(packing.bitsPerValue); ++i) {
            uint32_t value = 0;
            reader.read(packing.bitsPerValue, value);
            values.push_back(value);
        }
        // No padding is skipped after the last row, in step with bitmapBytes, which does not ask
        // for it.
        if (row + 1 < rows) skipPadding(reader, data, packing.rowPadding);
    }
    return {};
}

// Each run is a count followed by the values of one cell, which is then repeated. Runs are read
// until a row is full, and padding follows each row but the last. On failure the values hold the
// runs expanded so far.
TileResult expandRunLength(std::span<const uint8_t> data, TileShape shape, const CellPacking& packing,
                           std::vector<uint32_t>& values) {
    if (!validPacking(packing)) return TileResult::failure("its cells are packed in a way that cannot be read");
    values.clear();
    cgmread::BitReader reader(data);
    std::vector<uint32_t> cell(static_cast<size_t>(packing.valuesPerCell));
    for (int64_t row = 0; row < shape.rows; ++row) {
        for (int64_t done = 0; done < shape.columns;) {
            uint32_t rawCount = 0;
            bool ok = reader.read(packing.countBits, rawCount);
            // Once a read has failed, the remaining ones are skipped.
            for (uint32_t& value : cell) ok = ok && reader.read(packing.bitsPerValue, value);
            if (!ok)
                return TileResult::failure("its runs end in row " + std::to_string(row) + " of " + describe(shape));
            const int shift = 64 - packing.countBits;
            // Extends the sign of the count: shifting it to the top of 64 bits and back copies its
            // highest bit down. With 8-bit counts the shift is 56, so 0x05 stays 5 and 0xFF
            // becomes -1.
            const int64_t count = static_cast<int64_t>(static_cast<uint64_t>(rawCount) << shift) >> shift;
            // A run has to end within its row. Refusing zero and negative counts also ensures that
            // each pass moves the row forward, and the upper limit bounds what is appended.
            if (count <= 0 || count > shape.columns - done) {
                return TileResult::failure("a run of " + std::to_string(count) + " cells does not fit row " +
                                           std::to_string(row) + " of " + describe(shape));
            }
            for (int64_t i = 0; i < count; ++i) values.insert(values.end(), cell.begin(), cell.end());
            done += count;
        }
        if (row + 1 < shape.rows && !skipPadding(reader, data, packing.rowPadding))
            return TileResult::failure("its runs end in row " + std::to_string(row + 1) + " of " + describe(shape));
    }
    return {};
}

// Gives one entry of 0 or 1 per cell. The rows and columns of the tile go into the TIFF header, as
// the fax stream is decoded against them.
TileResult decodeFax(int type, std::span<const uint8_t> data, TileShape shape, std::vector<uint32_t>& bits) {
    // Keeps the stream length, and the offsets in the wrapped file, within the 32-bit fields of a
    // TIFF.
    if (data.size() >= kLargestStream) return TileResult::failure("its fax data is larger than 2 GiB");
    const uint32_t tiffCompression = type == compression::kT6 ? kTiffFax4 : kTiffFax3;
    const uint32_t options = type == compression::kT4TwoDimensional ? kTwoDimensional : 0;
    const auto columns = static_cast<uint32_t>(shape.columns);
    const auto rows = static_cast<uint32_t>(shape.rows);
    const TiffField fields[] = {{kImageWidth, columns},
                                {kImageLength, rows},
                                {kBitsPerSample, 1},
                                {kCompression, tiffCompression},
                                {kPhotometric, kMinIsWhite},
                                {kStripOffsets, 0},
                                {kSamplesPerPixel, 1},
                                {kRowsPerStrip, rows},
                                {kStripByteCounts, static_cast<uint32_t>(data.size())},
                                {kT4Options, options}};
    // The T.4 options are left out for T.6 data. This works by dropping the last field, so that
    // one must stay at the end of the list.
    const std::span<const TiffField> used(fields,
                                          tiffCompression == kTiffFax3 ? std::size(fields) : std::size(fields) - 1);
    MemoryFile file{wrapInTiff(used, data)};
    // Decoded rows start on whole bytes: 10 columns take 2 bytes.
    const size_t rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    std::vector<uint8_t> packed(rowBytes * rows);
    TileResult result = readStrip(file, packed, faxName(type));
    if (!result.ok) return result;
    bits.resize(static_cast<size_t>(shape.cells()));
    for (size_t y = 0; y < rows; ++y) {
        // The leftmost cell is the highest bit of its byte: column 10 is in byte 1, shifted right
        // by 7 - 2 = 5.
        for (size_t x = 0; x < columns; ++x) bits[y * columns + x] = packed[y * rowBytes + x / 8] >> (7 - x % 8) & 1;
    }
    // Returns the result of readStrip rather than a fresh one, so that a warning about damaged
    // data is kept.
    return result;
}

// The caller has to know the expanded size beforehand; a stream that yields fewer bytes is a
// failure.
TileResult expandLzw(std::span<const uint8_t> data, size_t expected, std::vector<uint8_t>& bytes) {
    if (data.size() >= kLargestStream || expected >= kLargestStream)
        return TileResult::failure("its LZW data is larger than 2 GiB");
    // One row of bytes: the expansion is taken as a stream, whatever its rows.
    const TiffField fields[] = {{kImageWidth, static_cast<uint32_t>(expected)},
                                {kImageLength, 1},
                                {kBitsPerSample, 8},
                                {kCompression, kTiffLzw},
                                {kPhotometric, kMinIsBlack},
                                {kStripOffsets, 0},
                                {kSamplesPerPixel, 1},
                                {kRowsPerStrip, 1},
                                {kStripByteCounts, static_cast<uint32_t>(data.size())}};
    MemoryFile file{wrapInTiff(fields, data)};
    bytes.assign(expected, 0);
    // An image of zero width could not be decoded, so an empty expansion succeeds without the data
    // being looked at.
    if (expected == 0) return {};
    return readStrip(file, bytes, "LZW");
}

TileResult decodeJpeg(std::span<const uint8_t> data, TileShape shape, std::vector<uint32_t>& pixels) {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    // jpeg_std_error fills in the whole manager, so the callbacks have to be replaced after it and
    // not before.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    // The default would print to stderr.
    errors.manager.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&info);
    pixels.assign(static_cast<size_t>(shape.cells()), 0);
    // Both buffers are allocated here, outside runJpeg, so that a jump out of libjpeg does not
    // skip their destructors.
    std::vector<uint8_t> row(static_cast<size_t>(shape.columns) * 3);
    const bool decoded = runJpeg(info, errors, data, shape, pixels.data(), row);
    // Reached on success and on failure alike, since runJpeg returns normally even after a jump.
    jpeg_destroy_decompress(&info);
    if (!decoded) return TileResult::failure("its JPEG data cannot be decoded (" + std::string(errors.message) + ")");
    // Damaged data still gives a usable result: the pixels stand and the first warning goes along
    // with them.
    if (errors.warning[0] != '\0') return {true, "its JPEG data is damaged (" + std::string(errors.warning) + ")"};
    return {};
}

TileResult decodePng(std::span<const uint8_t> data, TileShape shape, std::vector<uint32_t>& pixels) {
    const std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(0));
    const auto failed = [](int status) {
        return TileResult::failure("its PNG data cannot be decoded (" + std::string(spng_strerror(status)) + ")");
    };
    if (!context) return TileResult::failure("no memory to decode its PNG data");
    // Images larger than the tile are refused by spng itself; the comparison with the header below
    // catches the smaller ones.
    int status =
        spng_set_image_limits(context.get(), static_cast<uint32_t>(shape.columns), static_cast<uint32_t>(shape.rows));
    // At most 1 MiB for a chunk and 16 MiB for the chunks kept in memory. Each step runs only
    // while the status is 0, so the first error is the one reported.
    if (status == 0) status = spng_set_chunk_limits(context.get(), 1 << 20, 1 << 24);
    if (status == 0) status = spng_set_png_buffer(context.get(), data.data(), data.size());
    spng_ihdr header{};
    if (status == 0) status = spng_get_ihdr(context.get(), &header);
    if (status != 0) return failed(status);
    if (header.width != shape.columns || header.height != shape.rows) {
        return TileResult::failure("its PNG image is " + std::to_string(header.width) + " by " +
                                   std::to_string(header.height) + ", the tile " + std::to_string(shape.columns) +
                                   " by " + std::to_string(shape.rows));
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(shape.cells()) * 4);
    // Whatever the colour type of the file, the output is 4 bytes per pixel, which matches the
    // buffer. The flag applies transparency given in a tRNS chunk, which would otherwise be lost.
    status = spng_decode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (status != 0) return failed(status);
    pixels.resize(static_cast<size_t>(shape.cells()));
    // spng delivers colours not multiplied by alpha. A fully transparent cell becomes 0 here,
    // whatever its colour.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = premultiplied(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
    return {};
}

}  // namespace cgmrender
