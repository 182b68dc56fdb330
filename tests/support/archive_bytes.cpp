/*
 * Builds archives in memory and reads a member back, both through libarchive, so tests need
 * neither archiver programs nor files on disk. MakeArchive sizes its buffer first, writes the
 * members in order and cuts the buffer to what was used; MemberBytes walks the headers until a
 * name matches.
 */
#include "support/archive_bytes.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace kalvrex::testing_support {

std::string MakeArchive(const Members& members, const char* format) {
  std::size_t content = 0;
  for (const auto& member : members) content += member.first.size() + member.second.size();
  // Room for the members stored, with the format's headers around them.
  std::string buffer(content + 64 * 1024 + members.size() * 1024, '\0');
  // libarchive counts the bytes written here, so it must live until the archive is closed.
  std::size_t used = 0;
  struct archive* a = archive_write_new();
  archive_write_set_format_by_name(a, format);
  if (archive_write_open_memory(a, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    archive_write_free(a);
    throw std::runtime_error("libarchive cannot write " + std::string(format));
  }
  for (const auto& [name, bytes] : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The header carries the size, so it must be set before the header is written.
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, entry);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  // Closing writes the archive's end, so the count is complete only now.
  buffer.resize(used);
  return buffer;
}

std::string MemberBytes(const std::string& archive_bytes, const std::string& name) {
  struct archive* a = archive_read_new();
  archive_read_support_format_all(a);
  archive_read_support_filter_all(a);
  archive_read_open_memory(a, archive_bytes.data(), archive_bytes.size());
  std::string bytes;
  struct archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    // Going on to the next header skips the data of this member.
    if (name != archive_entry_pathname(entry)) continue;
    char block[4096];
    la_ssize_t got = 0;
    while ((got = archive_read_data(a, block, sizeof block)) > 0) {
      bytes.append(block, static_cast<std::size_t>(got));
    }
    // With twins the first one wins.
    break;
  }
  archive_read_free(a);
  return bytes;
}

}  // namespace kalvrex::testing_support
