// Compressed tile data made with the same libraries the renderer decodes it
// with: fax strips and LZW through libtiff (a TIFF written in memory, its one
// strip taken raw), baseline JPEG through libjpeg-turbo, PNG through libspng.
// For the tile tests and the fuzz corpus; nothing here uses a test framework.
#pragma once

#include <jpeglib.h>
#include <spng.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace cgmtest {

namespace tile_streams {

struct MemoryTiff {
    std::vector<uint8_t> bytes;
    uint64_t at = 0;
};

inline MemoryTiff& fileOf(thandle_t handle) { return *static_cast<MemoryTiff*>(handle); }

inline tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryTiff& file = fileOf(handle);
    const uint64_t count =
        file.at >= file.bytes.size() ? 0 : std::min<uint64_t>(static_cast<uint64_t>(size), file.bytes.size() - file.at);
    std::memcpy(buffer, file.bytes.data() + file.at, count);
    file.at += count;
    return static_cast<tmsize_t>(count);
}

inline tmsize_t writeMemory(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryTiff& file = fileOf(handle);
    const auto count = static_cast<uint64_t>(size);
    if (file.at + count > file.bytes.size()) file.bytes.resize(file.at + count);
    std::memcpy(file.bytes.data() + file.at, buffer, count);
    file.at += count;
    return size;
}

inline toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    MemoryTiff& file = fileOf(handle);
    const uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
    file.at = base + offset;
    return file.at;
}

inline int closeMemory(thandle_t) { return 0; }
inline toff_t sizeOfMemory(thandle_t handle) { return fileOf(handle).bytes.size(); }
inline int mapNothing(thandle_t, void**, toff_t*) { return 0; }
inline void unmapNothing(thandle_t, void*, toff_t) {}

inline TIFF* openMemory(MemoryTiff& file, const char* mode) {
    return TIFFClientOpen("tile", mode, &file, readMemory, writeMemory, seekMemory, closeMemory, sizeOfMemory,
                          mapNothing, unmapNothing);
}

// Writes rows of bytes as one strip of a TIFF, then reads the strip back raw.
inline std::vector<uint8_t> tiffStrip(uint16_t compression, uint32_t columns, uint32_t rows, uint16_t bits,
                                      uint16_t photometric, uint32_t group3Options,
                                      const std::vector<uint8_t>& rowBytes) {
    MemoryTiff file;
    TIFF* out = openMemory(file, "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, columns);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1});
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows);
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, group3Options);
    const size_t stride = rowBytes.size() / rows;
    for (uint32_t row = 0; row < rows; ++row)
        TIFFWriteScanline(out, const_cast<uint8_t*>(rowBytes.data() + row * stride), row, 0);
    TIFFClose(out);
    file.at = 0;
    TIFF* in = openMemory(file, "r");
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(in);
    return strip;
}

}  // namespace tile_streams

// One bit a cell, 1 black, rows of whole bytes: T.4 one-dimensional (2D
// false), two-dimensional, or T.6 (t6 true).
inline std::vector<uint8_t> faxStream(bool t6, bool twoDimensional, uint32_t columns, uint32_t rows,
                                      const std::vector<uint8_t>& packedRows) {
    return tile_streams::tiffStrip(t6 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3, columns, rows, 1,
                                   PHOTOMETRIC_MINISWHITE, twoDimensional ? GROUP3OPT_2DENCODING : 0, packedRows);
}

// The bytes coded as TIFF codes LZW.
inline std::vector<uint8_t> lzwStream(const std::vector<uint8_t>& bytes) {
    return tile_streams::tiffStrip(COMPRESSION_LZW, static_cast<uint32_t>(bytes.size()), 1, 8, PHOTOMETRIC_MINISBLACK,
                                   0, bytes);
}

// A baseline JPEG of rows of RGB bytes, at the best quality and with no
// subsampling, so that flat colours come back close.
inline std::vector<uint8_t> jpegImage(uint32_t columns, uint32_t rows, const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = columns;
    info.image_height = rows;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < rows) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data() + info.next_scanline * columns * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

// A PNG of rows of RGBA bytes.
inline std::vector<uint8_t> pngImage(uint32_t columns, uint32_t rows, const std::vector<uint8_t>& rgba) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = columns;
    header.height = rows;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(context, &header);
    spng_encode_image(context, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t size = 0;
    int status = 0;
    auto* buffer = static_cast<uint8_t*>(spng_get_png_buffer(context, &size, &status));
    std::vector<uint8_t> png(buffer, buffer + size);
    std::free(buffer);
    spng_ctx_free(context);
    return png;
}

}  // namespace cgmtest
