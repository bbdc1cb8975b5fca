// Reading a whole metafile into memory, for the tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cgmread {

// The bytes of the file at path, or of standard input for "-". False, with a
// message naming the path and the reason in error, when it cannot be read.
// Pipes and other special files are read as far as they go.
bool readInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The name of an input in messages: "standard input" for "-".
std::string inputName(const std::string& path);

// Whether the bytes start with the header of BEGIN METAFILE, as every binary
// metafile does; anything else is no metafile at all, not a damaged one.
bool startsWithBeginMetafile(std::span<const uint8_t> bytes);

inline constexpr const char* kNotAMetafile = "not a CGM file (it does not start with BEGIN METAFILE)";

}  // namespace cgmread
