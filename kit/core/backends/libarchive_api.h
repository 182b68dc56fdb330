#pragma once
// libarchive, opened only when a command reads an archive through it: it
// pulls in a dozen more libraries (XML, ICU, crypto), which would slow the
// start of every kit program, adding included.
#include <archive.h>
#include <archive_entry.h>

namespace kalvrex::kit {

struct LibarchiveApi {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_format_rar) support_rar;
  decltype(&::archive_read_support_format_rar5) support_rar5;
  decltype(&::archive_read_support_format_lha) support_lha;
  decltype(&::archive_read_set_options) set_options;
  decltype(&::archive_read_open_filename) open_filename;
  decltype(&::archive_read_next_header) next_header;
  decltype(&::archive_read_data_block) data_block;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_entry_pathname_utf8) pathname_utf8;
  decltype(&::archive_entry_pathname) pathname;
  decltype(&::archive_entry_filetype) filetype;
  decltype(&::archive_entry_hardlink) hardlink;
  decltype(&::archive_entry_is_data_encrypted) is_data_encrypted;
  decltype(&::archive_entry_size_is_set) size_is_set;
  decltype(&::archive_entry_size) size;
};

// Loads the library on first use (and sets the locale it converts member
// names by); a library that cannot be loaded fails the command.
const LibarchiveApi& Libarchive();

}  // namespace kalvrex::kit
