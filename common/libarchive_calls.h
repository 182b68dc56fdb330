#pragma once
// libarchive, opened with dlopen when the program or a kit program first
// reads an archive: with the libraries it pulls in (XML, ICU, crypto) it
// is about a third of a run's memory and a good part of a kit program's
// start, which whatever reads no archive need not pay.
#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace kalvrex::common {

struct LibarchiveCalls {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_format_rar) support_rar;
  decltype(&::archive_read_support_format_rar5) support_rar5;
  decltype(&::archive_read_support_format_lha) support_lha;
  decltype(&::archive_read_support_format_all) support_all;
  decltype(&::archive_read_support_filter_all) support_filters;
  decltype(&::archive_read_set_options) set_options;
  decltype(&::archive_read_open_filename) open_filename;
  decltype(&::archive_read_set_read_callback) set_read_callback;
  decltype(&::archive_read_set_seek_callback) set_seek_callback;
  decltype(&::archive_read_set_skip_callback) set_skip_callback;
  decltype(&::archive_read_set_callback_data) set_callback_data;
  decltype(&::archive_read_open1) open1;
  decltype(&::archive_read_next_header) next_header;
  decltype(&::archive_read_data_block) data_block;
  decltype(&::archive_read_data) read_data;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_entry_pathname_utf8) pathname_utf8;
  decltype(&::archive_entry_pathname) pathname;
  decltype(&::archive_entry_filetype) filetype;
  decltype(&::archive_entry_hardlink) hardlink;
  decltype(&::archive_entry_is_data_encrypted) is_data_encrypted;
  decltype(&::archive_entry_size_is_set) size_is_set;
  decltype(&::archive_entry_size) size;
};

// The library's calls, loaded on the first use, once a process; nothing
// when it cannot be loaded, and then *why (if asked for) says why.
const LibarchiveCalls* LoadedLibarchive(std::string* why = nullptr);

}  // namespace kalvrex::common
