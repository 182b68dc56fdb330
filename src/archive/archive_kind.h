#pragma once
// The five archive kinds and how a file name is taken for one.
#include <array>
#include <string_view>

#include "base/bounded_text.h"

namespace kalvrex {

enum class ArchiveKind { RAR, HA, ARJ, LZH, ZIP };

// The order the extraction rows run in.
inline constexpr std::array<ArchiveKind, 5> kExtractionOrder = {
    ArchiveKind::RAR, ArchiveKind::HA, ArchiveKind::ARJ, ArchiveKind::LZH, ArchiveKind::ZIP};
// The order the adding rows run in; not the same as extraction's.
inline constexpr std::array<ArchiveKind, 5> kAddingOrder = {
    ArchiveKind::RAR, ArchiveKind::ARJ, ArchiveKind::HA, ArchiveKind::ZIP, ArchiveKind::LZH};

// The kind's text (".RAR" or ".rar") anywhere in the name; mixed case is no kind.
bool HasArchiveExtension(std::string_view name, ArchiveKind kind);
// ARCnoARC "YES" and no upper-case archive text anywhere in the name.
bool NeedsNewArchive(std::string_view name);
// The part before the first "."; at most 12 characters.
Text<12> BaseName(std::string_view name);

}  // namespace kalvrex
