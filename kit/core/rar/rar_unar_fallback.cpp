/*
 * Runs the external unar program for one member and passes what it left in a private directory to
 * TakeToolOutput, along with the expected size and CRC-32. The output is not committed here; that
 * is left to the caller.
 */
#include "kit/rar/rar_unar_fallback.h"

#include "kit/backends/tool_extract.h"
#include "kit/backends/tool_run.h"
#include "kit/base/kit_failure.h"
#include "kit/io/private_dir.h"

namespace kalvrex::kit {

namespace {

// unar takes member names as wildcard patterns: each special character is
// escaped, and so is a leading '-' that would read as an option.
std::string ExactPattern(const std::string& name) {
  // For example, "-a[1].txt" becomes "\-a\[1\].txt"; a '-' further on stays as it is.
  std::string pattern;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\' || (i == 0 && c == '-')) {
      pattern.push_back('\\');
    }
    pattern.push_back(c);
  }
  return pattern;
}

}  // namespace

bool UnarInstalled() { return LookUpTool("unar").has_value(); }

void TakeOutWithUnar(const std::string& archive, const std::string& stored_name, std::uint64_t size,
                     std::uint32_t crc, MemberOutput& out) {
  PrivateDir work(TempParent(), "unar");
  // The "./" keeps a relative archive name that starts with '-' from being read as an option.
  std::string archive_arg = archive.starts_with('/') ? archive : "./" + archive;
  // -D stops unar from adding a containing directory, and -nr from unpacking archives it finds
  // inside the member.
  int rc = RunTool({.argv = {"unar", "-q", "-D", "-nr", "-k", "skip", "-o", work.path(),
                             archive_arg, ExactPattern(stored_name)},
                    .cwd = {},
                    .stdout_fd = -1,
                    .file_size_limit = kMaxMemberSize + 1});
  if (rc != 0) Fail(archive + ": unar could not take out " + stored_name);
  TakeToolOutput(work, "", {.archive = archive, .name = stored_name, .size = size, .crc = crc},
                 out);
}

}  // namespace kalvrex::kit
