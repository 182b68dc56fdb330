#include "dos/dos_path.h"

#include <optional>
#include <utility>
#include <vector>

#include "common/case_blind.h"
#include "common/codepage.h"
#include "common/host_path.h"
#include "dos/drive_map.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

using common::LatinUpper;

std::string JoinHost(const std::string& dir, std::string_view name) {
  return common::JoinHostPath(dir, name);
}

bool IsDirectory(const std::string& host_path) {
  platform::FileStatus status;
  return platform::HostFiles().Stat(host_path, &status) == platform::kDosOk && status.is_dir;
}

// The host directory of drive X:, absolute and without a final '/'; nothing
// when KALVREX_DRIVE_X is unset or empty. A run asks its map, read once.
std::optional<std::string> DriveDir(char letter) {
  if (DriveMap* map = RunDriveMap()) return map->Dir(letter);
  return DriveDirFromEnvironment(letter);
}

bool Holds(const std::string& dir, const std::string& path) {
  if (dir == "/") return path.starts_with('/');
  return path == dir || (path.starts_with(dir) && path[dir.size()] == '/');
}

// The current drive's directory: the mapped drive that holds the current
// directory, the longest mapping winning; nothing when none holds it.
std::optional<std::string> CurrentDriveDir(const std::string& cwd) {
  std::optional<std::string> best;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const auto dir = DriveDir(letter);
    if (dir && Holds(*dir, cwd) && (!best || dir->size() > best->size())) best = dir;
  }
  return best;
}

// Splits off the start of a DOS path: the host directory it begins in and
// the components that follow. 0 or a DOS error. *from_cwd: the start is
// the current directory, as the host gave it (no link, no "." or "..").
int StartOf(std::string_view dos_path, std::string* base, std::string_view* rest,
            bool* from_cwd = nullptr) {
  if (from_cwd != nullptr) *from_cwd = false;
  const std::string& cwd = platform::HostFiles().CurrentDir();
  // Room for the components to come (a CP866 byte is at most three UTF-8
  // bytes), so that stepping through them copies nothing.
  base->reserve(cwd.size() + 3 * dos_path.size() + 2);
  const bool has_drive = dos_path.size() >= 2 && dos_path[1] == ':' &&
                         LatinUpper(dos_path[0]) >= 'A' && LatinUpper(dos_path[0]) <= 'Z';
  if (has_drive) {
    const auto dir = DriveDir(dos_path[0]);
    if (!dir) return platform::kDosInvalidDrive;
    *rest = dos_path.substr(2);
    // "X:name" goes on from the current directory when that lies on X:.
    const bool relative = rest->empty() || !IsSeparator(rest->front());
    const bool at_cwd = relative && !cwd.empty() && Holds(*dir, cwd);
    *base = at_cwd ? cwd : *dir;
    if (from_cwd != nullptr) *from_cwd = at_cwd;
    return platform::kDosOk;
  }
  *rest = dos_path;
  if (dos_path.starts_with('/')) {
    base->assign(1, '/');
  } else if (dos_path.starts_with('\\')) {
    *base = CurrentDriveDir(cwd).value_or("/");
  } else {
    if (cwd.empty()) return platform::kDosPathNotFound;
    *base = cwd;
    if (from_cwd != nullptr) *from_cwd = true;
  }
  return platform::kDosOk;
}

// One component onto dir. While dir is still the current directory as the
// host gave it, or a directory above it, ".." is its parent and "." itself,
// as the host would find them: a path spelled from the current directory
// and one spelled from the root then name one directory, and one index.
void Step(std::string* dir, std::string_view name, bool* exact) {
  if (*exact && name == ".") return;
  if (*exact && name == "..") {
    *dir = common::DirectoryPart(*dir);
    return;
  }
  common::AddHostSeparator(*dir);
  if (name == "." || name == "..") {
    dir->append(name);
  } else {
    common::AppendCp866AsUtf8(*dir, name);
  }
  *exact = false;
}

