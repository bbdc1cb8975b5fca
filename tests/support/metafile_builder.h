// Metafiles built element by element, for what the plug-in never writes:
// the renderer's tests and the benchmarks build their inputs with these.
// Nothing here depends on a test framework.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "format/elements.h"
#include "format/header.h"

namespace cgmtest {

namespace element = cgmformat::element;

using Bytes = std::vector<uint8_t>;

// Element data in the default precisions: 16-bit integers, indexes and
// VDC, 8-bit colours, fixed-point 16.16 reals.
class Data {
public:
    Data& byte(int value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Data& word(int value) { return byte(value >> 8).byte(value); }
    Data& point(int x, int y) { return word(x).word(y); }
    Data& real(double value) {
        const auto whole = static_cast<int32_t>(std::floor(value));
        const auto fraction = static_cast<int32_t>(std::lround((value - whole) * 65536));
        return word(whole).word(fraction);
    }
    // A 32-bit IEEE float, as a metric scale factor is written whatever
    // the REAL PRECISION.
    Data& floating(float value) {
        const auto bits = std::bit_cast<uint32_t>(value);
        return word(static_cast<int>(bits >> 16)).word(static_cast<int>(bits & 0xFFFF));
    }
    Data& rgb(int r, int g, int b) { return byte(r).byte(g).byte(b); }
    Data& string(const std::string& text) {
        byte(static_cast<int>(text.size()));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // A string of any length: a count of 255, then segments of at most
    // 32767 bytes, each after a word whose top bit says another follows.
    Data& longString(const std::string& text) {
        constexpr size_t kSegment = 0x7FFF;
        byte(255);
        for (size_t at = 0; at == 0 || at < text.size(); at += kSegment) {
            const size_t length = std::min(kSegment, text.size() - at);
            word(static_cast<int>(length | (at + length < text.size() ? 0x8000 : 0)));
            bytes_.insert(bytes_.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                          text.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        return *this;
    }
    // A whole element of at most 30 data bytes, header and pad byte too, as
    // METAFILE DEFAULTS REPLACEMENT holds them.
    Data& element(cgmformat::ElementCode code, const Data& data) {
        word(static_cast<int>(cgmformat::packHeaderWord(code, static_cast<uint32_t>(data.bytes().size()))));
        raw(data.bytes());
        return data.bytes().size() % 2 == 0 ? *this : byte(0);
    }
    Data& raw(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

class MetafileBuilder {
public:
    // BEGIN METAFILE and METAFILE VERSION.
    MetafileBuilder() : MetafileBuilder("built", 1) {}
    MetafileBuilder(const std::string& name, int version) {
        add(element::kBeginMetafile, Data().string(name));
        add(element::kMetafileVersion, Data().word(version));
    }

    // One element: the short header form below 31 bytes, else the long one,
    // in partitions of at most 32766 bytes (an even length, so that no pad
    // byte falls inside the data).
    MetafileBuilder& add(cgmformat::ElementCode code, const Data& data = Data()) {
        const auto length = static_cast<uint32_t>(data.bytes().size());
        if (length <= cgmformat::kMaxShortFormLength) {
            word(cgmformat::packHeaderWord(code, length));
            bytes_.insert(bytes_.end(), data.bytes().begin(), data.bytes().end());
        } else {
            word(cgmformat::packHeaderWord(code, cgmformat::kLongFormLength));
            constexpr uint32_t kPartition = cgmformat::kMaxPartitionLength - 1;
            for (uint32_t at = 0; at == 0 || at < length; at += kPartition) {
                const uint32_t part = std::min(kPartition, length - at);
                word(cgmformat::packPartitionWord(part, at + part < length));
                bytes_.insert(bytes_.end(), data.bytes().begin() + at, data.bytes().begin() + at + part);
            }
        }
        if (length % 2 != 0) bytes_.push_back(0);
        return *this;
    }

    // BEGIN PICTURE, VDC EXTENT and any descriptor elements, then the body.
    MetafileBuilder& beginPicture(int x1, int y1, int x2, int y2,
                                  const std::function<void(MetafileBuilder&)>& descriptor = {}) {
        add(element::kBeginPicture, Data().string("picture"));
        add(element::kVdcExtent, Data().point(x1, y1).point(x2, y2));
        if (descriptor) descriptor(*this);
        return add(element::kBeginPictureBody);
    }
    MetafileBuilder& endPicture() { return add(element::kEndPicture); }
    Bytes finish() {
        add(element::kEndMetafile);
        return bytes_;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    void word(int value) {
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
        bytes_.push_back(static_cast<uint8_t>(value));
    }
    Bytes bytes_;
};

}  // namespace cgmtest
