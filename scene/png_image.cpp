/*
 * Decodes a PNG held in memory into cell array rows and, for indexed results, a palette. decodePng
 * checks the signature, opens a libspng context and reads the header before any pixels, so that
 * oversized images are refused early. The colour type then picks the path: palette images keep
 * their indexes, and the rest pass through 8-bit RGBA. Failures surface as ImageError, and the
 * context is freed on every way out.
 */
#include "scene/png_image.h"

#include <spng.h>

#include <cstring>
#include <memory>

namespace cgmscene {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// libspng returns 0 for success; any other status becomes an exception with its text.
void check(int status, const char* doing) {
    if (status != 0) throw ImageError(std::string(doing) + ": " + spng_strerror(status));
}

// Colour c seen through alpha a on a white background.
uint8_t onWhite(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The context reads straight from the memory of file and takes no copy, so file must outlive it.
Context openDecoder(const std::vector<uint8_t>& file) {
    // The size is compared first so that memcmp does not read past the end of a short file.
    if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0)
        throw ImageError("not a PNG file: it does not start with the PNG signature");
    Context context(spng_ctx_new(0));
    if (!context) throw ImageError("cannot start the PNG decoder");
    // Bounds on what text and other ancillary chunks may take.
    check(spng_set_chunk_limits(context.get(), 1 << 20, 1 << 24), "setting chunk limits");
    check(spng_set_png_buffer(context.get(), file.data(), file.size()), "reading the PNG");
    return context;
}

spng_ihdr readHeader(spng_ctx* context) {
    spng_ihdr header{};
    check(spng_get_ihdr(context, &header), "not a PNG image this tool can read");
    // This bound also keeps the later conversions to int32_t and the row size products, such as
    // width * 4, within range.
    if (header.width > kMaxImageSide || header.height > kMaxImageSide)
        throw ImageError("the image is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                         " pixels; a cell array holds at most " + std::to_string(kMaxImageSide) + " in each direction");
    return header;
}

std::vector<uint8_t> decodeAs(spng_ctx* context, int format, int flags) {
    size_t size = 0;
    check(spng_decoded_image_size(context, format, &size), "decoding the PNG");
    // Checked before the buffer is allocated, so a small file announcing a huge image costs no
    // memory. An 8192 x 8192 image in RGBA takes exactly 256 MiB and passes. The message rounds
    // up, so one byte more reads as 257 MiB.
    if (size > kMaxDecodedBytes)
        throw ImageError("the image needs " + std::to_string((size + (1u << 20) - 1) >> 20) +
                         " MiB decoded, more than the " + std::to_string(kMaxDecodedBytes >> 20) +
                         " MiB this tool holds for one image");
    std::vector<uint8_t> pixels(size);
    check(spng_decode_image(context, pixels.data(), pixels.size(), format, flags), "decoding the PNG");
    return pixels;
}

// The palette with the alpha of each entry (tRNS) composited on white.
std::vector<uint8_t> readPalette(spng_ctx* context) {
    spng_plte plte{};
    check(spng_get_plte(context, &plte), "reading the palette");
    spng_trns trns{};
    // The status does not go through check because a palette without transparency is normal; its
    // entries then count as opaque.
    const bool hasAlpha = spng_get_trns(context, &trns) == 0;
    std::vector<uint8_t> rgb;
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
        const spng_plte_entry& entry = plte.entries[i];
        // tRNS may list fewer entries than the palette; those after its end are opaque. A black
        // entry with alpha 128 comes out as 127 in each channel.
        const uint8_t alpha = hasAlpha && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
        rgb.insert(rgb.end(), {onWhite(entry.red, alpha), onWhite(entry.green, alpha), onWhite(entry.blue, alpha)});
    }
    return rgb;
}

// Packed 2-bit indexes widened to packed 4-bit ones.
ImageRows widenTwoBitRows(const std::vector<uint8_t>& packed, uint32_t width, uint32_t height) {
    // Rows start on a byte boundary in both layouts. Five pixels take 10 bits, so 2 bytes in, and
    // 20 bits, so 3 bytes out.
    const size_t inRowBytes = (width * 2 + 7) / 8;
    ImageRows rows{static_cast<int32_t>(height), static_cast<int32_t>((width * 4 + 7) / 8), {}};
    // The zeros matter: two pixels share an output byte and are merged into it with OR.
    rows.bytes.assign(static_cast<size_t>(rows.rowBytes) * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = packed.data() + y * inRowBytes;
        uint8_t* out = rows.bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(rows.rowBytes);
        for (uint32_t x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits. Pixel 5 is read from byte 1 shifted
            // right by 4, and written to the low half of output byte 2.
            const unsigned index = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
            out[x / 2] = static_cast<uint8_t>(out[x / 2] | index << (x % 2 == 0 ? 4 : 0));
        }
    }
    return rows;
}

DecodedImage decodeIndexed(spng_ctx* context, const spng_ihdr& header) {
    DecodedImage image;
    image.columns = static_cast<int32_t>(header.width);
    image.palette = readPalette(context);
    // SPNG_FMT_PNG leaves the indexes packed as the file has them. Transparency needs no work
    // here, as readPalette has already put it into the colours.
    std::vector<uint8_t> packed = decodeAs(context, SPNG_FMT_PNG, 0);
    if (header.bit_depth == 2) {
        image.bitsPerPixel = 4;
        image.rows = widenTwoBitRows(packed, header.width, header.height);
        return image;
    }
    image.bitsPerPixel = header.bit_depth;
    image.rows = {static_cast<int32_t>(header.height), static_cast<int32_t>((header.width * header.bit_depth + 7) / 8),
                  std::move(packed)};
    return image;
}

DecodedImage decodeDirect(spng_ctx* context, const spng_ihdr& header, const PngOptions& options) {
    // One format for grey, colour and 16-bit input leaves a single loop below. The flag turns a
    // tRNS colour into alpha, which RGBA would otherwise show as opaque.
    const std::vector<uint8_t> rgba = decodeAs(context, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    const bool grey =
        header.color_type == SPNG_COLOR_TYPE_GRAYSCALE || header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    const bool asGreyIndexes = grey && options.greyPalette;
    DecodedImage image;
    image.columns = static_cast<int32_t>(header.width);
    image.bitsPerPixel = asGreyIndexes ? 8 : 24;
    // Grey pixels have equal red, green and blue, so the first channel alone gives the index.
    const size_t channels = asGreyIndexes ? 1 : 3;
    // Rows of 8 or 24 bits a pixel fill whole bytes, so pixels can be appended one after another
    // without padding.
    image.rows = {static_cast<int32_t>(header.height), static_cast<int32_t>(header.width * channels), {}};
    image.rows.bytes.reserve(rgba.size() / 4 * channels);
    for (size_t at = 0; at < rgba.size(); at += 4) {
        const uint8_t alpha = rgba[at + 3];
        for (size_t c = 0; c < channels; ++c) image.rows.bytes.push_back(onWhite(rgba[at + c], alpha));
    }
    // Entry n is the grey (n, n, n), which makes a composited level its own index.
    if (asGreyIndexes)
        for (int level = 0; level < 256; ++level)
            image.palette.insert(image.palette.end(), 3, static_cast<uint8_t>(level));
    return image;
}

}  // namespace

DecodedImage decodePng(const std::vector<uint8_t>& file, const PngOptions& options) {
    Context context = openDecoder(file);
    const spng_ihdr header = readHeader(context.get());
    // The options affect grey images alone; a palette image keeps its palette even if its colours
    // are all grey.
    if (header.color_type == SPNG_COLOR_TYPE_INDEXED) return decodeIndexed(context.get(), header);
    return decodeDirect(context.get(), header, options);
}

}  // namespace cgmscene
