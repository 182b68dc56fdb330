#pragma once
// The parts of a host path ('/' separated).
#include <string>
#include <string_view>

namespace kalvrex::common {

// The directory part ("." for a plain name, "/" for a name at the root).
std::string DirectoryPart(std::string_view path);
// What follows the last '/'.
std::string FileNamePart(std::string_view path);
// dir + '/' + name, with no doubled '/'.
std::string JoinHostPath(std::string_view dir, std::string_view name);
// The separator JoinHostPath puts between a directory and a name, added to
// path in place unless it ends with one.
void AddHostSeparator(std::string& path);
// Absolute, without "." or ".." or an empty name on the way, and without a
// final '/' unless it is the root: a name the host resolves as it reads.
bool IsPlainAbsolute(std::string_view path);

}  // namespace kalvrex::common
