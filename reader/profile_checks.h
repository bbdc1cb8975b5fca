// Checking a metafile against one of the technical-publication profiles:
// the web profile (WebCGM 2.1), the S1000D profile derived from it and ATA
// GREXCHANGE.
//
// The rules: a METAFILE VERSION that covers every element used and a
// METAFILE ELEMENT LIST that agrees with it, the keyword items of METAFILE
// DESCRIPTION, exactly one picture, the elements each profile prohibits,
// FONT LIST names from the core set, application structure types and
// attribute names, the attributes each type may carry and their data record
// layouts, identifiers unique and addressable by a link fragment, which
// structure may hold which, and (S1000D) the ICN as the BEGIN METAFILE
// string, equal to the file's base name.
//
// Every rule has a certainty per profile. A rule that the profile texts
// confirm is a problem when broken; one that rests on practice or on
// recollection alone is a warning, so that a file is not refused for what
// the profile may well allow. Each list is in the order of byte offsets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reader/decoder.h"

namespace cgmread {

enum class Profile { WebCgm, S1000d, Ata };

// "webcgm", "s1000d" or "ata"; nothing for other names.
std::optional<Profile> findProfile(std::string_view name);

struct ProfileReport {
    std::vector<Problem> problems;
    std::vector<Problem> warnings;
};

// baseName: the file's name without folder and extension, which an S1000D
// ICN must equal; empty when the file has none (standard input).
ProfileReport checkProfile(std::span<const uint8_t> input, Profile profile, const std::string& baseName);

}  // namespace cgmread
