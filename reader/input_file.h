// Reading a whole metafile into memory, for the tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cgmread {

// The bytes of the file at path. False, with a message naming the path and
// the reason in error, when it cannot be read.
bool readInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace cgmread
