/*
 * Splits, joins and checks '/'-separated paths purely as text, without asking the file system.
 */
#include "common/host_path.h"

#include <algorithm>

namespace kalvrex::common {

// A final '/' is not stripped: "/a/b/" gives "/a/b" here and an empty name from FileNamePart.
std::string DirectoryPart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

void AddHostSeparator(std::string& path) {
  // An empty path becomes "/", so joining "" and "x" gives "/x".
  if (path.empty() || path.back() != '/') path += '/';
}

std::string JoinHostPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  AddHostSeparator(path);
  path += name;
  return path;
}

bool IsPlainAbsolute(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path == "/") return true;
  if (path.back() == '/') return false;
  std::size_t start = 1;
  for (;;) {
    // The last name has no '/' after it, so npos is cut to the path's size. In "/a//b" the second
    // name runs from 3 to 3, is empty, and fails.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

}  // namespace kalvrex::common
