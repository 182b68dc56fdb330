/*
 * Finds a drive letter's host directory in the environment; a map keeps the answers for all 26
 * letters, and one shared pointer says which map is in use.
 */
#include "dos/drive_map.h"

#include "common/case_blind.h"
#include "common/host_path.h"
#include "platform/host.h"

namespace kalvrex::dos {

namespace {

// Set only by the run context, for the run's span, as the host services are.
DriveMap* run_map = nullptr;

}  // namespace

std::optional<std::string> DriveDirFromEnvironment(char letter) {
  std::string name = "KALVREX_DRIVE_";
  name += common::LatinUpper(letter);
  std::optional<std::string> dir = platform::HostEnv().Get(name);
  // An empty value counts as unset; front() below needs a character.
  if (!dir || dir->empty()) return std::nullopt;
  if (dir->front() != '/') *dir = common::JoinHostPath(platform::HostFiles().CurrentDir(), *dir);
  while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
  return dir;
}

const std::optional<std::string>& DriveMap::Dir(char letter) {
  // Filled whole at the first call, so a relative directory stays tied to the directory current
  // then, whatever becomes current later.
  if (!read_) {
    for (char drive = 'A'; drive <= 'Z'; ++drive) {
      dirs_[static_cast<std::size_t>(drive - 'A')] = DriveDirFromEnvironment(drive);
    }
    read_ = true;
  }
  // Needs a letter A to Z in either case: 'c' gives index 2.
  return dirs_[static_cast<std::size_t>(common::LatinUpper(letter) - 'A')];
}

// Only the pointer changes hands: the map stays the caller's and must live until another is put
// in.
DriveMap* UseDriveMap(DriveMap* map) {
  DriveMap* before = run_map;
  run_map = map;
  return before;
}

DriveMap* RunDriveMap() { return run_map; }

}  // namespace kalvrex::dos
