#pragma once
// Archives built in memory with libarchive, for tests that play an archiver.
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace kalvrex::fakes {

using Members = std::vector<std::pair<std::string, std::string>>;

// An archive with the given regular files, as libarchive writes the format
// ("zip", "7zip", "pax"); the read-back check takes any format it reads.
inline std::string MakeArchive(const Members& members, const char* format = "zip") {
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  struct archive* a = archive_write_new();
  archive_write_set_format_by_name(a, format);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& [name, bytes] : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

}  // namespace kalvrex::fakes