// The names between the separators, trailing blanks dropped, as DOS drops
// them; names that are empty then are skipped.
std::vector<std::string_view> Components(std::string_view rest) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string_view name = rest.substr(start, end - start);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

// The host's name for one CP866 component in dir: its UTF-8 form, else the
// raw bytes (a name copied over from DOS as it was).
common::CaseBlindAnswer FindComponent(const std::string& dir, std::string_view cp866_name,
                                      bool as_written_missing) {
  const std::string utf8 = common::Cp866ToUtf8(cp866_name);
  auto answer = platform::HostFiles().FindCaseBlind(dir, utf8, as_written_missing);
  if (!answer.entry && utf8 != cp866_name) {
    answer = platform::HostFiles().FindCaseBlind(dir, std::string(cp866_name), false);
  }
  return answer;
}

// Whether the host's exact index settles, without a look, that no entry of
// dir matches the CP866 name in either spelling a lookup tries.
bool KnownMissing(const std::string& dir, std::string_view cp866_name,
                  common::HeldHash held_hash = common::HeldHash::kMaybe) {
  const std::string utf8 = common::Cp866ToUtf8(cp866_name);
  const std::string_view spellings[] = {utf8, cp866_name};
  return platform::HostFiles().KnownMissing(dir, std::span(spellings, utf8 == cp866_name ? 1 : 2),
                                            held_hash);
}

// The directory of a path's last name, every component spelled as written;
// nothing when the last name is none ("." or "..").
std::optional<std::string> AsWrittenDirOfLast(const std::string& base, bool from_cwd,
                                              const std::vector<std::string_view>& names) {
  if (names.empty() || names.back() == "." || names.back() == "..") return std::nullopt;
  std::string dir = base;
  bool exact = from_cwd;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) Step(&dir, names[i], &exact);
  return dir;
}

// ToHostPath; as_written_missing: the caller found the path as written
// (AsWrittenHostPath) missing in an existing directory.
int Resolve(std::string_view dos_path, PathUse use, bool as_written_missing,
            std::string* host_path) {
  // DOS names are ASCIIZ: nothing after a NUL reaches the system.
  dos_path = dos_path.substr(0, dos_path.find('\0'));
  if (dos_path.empty()) return platform::kDosFileNotFound;
  std::string dir;
  std::string_view rest;
  bool from_cwd = false;
  if (const int err = StartOf(dos_path, &dir, &rest, &from_cwd)) return err;
  const auto names = Components(rest);
  // Each component spelled as written is the lookup's first answer, so when
  // the whole path exists so, one look settles it.
  const auto last_dir = AsWrittenDirOfLast(dir, from_cwd, names);
  if (!as_written_missing && last_dir) {
    // The directory as written exists and holds no spelling of the name:
    // the lookup below would end so too, after asking for it. A name to be
    // made is most likely missing (the old file_id.diz was erased just
    // before), so the reports are applied first: its miss then costs two
    // calls, where the look as written and the lookup cost three.
    const auto held_hash =
        use == PathUse::kCreate ? common::HeldHash::kAfterReports : common::HeldHash::kMaybe;
    if (KnownMissing(*last_dir, names.back(), held_hash)) {
      if (use == PathUse::kExisting) return platform::kDosFileNotFound;
      *host_path = JoinHost(*last_dir, common::Cp866ToUtf8(names.back()));
      return platform::kDosOk;
    }
    std::string as_written = JoinHost(*last_dir, common::Cp866ToUtf8(names.back()));
    if (platform::HostFiles().Exists(as_written)) {
      *host_path = std::move(as_written);
      return platform::kDosOk;
    }
    // A lone name is missing as written in the very directory it is looked
    // up in: that spelling need not be tried again.
    as_written_missing = names.size() == 1;
  }
  bool exact = from_cwd;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    // "." and ".." are left to the host, which knows where they lead, past
    // the directories Step knows them in.
    if (names[i] == "." || names[i] == "..") {
      Step(&dir, names[i], &exact);
      continue;
    }
    exact = false;
    const auto found = FindComponent(dir, names[i], last && as_written_missing);
    if (found.entry) {
      dir = JoinHost(dir, *found.entry);
      continue;
    }
    if (!last || !(found.dir_seen || IsDirectory(dir))) return platform::kDosPathNotFound;
    if (use == PathUse::kExisting) return platform::kDosFileNotFound;
    *host_path = JoinHost(dir, common::Cp866ToUtf8(names[i]));
    return platform::kDosOk;
  }
  if (names.empty() && !IsDirectory(dir)) return platform::kDosPathNotFound;
  if (!names.empty() && (names.back() == "." || names.back() == "..") && !IsDirectory(dir)) {
    return platform::kDosPathNotFound;
  }
  *host_path = dir;
  return platform::kDosOk;
}

}  // namespace

