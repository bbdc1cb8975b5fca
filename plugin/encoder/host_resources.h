// Small owners of host resources, so that every path returns what it took.
#pragma once

#include "cgmtarget.h"

namespace cgm {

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
