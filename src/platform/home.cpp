/*
 * Works out the home and kit directories from KALVREX_HOME and the executable's path, asking the
 * installed host afresh on each call. The home is computed as text without checking that it
 * exists, while a kit candidate must be an existing directory to be chosen. InstallHost has to run
 * first, since the host's pointers start null.
 */
#include "platform/home.h"

#include <filesystem>
#include <optional>

#include "platform/host.h"

namespace kalvrex::platform {

namespace {

std::string WithFinalSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string ExecutableDir() {
  return std::filesystem::path(HostEnv().ExecutablePath()).parent_path().string();
}

bool IsDirectory(const std::string& path) {
  FileStatus status;
  return HostFiles().Stat(path, &status) == 0 && status.is_dir;
}

std::optional<std::string> NamedHome() {
  auto home = HostEnv().Get("KALVREX_HOME");
  if (!home || home->empty()) return std::nullopt;
  return home;
}

std::string BuildTreeKit() {
  return (std::filesystem::path(ExecutableDir()) / "kit").lexically_normal().string();
}

}  // namespace

std::string HomeDirectory() {
  const auto home = NamedHome();
  if (!home) return WithFinalSlash(ExecutableDir());
  std::filesystem::path path(*home);
  // Relative to the current directory at the time of the call: with /work current, "../kx" gives
  // "/kx/".
  if (path.is_relative()) path = std::filesystem::path(HostFiles().CurrentDir()) / path;
  return WithFinalSlash(path.lexically_normal().string());
}

std::string KitDirectory() {
  const std::filesystem::path exe_dir(ExecutableDir());
  if (const std::string build_tree = BuildTreeKit(); IsDirectory(build_tree)) return build_tree;
  // The installed layout (/usr/bin and /usr/lib/kalvrex), and a libexec
  // layout, where some packagers put the helpers of a program.
  for (const auto& candidate :
       {exe_dir / ".." / "lib" / "kalvrex", exe_dir / ".." / "libexec" / "kalvrex"}) {
    const std::string path = candidate.lexically_normal().string();
    if (IsDirectory(path)) return path;
  }
  return std::string();
}

bool InstalledWithoutHome() {
  if (NamedHome()) return false;
  const std::string kit = KitDirectory();
  // For a build tree KitDirectory returns BuildTreeKit's own string, so comparing text is enough
  // to tell the layouts apart.
  return !kit.empty() && kit != BuildTreeKit();
}

}  // namespace kalvrex::platform
