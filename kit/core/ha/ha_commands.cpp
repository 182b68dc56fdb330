/*
 * Takes named members out of an HA archive and adds files to one. Extraction reads the member list
 * once, then finds, checks, copies and commits each name in turn, so names before a failing one
 * are already written. Adding works out which byte ranges of the old archive stay and hands them,
 * with the new sources, to RewriteArchive.
 */
#include "kit/ha/ha_commands.h"

#include "kit/base/kit_failure.h"
#include "kit/cli/add_request.h"
#include "kit/cli/archive_rewrite.h"
#include "kit/ha/ha_archive.h"
#include "kit/io/member_extract.h"
#include "kit/io/member_output.h"
#include "kit/io/source_files.h"
#include "kit/names/member_name.h"

namespace kalvrex::kit {

namespace {

// The first match decides: a directory or special member of that name fails at once, even if a
// plain file of the same name follows. The result refers into members, which must outlive it.
const HaMember& FindMember(const std::string& path, const std::vector<HaMember>& members,
                           std::string_view asked) {
  for (const HaMember& member : members) {
    if (!IsAskedMember(member.name, asked)) continue;
    if (member.method == static_cast<unsigned>(HaMethod::kDirectory)) {
      FailNotAFile(path, member.name, "a directory");
    }
    if (!IsHaFile(member)) FailNotAFile(path, member.name, "a special file");
    return member;
  }
  DeclineMissingMember(path, asked);
}

void ExtractOne(DirLookup& lookup, const FileHandle& archive, const std::vector<HaMember>& members,
                const std::string& asked) {
  const HaMember& member = FindMember(archive.name(), members, asked);
  if (member.method == static_cast<unsigned>(HaMethod::kAsc)) {
    FailCannotDecode("ha", archive.name(), member.name, "HA's ASC method");
  }
  if (member.method == static_cast<unsigned>(HaMethod::kHsc)) {
    FailCannotDecode("ha", archive.name(), member.name, "HA's HSC method");
  }
  CheckMemberSize(archive.name(), member.name, member.original_size);
  // A stored member is its data unchanged, so the two sizes must agree before packed_size bytes
  // are copied out.
  if (member.packed_size != member.original_size) {
    Fail(archive.name() + ": " + member.name + " is damaged (its sizes differ)");
  }
  MemberOutput out(lookup, asked, true);
  CopyRange(archive, member.offset + member.header_size, member.packed_size, out.file());
  if (out.WrittenCrc32() != member.crc) {
    Fail(archive.name() + ": " + member.name + " is damaged (CRC)");
  }
  out.Commit();
  ReportTakenOut(member.name, out.target());
}

}  // namespace

void ExtractFromHaArchive(DirLookup& lookup, std::string_view archive,
                          const std::vector<std::string>& names) {
  FileHandle file = OpenForReading(FindArchiveToRead(lookup, archive));
  CheckMembersNamed(names);
  std::vector<HaMember> members = ReadHaMembers(file, true);
  for (const std::string& asked : names) ExtractOne(lookup, file, members, asked);
}

void AddToHaArchive(DirLookup& lookup, std::string_view archive,
                    const std::vector<std::string>& names) {
  std::optional<AddRequest> request = PrepareAdd(lookup, archive, names);
  if (!request) return;
  const std::vector<SourceFile>& sources = request->sources;
  const ArchiveTarget& target = request->target;
  std::vector<OldBytes> kept;
  FileHandle old;
  if (target.exists) {
    old = OpenForReading(target.path);
    // Read without stop_at_damage: a list cut short here would silently drop the members behind
    // the damage from the new archive.
    for (const HaMember& member : ReadHaMembers(old)) {
      if (!IsReplacedBy(member.name, sources)) kept.push_back({member.offset, member.total_size});
    }
  }
  // The archive's start counts its members.
  ArchiveRewrite rewrite{.parts = {HaArchiveStart(kept.size() + sources.size())},
                         .to_add = EveryFile(sources),
                         .write_member = AppendHaMember,
                         .end = {}};
  // The start must stay the first part. With 5 old members, 1 of them replaced, and 2 files to
  // add, it counts 4 + 2 = 6.
  rewrite.parts.insert(rewrite.parts.end(), kept.begin(), kept.end());
  RewriteArchive(target, old, rewrite);
}

}  // namespace kalvrex::kit
