#pragma once
// The five archive kinds and how a file name is taken for one.
#include <array>
#include <string_view>

#include "text/described_name.h"

namespace kalvrex {

enum class ArchiveKind { RAR, HA, ARJ, LZH, ZIP };

// The order the extraction commands run in.
inline constexpr std::array<ArchiveKind, 5> kExtractionOrder = {
    ArchiveKind::RAR, ArchiveKind::HA, ArchiveKind::ARJ, ArchiveKind::LZH, ArchiveKind::ZIP};
// The order the adding commands run in; not the same as extraction's.
inline constexpr std::array<ArchiveKind, 5> kAddingOrder = {
    ArchiveKind::RAR, ArchiveKind::ARJ, ArchiveKind::HA, ArchiveKind::ZIP, ArchiveKind::LZH};

// The kind's text (".RAR" or ".rar") anywhere in a DOS name, in the last
// extension of a long one; mixed case is no kind. A name that is its own
// new archive's name is a RAR archive in any letter case.
bool HasArchiveExtension(std::string_view name, ArchiveKind kind);
// ARCnoARC "YES", no upper-case archive text where HasArchiveExtension
// looks, and the name is not its own new archive's name.
bool NeedsNewArchive(std::string_view name);
// A DOS name: the part before the first "." (at most 12 characters). A
// long name: the part before the last ".", so that two long names never
// share one new archive.
DescribedName BaseName(std::string_view name);
// BASE + ".rar", case-blind, is the name itself (tools.rar): packing it into
// a new archive would add the archive to itself.
bool IsOwnNewArchiveName(std::string_view name);

}  // namespace kalvrex
