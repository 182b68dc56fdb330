/*
 * Answers from getenv, /proc/self/exe and the password database. The two lookups of unknown length
 * start with a small buffer and double it until the answer fits; only the executable's path is
 * kept for later calls.
 */
#include "platform/posix_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalvrex::platform {

std::optional<std::string> PosixEnvironment::Get(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

namespace {

std::string AskExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    // readlink cuts a long name without an error, so 256 bytes in a 256-byte buffer may be
    // incomplete and are read again with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);  // the name may have been cut: try a bigger buffer
  }
}

}  // namespace

std::string PosixEnvironment::ExecutablePath() {
  // An empty answer from a failed readlink is kept too.
  if (!executable_) executable_ = AskExecutablePath();
  return *executable_;
}

std::string PosixEnvironment::UserName() {
  const uid_t uid = ::geteuid();
  std::vector<char> buffer(1024);
  struct passwd entry;
  struct passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr ? std::string(found->pw_name) : std::to_string(uid);
}

}  // namespace kalvrex::platform
