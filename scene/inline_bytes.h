// Bytes written as text in a scene: hex digits or base64. White space
// between the characters is ignored in both.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cgmscene {

// Null unless the text is pairs of hex digits.
std::optional<std::vector<uint8_t>> decodeHex(std::string_view text);
// Null unless the text is base64 (standard alphabet, padding optional).
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

}  // namespace cgmscene
