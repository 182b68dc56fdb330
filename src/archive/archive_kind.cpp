#include "archive/archive_kind.h"

#include "base/settings.h"

namespace kalvrex {

namespace {

struct KindTexts {
  std::string_view upper;
  std::string_view lower;
};

KindTexts TextsOf(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::RAR:
      return {".RAR", ".rar"};
    case ArchiveKind::HA:
      return {".HA", ".ha"};
    case ArchiveKind::ARJ:
      return {".ARJ", ".arj"};
    case ArchiveKind::LZH:
      return {".LZH", ".lzh"};
    case ArchiveKind::ZIP:
      return {".ZIP", ".zip"};
  }
  return {};
}

bool Holds(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

}  // namespace

// A plain substring search, not a test of the name's end: DATA.HAM is an HA
// archive, and Pack.Zip, in mixed case, is no archive at all.
bool HasArchiveExtension(std::string_view name, ArchiveKind kind) {
  const KindTexts texts = TextsOf(kind);
  return Holds(name, texts.upper) || Holds(name, texts.lower);
}

// Only the upper-case texts count here, so pack.zip is a plain file.
bool NeedsNewArchive(std::string_view name) {
  if (!IsYes(Settings.ARCnoARC)) return false;
  for (const ArchiveKind kind : kExtractionOrder) {
    if (Holds(name, TextsOf(kind).upper)) return false;
  }
  return true;
}

Text<12> BaseName(std::string_view name) { return Text<12>(name.substr(0, name.find('.'))); }

}  // namespace kalvrex
