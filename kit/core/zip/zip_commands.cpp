#include "kit/zip/zip_commands.h"

#include "kit/backends/tool_pipe.h"
#include "kit/backends/tool_run.h"
#include "kit/backends/tool_update.h"
#include "kit/base/kit_failure.h"
#include "kit/cli/add_request.h"
#include "kit/io/host_file.h"
#include "kit/io/member_extract.h"
#include "kit/io/member_output.h"
#include "kit/io/replacement_file.h"
#include "kit/io/source_files.h"
#include "kit/names/member_name.h"
#include "kit/zip/zip_directory.h"

namespace kalvrex::kit {

namespace {

std::vector<ZipEntry> ListZip(const std::string& path) {
  return ReadZipDirectory(OpenForReading(path));
}

void RefuseNonFile(const std::string& path, const ZipEntry& entry) {
  if (entry.type == ZipEntryType::kDirectory) FailNotAFile(path, entry.name, "a directory");
  if (entry.type == ZipEntryType::kLink) FailNotAFile(path, entry.name, "a link");
  if (entry.type == ZipEntryType::kSpecial) FailNotAFile(path, entry.name, "a special file");
  if (entry.encrypted) Fail(path + ": " + entry.name + " is encrypted; the kit takes no passwords");
}

const ZipEntry& FindMember(const std::string& path, const std::vector<ZipEntry>& entries,
                           std::string_view asked) {
  for (const ZipEntry& entry : entries) {
    if (!IsAskedMember(entry.name, asked)) continue;
    RefuseNonFile(path, entry);
    std::size_t same = 0;
    for (const ZipEntry& other : entries) same += other.name == entry.name;
    // unzip would write every member of that name, one after the other.
    if (same > 1) Fail(path + ": holds " + entry.name + " more than once; refused");
    return entry;
  }
  DeclineMissingMember(path, asked);
}

// unzip reads its file arguments as patterns; '[' is the only pattern
// character a plain member name can hold (the kit refuses '*' and '?').
std::string LiteralPattern(std::string_view name) {
  std::string pattern;
  for (char c : name) pattern += c == '[' ? std::string("[[]") : std::string(1, c);
  return pattern;
}

void ExtractOne(DirLookup& lookup, const std::string& path, const std::vector<ZipEntry>& entries,
                const std::string& asked, bool overwrite) {
  const ZipEntry& entry = FindMember(path, entries, asked);
  CheckMemberSize(path, entry.name, entry.size);
  MemberOutput out(lookup, asked, overwrite);
  // -p writes the bytes as stored, with no conversion. unzip may exit 0
  // after a failed write, so what it wrote is checked against the record.
  int rc = RunToolInto({.argv = {"unzip", "-p", "-qq", path, LiteralPattern(entry.name)},
                        .cwd = {},
                        .stdout_fd = -1,
                        .file_size_limit = 0},
                       out);
  if (rc != 0) Fail(path + ": unzip could not take out " + entry.name);
  out.CheckAgainst(path + ": " + entry.name, entry.size, entry.crc);
  out.Commit();
  ReportTakenOut(entry.name, out.target());
}

// Members of the added names in another letter case, which zip on Linux
// would keep beside the new ones.
std::vector<std::string> OtherCaseMembers(const std::string& path,
                                          const std::vector<SourceFile>& sources) {
  std::vector<std::string> found;
  for (const ZipEntry& entry : ListZip(path)) {
    for (const SourceFile& source : sources) {
      if (entry.name != source.name && IsAskedMember(entry.name, source.name)) {
        found.push_back(entry.name);
      }
    }
  }
  return found;
}

void RunZip(const std::string& target, std::vector<std::string> argv) {
  if (RunTool({.argv = std::move(argv), .cwd = {}, .stdout_fd = -1, .file_size_limit = 0}) != 0) {
    Fail(target + ": zip could not add the files");
  }
}

}  // namespace

void ExtractFromZipArchive(DirLookup& lookup, std::string_view archive,
                           const std::vector<std::string>& names, bool overwrite) {
  std::string path = FindArchiveToRead(lookup, archive);
  CheckMembersNamed(names);
  std::vector<ZipEntry> entries = ListZip(path);
  for (const std::string& asked : names) ExtractOne(lookup, path, entries, asked, overwrite);
}

void AddToZipArchive(DirLookup& lookup, std::string_view archive,
                     const std::vector<std::string>& names) {
  std::optional<AddRequest> request = PrepareAdd(lookup, archive, names);
  if (!request) return;
  const std::vector<SourceFile>& sources = request->sources;
  const ArchiveTarget& target = request->target;
  ToolUpdate update(target);
  const std::string& made = update.working_copy();
  if (target.exists) {
    FileHandle old = OpenForReading(target.path);
    update.StartFrom([&](const FileHandle& out) { CopyRange(old, 0, FileSize(old), out); });
    std::vector<std::string> others = OtherCaseMembers(made, sources);
    if (!others.empty()) {
      std::vector<std::string> argv = {"zip", "-q", "-nw", "-d", made, "--"};
      argv.insert(argv.end(), others.begin(), others.end());
      RunZip(target.path, argv);
    }
  }
  // -nw: names are names, not patterns; "--": none is taken for a switch.
  std::vector<std::string> argv = {"zip", "-q", "-nw", made, "--"};
  for (const SourceFile& source : sources) argv.push_back(source.name);
  RunZip(target.path, argv);
  update.Commit();
  for (const SourceFile& source : sources) ReportAdded(source.name);
}

}  // namespace kalvrex::kit
