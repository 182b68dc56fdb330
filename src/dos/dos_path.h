#pragma once
// DOS path texts (CP866, '\' or '/' separators, drive letters) to host paths.
// Drives come from KALVREX_DRIVE_X; each component is matched case-blind
// against the existing entries, an exact match first, then the first
// case-blind match in byte order; trailing blanks of a name are dropped.
#include <functional>
#include <string>
#include <string_view>

namespace kalvrex::dos {

enum class PathUse {
  kExisting,  // every component must exist
  kCreate,    // the last component may be new; it is then created as written
};

// 0 and the host path (UTF-8, absolute), or a DOS error number: 2 file not
// found (kExisting, only the last component missing), 3 path not found (a
// directory on the way missing or a file), 15 invalid drive.
// "X:name" goes on from the current directory when that lies inside X:'s
// directory, else from X:'s root. "." and ".." are passed to the host as
// they are. The text ends at a NUL, as a DOS name does.
int ToHostPath(std::string_view dos_path, PathUse use, std::string* host_path);

// The host path the DOS path names when every component exists spelled as
// written: what ToHostPath gives then, without looking. 0 or the error of
// the start (15 for an unmapped drive, 3 without a current directory).
// A caller that finds nothing there goes on with ToHostPath.
// *known_missing, when asked for: the host's exact index of the directory
// as written says that no spelling of the last name is there.
int AsWrittenHostPath(std::string_view dos_path, std::string* host_path,
                      bool* known_missing = nullptr);

// ToHostPath for a caller whose look at AsWrittenHostPath's path found only
// its last component missing (error 2): that spelling is not tried again.
int ToHostPathAfterMiss(std::string_view dos_path, PathUse use, std::string* host_path);

// Does act on the host path of an existing file: first spelled as written,
// the lookup's first answer, so one call both finds it and acts; after a
// miss there (act gives 2) on the case-blind lookup's answer, which then
// does not try that spelling again; after any other failure on the whole
// lookup's. act's result, or the lookup's DOS error.
int OnExistingFile(std::string_view dos_path, const std::function<int(const std::string&)>& act);

// Makes the directory current, and its drive with it, and nothing else: a
// run that must lock what it enters does so through its context. 0 or a DOS
// error (3 for any missing or non-directory name, 15). An empty text changes
// nothing (entered stays empty); else entered gets the host directory.
int ChangeDosDir(std::string_view dos_path, std::string* entered = nullptr);

// The case-blind lookup of one name in a host directory: the real entry
// name, exact match first, then the first case-blind match in byte order.
// Empty when nothing matches.
std::string FindEntryCaseBlind(const std::string& host_dir, std::string_view utf8_name);

}  // namespace kalvrex::dos
