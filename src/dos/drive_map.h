#pragma once
// The drive letters of a DOS configuration and the host directories they
// stand for (KALVREX_DRIVE_X). A run reads them once, at its first path; a
// look outside a run (--check, the layers' own tests) reads the environment.
#include <array>
#include <optional>
#include <string>

namespace kalvrex::dos {

class DriveMap {
 public:
  // The host directory of drive X: (any letter case), absolute and without a
  // final '/'; nothing when KALVREX_DRIVE_X is unset or empty.
  const std::optional<std::string>& Dir(char letter);

 private:
  bool read_ = false;
  std::array<std::optional<std::string>, 26> dirs_;
};

// The drive directory as the environment says now; a relative one is taken
// from the current directory.
std::optional<std::string> DriveDirFromEnvironment(char letter);

// The map every path of the run uses; nothing outside a run. Gives back the
// one before, for the caller to put back.
DriveMap* UseDriveMap(DriveMap* map);
DriveMap* RunDriveMap();

}  // namespace kalvrex::dos
