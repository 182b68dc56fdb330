#include "platform/home.h"

#include <filesystem>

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

}  // namespace

std::string HomeDirectory() {
  const auto home = HostEnv().Get("KALVREX_HOME");
  if (!home || home->empty()) return WithFinalSlash(ExecutableDir());
  std::filesystem::path path(*home);
  if (path.is_relative()) path = std::filesystem::path(HostFiles().CurrentDir()) / path;
  return WithFinalSlash(path.lexically_normal().string());
}

std::string KitDirectory() {
  const std::filesystem::path exe_dir(ExecutableDir());
  // The build tree, the installed layout (/usr/bin and /usr/lib/kalvrex), and
  // a libexec layout, where some packagers put the helpers of a program.
  for (const auto& candidate : {exe_dir / "kit", exe_dir / ".." / "lib" / "kalvrex",
                                exe_dir / ".." / "libexec" / "kalvrex"}) {
    const std::string path = candidate.lexically_normal().string();
    if (IsDirectory(path)) return path;
  }
  return std::string();
}

}  // namespace kalvrex::platform
