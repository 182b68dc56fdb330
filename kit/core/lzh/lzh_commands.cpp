/*
 * Takes members out of an LZH archive and adds files to one. Extraction reads all headers once,
 * then handles each asked name in turn: find the member, copy it to a scratch archive, decode that
 * into a MemberOutput, check the result and only then commit it. Adding describes the new archive
 * as byte ranges kept from the old one plus the files to append, and leaves the writing to
 * RewriteArchive.
 */
#include "kit/lzh/lzh_commands.h"

#include "kit/backends/archive_reader.h"
#include "kit/backends/tool_pipe.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/cli/add_request.h"
#include "kit/cli/archive_rewrite.h"
#include "kit/io/member_extract.h"
#include "kit/io/member_output.h"
#include "kit/io/private_dir.h"
#include "kit/io/replacement_file.h"
#include "kit/io/source_files.h"
#include "kit/lzh/lzh_headers.h"
#include "kit/lzh/lzh_writer.h"
#include "kit/names/member_name.h"

namespace kalvrex::kit {

namespace {

// The first member that matches decides, even when a later one has the same name: a directory,
// link or special file is reported as such, not passed over. The result refers into `members`,
// which must outlive it.
const LzhMember& FindMember(const std::string& path, const std::vector<LzhMember>& members,
                            std::string_view asked) {
  for (const LzhMember& member : members) {
    if (!IsAskedMember(member.name, asked)) continue;
    if (member.method == "-lhd-") FailNotAFile(path, member.name, "a directory");
    if (member.is_link) FailNotAFile(path, member.name, "a link");
    if (member.is_special) FailNotAFile(path, member.name, "a special file");
    return member;
  }
  DeclineMissingMember(path, asked);
}

// The CRC-16 and size of what was written, against the member's header:
// lhasa reports a damaged member on its console but still exits 0.
void CheckWritten(const std::string& path, const LzhMember& member, const MemberOutput& out) {
  std::uint64_t size = FileSize(out.file());
  std::uint16_t crc = 0;
  // The file is read back because a decoder may write blocks at offsets, out of order. An empty
  // read ends the loop, so a file shorter than `size` cannot keep it running.
  for (std::uint64_t at = 0; at < size;) {
    std::string block = ReadAt(out.file(), at, 1 << 20);
    if (block.empty()) break;
    crc = Crc16(crc, block);
    at += block.size();
  }
  if (size > kMaxMemberSize) Fail(path + ": " + member.name + " is larger than 1 MiB; refused");
  // A member whose header has no CRC is checked by size alone.
  if (size != member.original_size || (member.has_crc && crc != member.crc)) {
    Fail(path + ": " + member.name + " is damaged (CRC or size does not match)");
  }
}

bool LibarchiveDecodes(std::string_view method) {
  return method == "-lh0-" || method == "-lh5-" || method == "-lh6-" || method == "-lh7-" ||
         method == "-lz4-";
}

// `single` is the scratch archive that is opened; `shown` is the name of the user's archive, used
// in messages. The first entry is the right one, as the scratch archive holds no other.
void DecodeWithLibarchive(const std::string& single, const std::string& shown,
                          const LzhMember& member, MemberOutput& out) {
  ArchiveReader reader = OpenArchiveReader(single, ReaderFormat::kLzh, shown);
  archive_entry* entry = NextEntry(reader.get(), shown);
  if (entry == nullptr) Fail(shown + ": " + member.name + " cannot be read");
  CopyEntryData(reader.get(), entry, shown, member.name, out);
}

// lhasa prints the member to its standard output, which goes into `out`, so it creates no file
// under a name taken from the archive.
void DecodeWithLhasa(const std::string& single, const std::string& shown, const LzhMember& member,
                     MemberOutput& out) {
  int rc = RunToolInto(
      {.argv = {"lhasa", "pq", single}, .cwd = {}, .stdout_fd = -1, .file_size_limit = 0}, out);
  if (rc != 0) Fail(shown + ": lhasa could not take out " + member.name);
}

// The decoder is handed an archive of this one member alone, so it cannot
// take out another of the same name or one under a path. libarchive takes
// the methods it knows; lhasa the older ones (lh1 to lh4, lzs, lz5, pm).
void ExtractOne(DirLookup& lookup, const FileHandle& archive, const std::vector<LzhMember>& members,
                const std::string& asked, bool overwrite) {
  const LzhMember& member = FindMember(archive.name(), members, asked);
  // The header's size is only a claim, so this early check spares useless work and CheckWritten
  // measures the real size later.
  CheckMemberSize(archive.name(), member.name, member.original_size);
  PrivateDir work(TempParent(), "lha");
  std::string single = work.Inside("member.lzh");
  {
    ReplacementFile copy(single, 0600);
    CopyRange(archive, member.offset, member.total_size, copy.file());
    // total_size does not cover the end mark, so one is added: a member at offset 100 with
    // total_size 60 gives bytes 100 to 159 and a zero byte, 61 in all.
    WriteAll(copy.file(), std::string(1, kLzhEndMark));
    // The copy needs its real name before a decoder can open it by path; as scratch, it needs no
    // sync.
    copy.Commit(false);
  }
  MemberOutput out(lookup, asked, overwrite);
  if (LibarchiveDecodes(member.method)) {
    DecodeWithLibarchive(single, archive.name(), member, out);
  } else {
    DecodeWithLhasa(single, archive.name(), member, out);
  }
  // This must come before Commit: on a mismatch it throws, and a file already under the target
  // name is left alone.
  CheckWritten(archive.name(), member, out);
  out.Commit();
  ReportTakenOut(member.name, out.target());
}

}  // namespace

void ExtractFromLzhArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite) {
  FileHandle file = OpenForReading(FindArchiveToRead(lookup, archive));
  CheckMembersNamed(names);
  // Damage after the first member just ends the list, so members before it can still be taken out.
  std::vector<LzhMember> members = ReadLzhMembers(file, true);
  // Each member is committed on its own: if the third name fails, the first two files stay.
  for (const std::string& asked : names) ExtractOne(lookup, file, members, asked, overwrite);
}

void AddToLzhArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names) {
  std::optional<AddRequest> request = PrepareAdd(lookup, archive, names);
  if (!request) return;
  const std::vector<SourceFile>& sources = request->sources;
  const ArchiveTarget& target = request->target;
  ArchiveRewrite rewrite{.parts = {},
                         .to_add = EveryFile(sources),
                         .write_member = AppendLzhMember,
                         .end = std::string(1, kLzhEndMark)};
  FileHandle old;
  if (target.exists) {
    old = OpenForReading(target.path);
    // Here damage anywhere fails the command; a list that stopped early would drop the remaining
    // members from the rewritten archive.
    for (const LzhMember& member : ReadLzhMembers(old)) {
      if (!IsReplacedBy(member.name, sources)) {
        // Kept members are passed as raw byte ranges, header and data together, with no decoding.
        // The old end mark lies in none of them, which is why `end` supplies a new one.
        rewrite.parts.push_back(OldBytes{member.offset, member.total_size});
      }
    }
  }
  RewriteArchive(target, old, rewrite);
}

}  // namespace kalvrex::kit
