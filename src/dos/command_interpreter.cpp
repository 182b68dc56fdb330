#include "dos/command_interpreter.h"

#include <string>
#include <vector>

#include "common/case_blind.h"
#include "common/child_start.h"
#include "common/codepage.h"
#include "common/host_path.h"
#include "dos/dos_path.h"
#include "platform/child_process.h"
#include "platform/dos_error.h"
#include "platform/home.h"
#include "platform/host.h"

namespace kalvrex::dos {

namespace {

constexpr int kFailed = 1;

using common::Cp866ToUtf8;

bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  return common::SameNameCaseBlind(a, b);
}

std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The interpreter's own messages go where its output goes, so ">nul" drops
// them as it drops a DOS copy's "File not found".
void Say(platform::ChildStdout out, const std::string& message) {
  if (out == platform::ChildStdout::kNull) return;
  platform::HostConsole().WriteHostLine(message, false);
}

// A program that is not there is the sysop's to know, whatever ">nul" says.
void Complain(const std::string& message) {
  platform::HostConsole().WriteHostLine("COMMAND.COM: " + message, true);
}

int CopyHostFile(const std::string& from, const std::string& to) {
  platform::FileStatus status;
  if (const int err = platform::HostFiles().Stat(from, &status); err != 0) return err;
  // Emptying the target first would lose the very file being copied.
  if (status.is_dir || from == to) return platform::kDosAccessDenied;
  platform::FileHandle in = platform::kNoFile;
  if (const int err = platform::HostFiles().Open(from, platform::OpenMode::kRead, &in); err != 0)
    return err;
  platform::FileHandle out = platform::kNoFile;
  int err = platform::HostFiles().Open(to, platform::OpenMode::kCreate, &out);
  char buffer[65536];
  while (err == 0) {
    std::size_t got = 0;
    err = platform::HostFiles().Read(in, buffer, sizeof buffer, &got);
    if (err != 0 || got == 0) break;
    err = platform::HostFiles().Write(out, std::string_view(buffer, got));
  }
  if (out != platform::kNoFile) {
    const int close_err = platform::HostFiles().Close(out);
    if (err == 0) err = close_err;
  }
  platform::HostFiles().Close(in);
  return err;
}

int RunCopy(const std::vector<std::string>& words, platform::ChildStdout out) {
  if (words.size() != 3) {
    Say(out, "Required parameter missing");
    return kFailed;
  }
  std::string from, to;
  int err = ToHostPath(words[1], PathUse::kExisting, &from);
  if (err == 0) err = ToHostPath(words[2], PathUse::kCreate, &to);
  if (err == 0) err = CopyHostFile(from, to);
  if (err == 0) return 0;
  Say(out, "copy " + Cp866ToUtf8(words[1]) + " " + Cp866ToUtf8(words[2]) + ": failed, DOS error " +
               std::to_string(err));
  return kFailed;
}

// The kit first, then PATH; KALVREX_PATH, when set, is the whole list.
std::vector<std::string> SearchList() {
  if (const auto list = platform::HostEnv().Get("KALVREX_PATH")) return common::SearchDirs(*list);
  std::vector<std::string> dirs;
  if (const std::string kit = platform::KitDirectory(); !kit.empty()) dirs.push_back(kit);
  if (const auto path = platform::HostEnv().Get("PATH")) {
    for (auto& dir : common::SearchDirs(*path)) dirs.push_back(std::move(dir));
  }
  return dirs;
}

bool IsProgramFile(const std::string& host_path) {
  platform::FileStatus status;
  return platform::HostFiles().Stat(host_path, &status) == 0 && status.executable;
}

// The host path of the program a command names; empty when none is found.
std::string FindProgram(const std::string& name) {
  // A name with a directory is run from there, as DOS runs C:\UTIL\RAR.
  if (name.find_first_of("\\/:") != std::string::npos) {
    std::string host_path;
    if (ToHostPath(name, PathUse::kExisting, &host_path) == 0 && IsProgramFile(host_path)) {
      return host_path;
    }
    return std::string();
  }
  const std::string utf8_name = Cp866ToUtf8(name);
  const auto found = common::FindOnSearchPath(
      SearchList(), [&utf8_name](const std::string& dir) -> std::optional<std::string> {
        const std::string entry = FindEntryCaseBlind(dir, utf8_name);
        if (entry.empty()) return std::nullopt;
        std::string host_path = common::JoinHostPath(dir, entry);
        if (!IsProgramFile(host_path)) return std::nullopt;
        return host_path;
      });
  return found.value_or(std::string());
}

// The program's exit code, and whether its time limit ended it.
platform::ChildOutcome RunProgram(const std::vector<std::string>& words,
                                  platform::ChildStdout out) {
  platform::ChildOutcome outcome;
  outcome.exit_code = kFailed;
  const std::string program = FindProgram(words[0]);
  if (program.empty()) {
    Complain("program not found: " + Cp866ToUtf8(words[0]));
    return outcome;
  }
  // The first argument is the file as found, so a kit program that serves
  // several names sees which one it is under its real spelling.
  std::vector<std::string> argv = {program};
  for (std::size_t i = 1; i < words.size(); ++i) argv.push_back(Cp866ToUtf8(words[i]));
  const platform::ChildOutcome child = RunHostProgram(program, argv, out);
  if (child.start_error != 0) {
    Complain("cannot start " + program + ": DOS error " + std::to_string(child.start_error));
    return outcome;
  }
  // The interpreter itself started: its outcome is the program's.
  outcome.exit_code = child.exit_code;
  outcome.timed_out_after = child.timed_out_after;
  return outcome;
}

}  // namespace

bool IsBuiltInInterpreter(std::string_view program) {
  const std::size_t cut = program.find_last_of("\\/:");
  const std::string_view name = cut == std::string_view::npos ? program : program.substr(cut + 1);
  return EqualsCaseBlind(name, "COMMAND.COM");
}

platform::ChildOutcome RunBuiltInInterpreter(std::string_view arguments) {
  platform::ChildOutcome outcome;
  const std::size_t start = arguments.find_first_not_of(' ');
  if (start == std::string_view::npos || !EqualsCaseBlind(arguments.substr(start, 2), "/c")) {
    Complain("only \"/c command\" is understood");
    outcome.exit_code = kFailed;
    return outcome;
  }
  platform::ChildStdout out = platform::ChildStdout::kInherit;
  std::vector<std::string> words;
  for (auto& word : SplitAt(arguments.substr(start + 2), ' ')) {
    if (EqualsCaseBlind(word, ">nul")) {
      out = platform::ChildStdout::kNull;
    } else {
      words.push_back(std::move(word));
    }
  }
  if (words.empty()) return outcome;  // "/c" alone does nothing, and that works
  if (!EqualsCaseBlind(words[0], "copy")) return RunProgram(words, out);
  outcome.exit_code = RunCopy(words, out);
  return outcome;
}

}  // namespace kalvrex::dos

namespace kalvrex::dos {

std::string ProgramFor(std::string_view cp866_name) { return FindProgram(std::string(cp866_name)); }

}  // namespace kalvrex::dos
