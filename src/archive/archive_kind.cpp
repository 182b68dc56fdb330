#include "archive/archive_kind.h"

#include "common/case_blind.h"
#include "run/settings.h"
#include "text/bounded_text.h"
#include "text/text_ops.h"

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

// Where the archive texts are looked for: anywhere in a DOS name, as DOS
// did; in a long name only from its last "." on, since a Linux name often
// holds several dots (my.rarities.txt is no RAR archive).
std::string_view SearchedPart(std::string_view name) {
  name = WithoutTrailingBlanks(name);
  if (!IsLongName(name)) return name;
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool Holds(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

}  // namespace

// A plain substring search, not a test of the name's end: DATA.HAM is an HA
// archive, and Pack.Zip, in mixed case, is no archive at all.
bool HasArchiveExtension(std::string_view name, ArchiveKind kind) {
  const KindTexts texts = TextsOf(kind);
  const std::string_view searched = SearchedPart(name);
  if (Holds(searched, texts.upper) || Holds(searched, texts.lower)) return true;
  return kind == ArchiveKind::RAR && IsOwnNewArchiveName(name);
}

// Only the upper-case texts count here, so pack.zip is a plain file.
bool NeedsNewArchive(std::string_view name) {
  if (!IsYes(Settings.ARCnoARC)) return false;
  const std::string_view searched = SearchedPart(name);
  for (const ArchiveKind kind : kExtractionOrder) {
    if (Holds(searched, TextsOf(kind).upper)) return false;
  }
  return !IsOwnNewArchiveName(name);
}

DescribedName BaseName(std::string_view name) {
  if (!IsLongName(name))
    return DescribedName(name.substr(0, name.find('.')).substr(0, kDosNameLength));
  name = WithoutTrailingBlanks(name);
  return DescribedName(name.substr(0, name.rfind('.')));
}

bool IsOwnNewArchiveName(std::string_view name) {
  return common::SameNameCaseBlind(WithoutTrailingBlanks(name), Cat(BaseName(name), ".rar"));
}

}  // namespace kalvrex