std::string FindEntryCaseBlind(const std::string& host_dir, std::string_view utf8_name) {
  return platform::HostFiles()
      .FindCaseBlind(host_dir, utf8_name, false)
      .entry.value_or(std::string());
}

int ToHostPath(std::string_view dos_path, PathUse use, std::string* host_path) {
  return Resolve(dos_path, use, false, host_path);
}

int ToHostPathAfterMiss(std::string_view dos_path, PathUse use, std::string* host_path) {
  return Resolve(dos_path, use, true, host_path);
}

int AsWrittenHostPath(std::string_view dos_path, std::string* host_path, bool* known_missing) {
  dos_path = dos_path.substr(0, dos_path.find('\0'));
  if (dos_path.empty()) return platform::kDosFileNotFound;
  std::string path;
  std::string_view rest;
  bool from_cwd = false;
  if (const int err = StartOf(dos_path, &path, &rest, &from_cwd)) return err;
  const auto names = Components(rest);
  if (known_missing != nullptr) {
    const auto last_dir = AsWrittenDirOfLast(path, from_cwd, names);
    *known_missing = last_dir && KnownMissing(*last_dir, names.back());
  }
  bool exact = from_cwd;
  for (const auto name : names) Step(&path, name, &exact);
  *host_path = std::move(path);
  return platform::kDosOk;
}

int OnExistingFile(std::string_view dos_path, const std::function<int(const std::string&)>& act) {
  bool missing = false;
  std::string as_written;
  bool known_missing = false;
  if (AsWrittenHostPath(dos_path, &as_written, &known_missing) == platform::kDosOk) {
    // No spelling of it is there: neither the act nor a lookup would find it.
    if (known_missing) return platform::kDosFileNotFound;
    const int error = act(as_written);
    if (error == platform::kDosOk) return error;
    missing = error == platform::kDosFileNotFound;
  }
  std::string path;
  const int found = missing ? ToHostPathAfterMiss(dos_path, PathUse::kExisting, &path)
                            : ToHostPath(dos_path, PathUse::kExisting, &path);
  return found != platform::kDosOk ? found : act(path);
}

int ChangeDosDir(std::string_view dos_path, std::string* entered) {
  if (dos_path.empty()) return platform::kDosOk;
  // Spelled as written at every step, the lookup's answer: the host says
  // in one call whether it is a directory to go to.
  std::string as_written;
  if (AsWrittenHostPath(dos_path, &as_written) == 0 &&
      platform::HostFiles().ChangeDir(as_written) == 0) {
    if (entered != nullptr) *entered = std::move(as_written);
    return platform::kDosOk;
  }
  std::string host_path;
  const int err = ToHostPath(dos_path, PathUse::kExisting, &host_path);
  // DOS has no "file not found" for a directory: any miss is a path not found.
  if (err == platform::kDosFileNotFound) return platform::kDosPathNotFound;
  if (err != platform::kDosOk) return err;
  if (!IsDirectory(host_path)) return platform::kDosPathNotFound;
  const int changed = platform::HostFiles().ChangeDir(host_path);
  if (changed == platform::kDosOk && entered != nullptr) *entered = std::move(host_path);
  return changed == platform::kDosFileNotFound ? platform::kDosPathNotFound : changed;
}

}  // namespace kalvrex::dos
