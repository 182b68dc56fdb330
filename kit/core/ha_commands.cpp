/*
 * Extracts named members from an HA archive and rebuilds an archive with files added. Both
 * commands work from the list ReadHaMembers returns, and match names only against members at the
 * top level, whatever their letter case. An add writes the start, the old members that stay and
 * then the new ones into a ReplacementFile, and commits it last.
 */
#include "core/ha_commands.h"

#include <iostream>

#include "core/archive_target.h"
#include "core/ha_archive.h"
#include "core/kit_failure.h"
#include "core/member_extract.h"
#include "core/member_name.h"
#include "core/member_output.h"
#include "core/replacement_file.h"
#include "core/source_files.h"

namespace kalvrex::kit {

namespace {

// Members under a path are passed over, so asking for a.txt does not find DOCS/A.TXT. A directory
// or special member that matches ends the search with a failure rather than a look further on.
const HaMember& FindMember(const std::string& path, const std::vector<HaMember>& members,
                           std::string_view asked) {
  for (const HaMember& member : members) {
    if (!IsTopLevelName(member.name) || !SameNameCaseBlind(member.name, asked)) continue;
    if (member.method == static_cast<unsigned>(HaMethod::kDirectory)) {
      FailNotAFile(path, member.name, "a directory");
    }
    if (!IsHaFile(member)) FailNotAFile(path, member.name, "a special file");
    return member;
  }
  FailNoSuchMember(path, asked);
}

void ExtractOne(const FileHandle& archive, const std::vector<HaMember>& members,
                const std::string& asked) {
  const HaMember& member = FindMember(archive.name(), members, asked);
  if (member.method == static_cast<unsigned>(HaMethod::kAsc)) {
    FailCannotDecode("ha", archive.name(), member.name, "HA's ASC method");
  }
  if (member.method == static_cast<unsigned>(HaMethod::kHsc)) {
    FailCannotDecode("ha", archive.name(), member.name, "HA's HSC method");
  }
  if (member.packed_size != member.original_size) {
    Fail(archive.name() + ": " + member.name + " is damaged (its sizes differ)");
  }
  MemberOutput out(asked, true);
  CopyRange(archive, member.offset + member.header_size, member.packed_size, out.file());
  // The CRC is taken from what was written, and Commit comes only after it agrees.
  if (out.WrittenCrc32() != member.crc) {
    Fail(archive.name() + ": " + member.name + " is damaged (CRC)");
  }
  out.Commit();
  ReportTakenOut(member.name, out.target());
}

// A member under a path stays even when its last part equals a source's name; only a top-level one
// gives way.
bool IsReplaced(const HaMember& member, const std::vector<SourceFile>& sources) {
  if (!IsTopLevelName(member.name)) return false;
  for (const SourceFile& source : sources) {
    if (SameNameCaseBlind(member.name, source.name)) return true;
  }
  return false;
}

}  // namespace

void ExtractFromHaArchive(std::string_view archive, const std::vector<std::string>& names) {
  FileHandle file = OpenForReading(FindArchiveToRead(archive));
  CheckMembersNamed(names);
  std::vector<HaMember> members = ReadHaMembers(file, true);
  for (const std::string& asked : names) ExtractOne(file, members, asked);
}

void AddToHaArchive(std::string_view archive, const std::vector<std::string>& names) {
  if (names.empty()) {
    std::cout << "Nothing to add\n";
    return;
  }
  std::vector<SourceFile> sources = OpenFilesToAdd(names);
  ArchiveTarget target = FindArchiveToUpdate(archive);
  std::vector<HaMember> kept;
  FileHandle old;
  if (target.exists) {
    old = OpenForReading(target.path);
    // Damage in an old header fails here, before the replacement is begun; otherwise the members
    // behind it would be lost.
    for (HaMember& member : ReadHaMembers(old)) {
      if (!IsReplaced(member, sources)) kept.push_back(std::move(member));
    }
  }
  std::cout << (target.exists ? "Updating archive " : "Creating archive ") << target.path << '\n';
  ReplacementFile out(target.path, target.mode);
  // The count goes out first and is not written again, so kept must be final by now: 3 kept and 2
  // sources give 5.
  WriteAll(out.file(), HaArchiveStart(kept.size() + sources.size()));
  for (const HaMember& member : kept) CopyRange(old, member.offset, member.total_size, out.file());
  for (const SourceFile& source : sources) {
    AppendHaMember(out.file(), source);
    std::cout << "Adding    " << source.name << "  OK\n";
  }
  out.Commit(true);
}

}  // namespace kalvrex::kit
