/*
 * Opens libarchive at run time and collects the addresses of the functions the program calls in
 * one table. The first call of LoadedLibarchive does the work, and later calls share its result.
 * The table is handed out only when every symbol was found, so a caller needs one null check and
 * none for each function.
 */
#include "archive/libarchive_calls.h"

#include <dlfcn.h>

#include <optional>

namespace kalvrex {

namespace {

// The type comes from the table's field, itself declared from libarchive's header, so the cast
// follows the header's signature. The field is set even when the lookup fails, then to null.
template <typename Function>
bool Bind(void* library, const char* symbol, Function& function) {
  void* address = ::dlsym(library, symbol);
  function = reinterpret_cast<Function>(address);
  return address != nullptr;
}

std::optional<LibarchiveCalls> Load() {
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
  // instead of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
  // afterwards.
  void* library = ::dlopen(KALVREX_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  LibarchiveCalls calls{};
  const bool bound = Bind(library, "archive_read_new", calls.read_new) &&
                     Bind(library, "archive_read_free", calls.read_free) &&
                     Bind(library, "archive_read_support_format_rar", calls.support_format_rar) &&
                     Bind(library, "archive_read_support_format_rar5", calls.support_format_rar5) &&
                     Bind(library, "archive_read_support_filter_all", calls.support_filter_all) &&
                     Bind(library, "archive_read_support_format_all", calls.support_format_all) &&
                     Bind(library, "archive_read_set_read_callback", calls.set_read_callback) &&
                     Bind(library, "archive_read_set_seek_callback", calls.set_seek_callback) &&
                     Bind(library, "archive_read_set_skip_callback", calls.set_skip_callback) &&
                     Bind(library, "archive_read_set_callback_data", calls.set_callback_data) &&
                     Bind(library, "archive_read_open1", calls.open1) &&
                     Bind(library, "archive_read_next_header", calls.next_header) &&
                     Bind(library, "archive_read_data", calls.read_data) &&
                     Bind(library, "archive_entry_pathname_utf8", calls.entry_pathname_utf8) &&
                     Bind(library, "archive_entry_pathname", calls.entry_pathname) &&
                     Bind(library, "archive_entry_filetype", calls.entry_filetype) &&
                     Bind(library, "archive_entry_size_is_set", calls.entry_size_is_set) &&
                     Bind(library, "archive_entry_size", calls.entry_size);
  if (!bound) return std::nullopt;
  // The library handle is not kept and nothing closes it, so these addresses stay good until the
  // process ends.
  return calls;
}

}  // namespace

const LibarchiveCalls* LoadedLibarchive() {
  // Loaded once a process, as the loader itself keeps a library once.
  static const std::optional<LibarchiveCalls> calls = Load();
  // Points into the static table, so the caller must not free it. A failed load is remembered too:
  // later calls return null without another try.
  return calls ? &*calls : nullptr;
}

}  // namespace kalvrex
