// The real size of a picture: a named paper size or width by height, and
// the millimetres per VDC unit that fit a frame onto it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cgmtarget.h"

namespace cgmscene {

struct PageSize {
    double width;  // millimetres
    double height;
};

// "a3", "a4", "a5", "letter", "legal" (any case), or "WxHmm" / "WxHin",
// such as "210x297mm" or "8.5x11in"; nullopt for anything else.
std::optional<PageSize> parsePageSize(std::string_view text);

// What parsePageSize takes, for messages.
inline constexpr const char* kPageSizeForms = "a3, a4, a5, letter, legal or WxHmm such as 210x297mm (or WxHin)";

// The millimetres per VDC unit at which the frame fills the page as far as
// it can, the page turned to the frame's orientation; 0 for a frame without
// area.
double millimetresPerUnit(PageSize page, const CgmFrame& frame);

}  // namespace cgmscene
