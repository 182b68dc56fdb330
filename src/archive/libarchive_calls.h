#pragma once
// libarchive, opened when the first archive is checked: with the libraries
// it pulls in (XML, ICU, crypto) it is a third of a run's memory, which a
// run that checks no archive need not pay.
#include <archive.h>
#include <archive_entry.h>

namespace kalvrex {

struct LibarchiveCalls {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_format_rar) support_format_rar;
  decltype(&::archive_read_support_format_rar5) support_format_rar5;
  decltype(&::archive_read_support_filter_all) support_filter_all;
  decltype(&::archive_read_support_format_all) support_format_all;
  decltype(&::archive_read_set_read_callback) set_read_callback;
  decltype(&::archive_read_set_seek_callback) set_seek_callback;
  decltype(&::archive_read_set_skip_callback) set_skip_callback;
  decltype(&::archive_read_set_callback_data) set_callback_data;
  decltype(&::archive_read_open1) open1;
  decltype(&::archive_read_next_header) next_header;
  decltype(&::archive_read_data) read_data;
  decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_entry_filetype) entry_filetype;
  decltype(&::archive_entry_size_is_set) entry_size_is_set;
  decltype(&::archive_entry_size) entry_size;
};

// The library's calls, loaded on the first use; nothing when it cannot be
// loaded (then no archive can be read, and a file it should hold is kept).
const LibarchiveCalls* LoadedLibarchive();

}  // namespace kalvrex
