#include "kit/io/private_dir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

PrivateDir::PrivateDir(const std::string& parent, std::string_view stem) {
  std::string pattern = parent + "/." + std::string(stem) + ".kit-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    FailSystem("cannot make a work directory in " + parent, errno);
  }
  path_ = pattern;
}

PrivateDir::~PrivateDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempParent() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace kalvrex::kit
