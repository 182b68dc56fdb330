#include "kit/backends/libarchive_api.h"

#include <clocale>
#include <string>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

const LibarchiveApi& Libarchive() {
  // Host names are UTF-8; libarchive converts member names to the locale's.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  std::string why;
  const LibarchiveApi* calls = common::LoadedLibarchive(&why);
  if (calls == nullptr) Fail("cannot load libarchive: " + why);
  return *calls;
}

}  // namespace kalvrex::kit
