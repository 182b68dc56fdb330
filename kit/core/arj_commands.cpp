/*
 * Runs the arj program for extraction and adding, with names matched here rather than by arj.
 * Members whose names IsTopLevelName turns down are neither found nor replaced. Extraction gives
 * arj a private archive of a single member and commits the output after its size and CRC agree.
 * Adding builds the new archive in a private directory and puts it in the target's place as the
 * last step, so a failure before that leaves the old archive as it was.
 */
#include "core/arj_commands.h"

#include <iostream>

#include "core/archive_target.h"
#include "core/arj_headers.h"
#include "core/child_process.h"
#include "core/kit_failure.h"
#include "core/member_extract.h"
#include "core/member_name.h"
#include "core/member_output.h"
#include "core/private_dir.h"
#include "core/replacement_file.h"
#include "core/source_files.h"
#include "core/tool_extract.h"

namespace kalvrex::kit {

namespace {

constexpr int kStandardError = 2;

// Returns a reference into archive.members, so the archive must outlive it. The first match wins.
const ArjMember& FindMember(const std::string& path, const ArjArchive& archive,
                            std::string_view asked) {
  for (const ArjMember& member : archive.members) {
    if (!IsTopLevelName(member.name) || !SameNameCaseBlind(member.name, asked)) continue;
    if (!IsArjFile(member)) FailNotAFile(path, member.name, "a directory or label");
    return member;
  }
  FailNoSuchMember(path, asked);
}

// arj talks on standard output; in the kit that is only worth showing
// beside the kit's own messages, on standard error.
void ExtractOne(const FileHandle& file, const ArjArchive& archive, const std::string& asked,
                bool overwrite) {
  const ArjMember& member = FindMember(file.name(), archive, asked);
  PrivateDir work(TempParent(), "arj");
  {
    ReplacementFile single(work.Inside("member.arj"), 0600);
    WriteArjSubset(file, archive, {&member}, single.file());
    single.Commit(false);
  }
  MemberOutput out(asked, overwrite);
  // Runs in the private directory, so what arj writes lands beside member.arj, where
  // TakeToolOutput looks for it.
  int rc = RunTool(
      {.argv = {"arj", "e", "-y", "member.arj"}, .cwd = work.path(), .stdout_fd = kStandardError});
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

// Compares names as FindMember does, but each matching member gives way, not just the first.
bool IsReplaced(const ArjMember& member, const std::vector<SourceFile>& sources) {
  if (!IsTopLevelName(member.name)) return false;
  for (const SourceFile& source : sources) {
    if (SameNameCaseBlind(member.name, source.name)) return true;
  }
  return false;
}

}  // namespace

void ExtractFromArjArchive(std::string_view archive, const std::vector<std::string>& names,
                           bool overwrite) {
  FileHandle file = OpenForReading(FindArchiveToRead(archive));
  CheckMembersNamed(names);
  ArjArchive headers = ReadArjArchive(file, true);
  for (const std::string& asked : names) ExtractOne(file, headers, asked, overwrite);
}

void AddToArjArchive(std::string_view archive, const std::vector<std::string>& names) {
  // Returns before the archive is looked up, so an empty list neither creates nor changes one.
  if (names.empty()) {
    std::cout << "Nothing to add\n";
    return;
  }
  std::vector<SourceFile> sources = OpenFilesToAdd(names);
  ArchiveTarget target = FindArchiveToUpdate(archive);
  PrivateDir work(DirectoryOf(target.path), BaseNameOf(target.path));
  std::string made = work.Inside(BaseNameOf(target.path));
  if (target.exists) {
    FileHandle old = OpenForReading(target.path);
    // A damaged header must fail here, or the members after it would be missing from the copy.
    ArjArchive headers = ReadArjArchive(old);
    std::vector<const ArjMember*> kept;
    for (const ArjMember& member : headers.members) {
      if (!IsReplaced(member, sources)) kept.push_back(&member);
    }
    ReplacementFile copy(made, 0600);
    WriteArjSubset(old, headers, kept, copy.file());
    copy.Commit(false);
  }
  // For a new archive nothing exists at this path yet and arj creates it; otherwise arj adds to
  // the copy of the kept members.
  std::vector<std::string> argv = {"arj", "a", "-y", made};
  for (const SourceFile& source : sources) argv.push_back(source.name);
  if (RunTool({.argv = argv, .cwd = {}, .stdout_fd = -1}) != 0) {
    Fail(target.path + ": arj could not add the files");
  }
  PutInPlace(made, target.path, target.mode);
}

}  // namespace kalvrex::kit
