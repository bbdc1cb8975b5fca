// Reading a whole file into memory, for the tools: metafiles, scenes and
// the images they name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace cgmread {

// Every byte of the stream from where it stands to its end, appended to
// bytes; false on a read error, errno saying why.
bool readToEnd(std::FILE* file, std::vector<uint8_t>& bytes);

enum class FileRead { kRead, kCannotOpen, kCannotRead };

// Every byte of the file at path (a name like any other, "-" too) in
// bytes; when it is not kRead, errno says why.
FileRead readWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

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
