/*
 * Takes members out of ARJ archives and adds files to them by giving the arj program archives that
 * the kit has cut down itself. For extraction, each asked name is looked up in the parsed headers,
 * its member is written alone into a private archive, and arj's output is checked before it is
 * committed. For adding, members to be replaced are left out of a working copy, arj adds the
 * sources to it, and only then is the update committed.
 */
#include "kit/arj/arj_commands.h"

#include "kit/arj/arj_headers.h"
#include "kit/backends/tool_extract.h"
#include "kit/backends/tool_run.h"
#include "kit/backends/tool_update.h"
#include "kit/base/kit_failure.h"
#include "kit/cli/add_request.h"
#include "kit/io/member_extract.h"
#include "kit/io/member_output.h"
#include "kit/io/private_dir.h"
#include "kit/io/replacement_file.h"
#include "kit/io/source_files.h"
#include "kit/names/member_name.h"

namespace kalvrex::kit {

namespace {

// The first match in archive order wins. If that match is a directory or label, the search fails
// at once instead of going on to a later member of the same name.
const ArjMember& FindMember(const std::string& path, const ArjArchive& archive,
                            std::string_view asked) {
  for (const ArjMember& member : archive.members) {
    if (!IsAskedMember(member.name, asked)) continue;
    if (!IsArjFile(member)) FailNotAFile(path, member.name, "a directory or label");
    return member;
  }
  DeclineMissingMember(path, asked);
}

// arj talks on standard output, as the DOS arj does: its banner and
// progress go to the kit's, which a command's ">nul" silences.
void ExtractOne(DirLookup& lookup, const FileHandle& file, const ArjArchive& archive,
                const std::string& asked, bool overwrite) {
  const ArjMember& member = FindMember(file.name(), archive, asked);
  CheckMemberSize(file.name(), member.name, member.original_size);
  PrivateDir work(TempParent(), "arj");
  {
    // The inner scope ends the ReplacementFile before arj opens member.arj.
    ReplacementFile single(work.Inside("member.arj"), 0600);
    WriteArjSubset(file, archive, {&member}, single.file());
    single.Commit(false);
  }
  MemberOutput out(lookup, asked, overwrite);
  // With one member in the archive, arj needs no name to match. The size limit lies one byte above
  // kMaxMemberSize, so a member of exactly that size still fits.
  int rc = RunTool({.argv = {"arj", "e", "-y", "member.arj"},
                    .cwd = work.path(),
                    .stdout_fd = -1,
                    .file_size_limit = kMaxMemberSize + 1});
  if (rc != 0) Fail(file.name() + ": arj could not take out " + member.name);
  TakeToolOutput(work, "member.arj",
                 {.archive = file.name(),
                  .name = member.name,
                  .size = member.original_size,
                  .crc = member.crc},
                 out);
  out.Commit();
  ReportTakenOut(member.name, out.target());
}

}  // namespace

void ExtractFromArjArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite) {
  FileHandle file = OpenForReading(FindArchiveToRead(lookup, archive));
  CheckMembersNamed(names);
  // With true, damage only ends the list, so members before it can still be taken out.
  ArjArchive headers = ReadArjArchive(file, true);
  for (const std::string& asked : names) ExtractOne(lookup, file, headers, asked, overwrite);
}

void AddToArjArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names) {
  std::optional<AddRequest> request = PrepareAdd(lookup, archive, names);
  if (!request) return;
  const std::vector<SourceFile>& sources = request->sources;
  const ArchiveTarget& target = request->target;
  ToolUpdate update(target);
  if (target.exists) {
    FileHandle old = OpenForReading(target.path);
    // Read strictly: a list ended early by damage would make the rewrite below drop the members
    // after it.
    ArjArchive headers = ReadArjArchive(old);
    std::vector<const ArjMember*> kept;
    for (const ArjMember& member : headers.members) {
      if (!IsReplacedBy(member.name, sources)) kept.push_back(&member);
    }
    update.StartFrom([&](const FileHandle& out) { WriteArjSubset(old, headers, kept, out); });
  }
  std::vector<std::string> argv = {"arj", "a", "-y", update.working_copy()};
  for (const SourceFile& source : sources) argv.push_back(source.name);
  if (RunTool({.argv = argv, .cwd = {}, .stdout_fd = -1, .file_size_limit = 0}) != 0) {
    Fail(target.path + ": arj could not add the files");
  }
  update.Commit();
}

}  // namespace kalvrex::kit
