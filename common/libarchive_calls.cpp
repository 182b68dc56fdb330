/*
 * Opens libarchive at run time and gathers its functions into one table of pointers shared by the
 * whole process. LoadedLibarchive runs Load on its first call, and Load has Bind look up each
 * symbol. An empty reason string is the mark of success, so one absent symbol withholds the whole
 * table.
 */
#include "common/libarchive_calls.h"

#include <dlfcn.h>

namespace kalvrex::common {

namespace {

struct Loaded {
  LibarchiveCalls calls{};
  std::string why;  // empty when every call was found
};

template <typename Function>
void Bind(void* library, const char* symbol, Function& function, Loaded& loaded) {
  void* address = ::dlsym(library, symbol);
  // The type comes from the table's field, declared from libarchive's own header. Nothing checks
  // that the symbol's text names the same function, so the two must be kept in step by hand.
  function = reinterpret_cast<Function>(address);
  // Only the first absent symbol is named; the later ones are still looked up.
  if (address == nullptr && loaded.why.empty()) {
    loaded.why = std::string(KALVREX_LIBARCHIVE_SONAME) + " lacks " + symbol;
  }
}

Loaded Load() {
  Loaded loaded;
  // RTLD_NOW makes an unresolved function fail here and not in the middle of reading an archive.
  // The handle is never closed, as the table's pointers are valid only while the library stays
  // loaded.
  void* library = ::dlopen(KALVREX_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    // dlerror may return null, and the reason must not stay empty or the failure would pass for
    // success.
    loaded.why = why != nullptr ? why : KALVREX_LIBARCHIVE_SONAME;
    return loaded;
  }
  LibarchiveCalls& c = loaded.calls;
  // A new field in LibarchiveCalls needs its line here; without one it stays null and no reason is
  // recorded.
  Bind(library, "archive_read_new", c.read_new, loaded);
  Bind(library, "archive_read_free", c.read_free, loaded);
  Bind(library, "archive_read_support_format_rar", c.support_rar, loaded);
  Bind(library, "archive_read_support_format_rar5", c.support_rar5, loaded);
  Bind(library, "archive_read_support_format_lha", c.support_lha, loaded);
  Bind(library, "archive_read_support_format_all", c.support_all, loaded);
  Bind(library, "archive_read_support_filter_all", c.support_filters, loaded);
  Bind(library, "archive_read_set_options", c.set_options, loaded);
  Bind(library, "archive_read_open_filename", c.open_filename, loaded);
  Bind(library, "archive_read_set_read_callback", c.set_read_callback, loaded);
  Bind(library, "archive_read_set_seek_callback", c.set_seek_callback, loaded);
  Bind(library, "archive_read_set_skip_callback", c.set_skip_callback, loaded);
  Bind(library, "archive_read_set_callback_data", c.set_callback_data, loaded);
  Bind(library, "archive_read_open1", c.open1, loaded);
  Bind(library, "archive_read_next_header", c.next_header, loaded);
  Bind(library, "archive_read_data_block", c.data_block, loaded);
  Bind(library, "archive_read_data", c.read_data, loaded);
  Bind(library, "archive_error_string", c.error_string, loaded);
  Bind(library, "archive_entry_pathname_utf8", c.pathname_utf8, loaded);
  Bind(library, "archive_entry_pathname", c.pathname, loaded);
  Bind(library, "archive_entry_filetype", c.filetype, loaded);
  Bind(library, "archive_entry_hardlink", c.hardlink, loaded);
  Bind(library, "archive_entry_is_data_encrypted", c.is_data_encrypted, loaded);
  Bind(library, "archive_entry_size_is_set", c.size_is_set, loaded);
  Bind(library, "archive_entry_size", c.size, loaded);
  return loaded;
}

}  // namespace

const LibarchiveCalls* LoadedLibarchive(std::string* why) {
  // The loader keeps a library once a process; so does this.
  static const Loaded loaded = Load();
  // A failure is kept too: later calls get null and the same reason, with no second attempt.
  if (loaded.why.empty()) return &loaded.calls;
  if (why != nullptr) *why = loaded.why;
  return nullptr;
}

}  // namespace kalvrex::common
