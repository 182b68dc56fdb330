#include "kit/backends/libarchive_api.h"

#include <dlfcn.h>

#include <clocale>
#include <string>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

template <typename Function>
void Bind(void* library, const char* symbol, Function& function) {
  void* address = ::dlsym(library, symbol);
  if (address == nullptr) Fail(std::string(KALVREX_LIBARCHIVE_SONAME) + " lacks " + symbol);
  function = reinterpret_cast<Function>(address);
}

LibarchiveApi Load() {
  // Host names are UTF-8; libarchive converts member names to the locale's.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
  void* library = ::dlopen(KALVREX_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    Fail(std::string("cannot load libarchive: ") +
         (why != nullptr ? why : KALVREX_LIBARCHIVE_SONAME));
  }
  LibarchiveApi api{};
  Bind(library, "archive_read_new", api.read_new);
  Bind(library, "archive_read_free", api.read_free);
  Bind(library, "archive_read_support_format_rar", api.support_rar);
  Bind(library, "archive_read_support_format_rar5", api.support_rar5);
  Bind(library, "archive_read_support_format_lha", api.support_lha);
  Bind(library, "archive_read_set_options", api.set_options);
  Bind(library, "archive_read_open_filename", api.open_filename);
  Bind(library, "archive_read_next_header", api.next_header);
  Bind(library, "archive_read_data_block", api.data_block);
  Bind(library, "archive_error_string", api.error_string);
  Bind(library, "archive_entry_pathname_utf8", api.pathname_utf8);
  Bind(library, "archive_entry_pathname", api.pathname);
  Bind(library, "archive_entry_filetype", api.filetype);
  Bind(library, "archive_entry_hardlink", api.hardlink);
  Bind(library, "archive_entry_is_data_encrypted", api.is_data_encrypted);
  Bind(library, "archive_entry_size_is_set", api.size_is_set);
  Bind(library, "archive_entry_size", api.size);
  return api;
}

}  // namespace

const LibarchiveApi& Libarchive() {
  static const LibarchiveApi api = Load();
  return api;
}

}  // namespace kalvrex::kit
