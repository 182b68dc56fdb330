/*
 * Wraps libarchive so that a caller can open an archive, step through its entries and copy the
 * current one into a MemberOutput. The calls follow libarchive's stream order: NextEntry moves to
 * an entry, RefuseNonFile may reject it, and CopyEntryData reads its data before the next step.
 * Errors end in Fail with libarchive's message where it has one; committing the output is left to
 * the caller.
 */
#include "kit/backends/archive_reader.h"

#include <unistd.h>

#include <cerrno>

#include "kit/backends/libarchive_api.h"
#include "kit/base/kit_failure.h"
#include "kit/io/member_extract.h"

namespace kalvrex::kit {

namespace {

// libarchive leaves some failures without a message.
std::string ReaderError(struct archive* reader) {
  const char* message = Libarchive().error_string(reader);
  return message != nullptr ? message : "cannot be read";
}

}  // namespace

ArchiveReader OpenArchiveReader(const std::string& path, ReaderFormat format,
                                const std::string& shown) {
  const LibarchiveApi& api = Libarchive();
  // Owned from the start, so the reader is freed even when the open below fails.
  ArchiveReader reader(api.read_new(), api.read_free);
  if (format == ReaderFormat::kRar) {
    api.support_rar(reader.get());
    api.support_rar5(reader.get());
  } else {
    api.support_lha(reader.get());
    // The kit takes its LZH names from its own reader; this only keeps
    // libarchive from failing on names in the DOS code page.
    api.set_options(reader.get(), "lha:hdrcharset=CP866");
  }
  if (api.open_filename(reader.get(), path.c_str(), 1 << 20) != ARCHIVE_OK) {
    Fail((shown.empty() ? path : shown) + ": " + ReaderError(reader.get()));
  }
  return reader;
}

// The entry belongs to the reader and is valid only until the next call or until the reader is
// freed.
archive_entry* NextEntry(struct archive* reader, const std::string& path) {
  archive_entry* entry = nullptr;
  int rc = Libarchive().next_header(reader, &entry);
  if (rc == ARCHIVE_EOF) return nullptr;
  // Warnings pass and still give an entry; only codes below ARCHIVE_WARN (-20), such as
  // ARCHIVE_FAILED (-25), end in failure.
  if (rc < ARCHIVE_WARN) Fail(path + ": " + ReaderError(reader));
  return entry;
}

std::string EntryName(archive_entry* entry) {
  const char* utf8 = Libarchive().pathname_utf8(entry);
  if (utf8 == nullptr) utf8 = Libarchive().pathname(entry);
  return utf8 != nullptr ? utf8 : "";
}

void RefuseNonFile(const std::string& path, const std::string& name, archive_entry* entry) {
  unsigned type = Libarchive().filetype(entry);
  if (type == AE_IFDIR) FailNotAFile(path, name, "a directory");
  // A hard link can carry the type of a regular file, so the type alone does not show it.
  if (type == AE_IFLNK || Libarchive().hardlink(entry) != nullptr) {
    FailNotAFile(path, name, "a link");
  }
  if (type != AE_IFREG && type != 0) FailNotAFile(path, name, "a special file");
  if (Libarchive().is_data_encrypted(entry)) {
    Fail(path + ": " + name + " is encrypted; the kit takes no passwords");
  }
}

void CopyEntryData(struct archive* reader, archive_entry* entry, const std::string& path,
                   std::string_view member, MemberOutput& out) {
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int rc = Libarchive().data_block(reader, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) {
      Fail(path + ": cannot take out " + std::string(member) + ": " + ReaderError(reader));
    }
    // Blocks carry their own offsets and may leave gaps, so they are not simply appended. The
    // block is libarchive's memory and must be written out before the next data_block call.
    out.WriteAt(static_cast<std::uint64_t>(offset),
                std::string_view(static_cast<const char*>(block), size));
  }
  // A hole at the end leaves the file short of its size; the size itself
  // must not take the file past the limit.
  if (Libarchive().size_is_set(entry)) {
    const la_int64_t size = Libarchive().size(entry);
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxMemberSize) {
      Fail(out.target() + ": the member is larger than 1 MiB; refused");
    }
    // Data ending at 4096 with a stored size of 10000 gives a file of 10000 bytes, the rest
    // reading as zeros.
    if (::ftruncate(out.file().fd(), size) != 0) FailSystem(out.target(), errno);
  }
}

}  // namespace kalvrex::kit
