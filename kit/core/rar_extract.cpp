/*
 * Takes the named members out through libarchive alone. For each name, RefuseOldCompression scans
 * the block headers first, so a method libarchive cannot decode is reported by name before any
 * output is made. ExtractOne then opens the archive again, walks to the first matching top-level
 * entry and commits the output once the copy is complete.
 */
#include "core/rar_extract.h"

#include "core/archive_reader.h"
#include "core/archive_target.h"
#include "core/kit_failure.h"
#include "core/member_extract.h"
#include "core/member_name.h"
#include "core/member_output.h"
#include "core/rar_blocks.h"
#include "core/rar_format.h"

namespace kalvrex::kit {

namespace {

// libarchive reads RAR 2.9 and later compression only; the methods of RAR
// 1.5 to 2.0 are told apart here by the version needed to unpack.
void RefuseOldCompression(const std::string& path, std::string_view asked) {
  FileHandle file = OpenForReading(path);
  // RAR 5 differs from this marker in its seventh byte and leaves here; ReadRarBlocks would fail
  // on it.
  if (!ReadAt(file, 0, rar::kMarker.size()).starts_with(rar::kMarker)) return;
  RarArchive archive = ReadRarBlocks(file, true);
  for (const RarBlock& block : archive.blocks) {
    if (!IsRarFile(block) || !IsTopLevelName(block.name)) continue;
    if (!SameNameCaseBlind(block.name, asked)) continue;
    if (block.method != rar::kMethodStored && block.unpack_version < rar::kFirstNewCompression) {
      std::string version = std::to_string(block.unpack_version / 10) + "." +
                            std::to_string(block.unpack_version % 10);
      FailCannotDecode("rar", path, block.name, "the RAR " + version + " method");
    }
    // The first match decides, just as ExtractOne takes the first matching entry.
    return;
  }
}

void ExtractOne(const std::string& path, const std::string& asked, bool overwrite) {
  RefuseOldCompression(path, asked);
  ArchiveReader reader = OpenArchiveReader(path, ReaderFormat::kRar);
  archive_entry* entry = nullptr;
  std::string name;
  do {
    entry = NextEntry(reader.get(), path);
    // Tested inside the loop because EntryName and the loop condition need a real entry.
    if (entry == nullptr) FailNoSuchMember(path, asked);
    name = EntryName(entry);
  } while (!IsTopLevelName(name) || !SameNameCaseBlind(name, asked));
  RefuseNonFile(path, name, entry);
  // Made only once the member is found and known to be a file. If the copy throws, Commit is not
  // reached.
  MemberOutput out(asked, overwrite);
  CopyEntryData(reader.get(), entry, path, name, out);
  out.Commit();
  ReportTakenOut(name, out.target());
}

}  // namespace

void ExtractFromRarArchive(std::string_view archive, const std::vector<std::string>& names,
                           bool overwrite) {
  std::string path = FindArchiveToRead(archive);
  CheckMembersNamed(names);
  for (const std::string& asked : names) ExtractOne(path, asked, overwrite);
}

}  // namespace kalvrex::kit
