// Small owners of host resources, so that every path returns what it took.
#pragma once

#include "cgmtarget.h"

namespace cgm {

// A block of host memory.
class HostBlock {
public:
    HostBlock(HostServices* services, void* block) : services_(services), block_(block) {}
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;
    ~HostBlock() {
        if (block_ != nullptr) services_->freeMemory(services_, block_);
    }
    void* get() const { return block_; }

private:
    HostServices* services_;
    void* block_;
};

// A host palette.
class HostPalette {
public:
    HostPalette(HostServices* services, Palette* palette) : services_(services), palette_(palette) {}
    HostPalette(const HostPalette&) = delete;
    HostPalette& operator=(const HostPalette&) = delete;
    ~HostPalette() {
        if (palette_ != nullptr) services_->freePalette(services_, palette_);
    }
    Palette* get() const { return palette_; }

private:
    HostServices* services_;
    Palette* palette_;
};

}  // namespace cgm
