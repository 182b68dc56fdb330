#include "archive/archive_check.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/case_blind.h"
#include "common/codepage.h"
#include "common/libarchive_calls.h"
#include "dos/dos_file.h"
#include "platform/host.h"
#include "platform/time_zone_pin.h"
#include "platform/utf8_locale.h"
#include "run/run_context.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

using platform::FileHandle;

constexpr std::size_t kBlock = 64 * 1024;

// Only reached once ReadArchive found the library loaded.
const common::LibarchiveCalls& Lib() { return *common::LoadedLibarchive(); }

// An open file of the platform, closed when it goes out of scope.
struct OpenFile {
  FileHandle handle = platform::kNoFile;
  ~OpenFile() {
    if (handle != platform::kNoFile) platform::HostFiles().Close(handle);
  }
};

// libarchive reads the archive through the platform, so the check sees the
// same files as the rest of the program, fake ones included.
struct ArchiveSource {
  FileHandle handle = platform::kNoFile;
  std::int64_t position = 0;
  std::uint64_t size = 0;
  std::array<char, kBlock> block;
};

la_ssize_t ReadBlock(struct archive*, void* data, const void** buffer) {
  auto* source = static_cast<ArchiveSource*>(data);
  std::size_t got = 0;
  if (platform::HostFiles().Read(source->handle, source->block.data(), kBlock, &got) != 0)
    return -1;
  source->position += static_cast<std::int64_t>(got);
  *buffer = source->block.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekTo(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* source = static_cast<ArchiveSource*>(data);
  std::int64_t target = offset;
  if (whence == SEEK_CUR) target += source->position;
  if (whence == SEEK_END) target += static_cast<std::int64_t>(source->size);
  if (target < 0) return ARCHIVE_FATAL;
  if (platform::HostFiles().Seek(source->handle, static_cast<std::uint64_t>(target)) != 0) {
    return ARCHIVE_FATAL;
  }
  source->position = target;
  return target;
}

la_int64_t SkipAhead(struct archive* archive, void* data, la_int64_t request) {
  auto* source = static_cast<ArchiveSource*>(data);
  const auto left = static_cast<std::int64_t>(source->size) - source->position;
  const la_int64_t step = request < left ? request : (left > 0 ? left : 0);
  if (SeekTo(archive, data, step, SEEK_CUR) < 0) return 0;
  return step;
}

// A member counts only at the top level; its name may be stored in UTF-8 or
// in the DOS code page.
bool NamesFile(struct archive_entry* entry, std::string_view cp866_name) {
  const char* stored = Lib().pathname_utf8(entry);
  if (stored == nullptr) stored = Lib().pathname(entry);
  if (stored == nullptr) return false;
  const std::string_view member(stored);
  if (member.find_first_of("/\\") != std::string_view::npos) return false;
  return common::SameNameCaseBlind(member, common::Cp866ToUtf8(cp866_name)) ||
         common::SameNameCaseBlind(member, cp866_name);
}

bool ReadFully(FileHandle handle, char* buffer, std::size_t size) {
  while (size > 0) {
    std::size_t got = 0;
    if (platform::HostFiles().Read(handle, buffer, size, &got) != 0 || got == 0) return false;
    buffer += got;
    size -= got;
  }
  return true;
}

// The member's data against the file's, block by block, to the end of both.
bool SameContents(struct archive* archive, FileHandle file) {
  std::array<char, kBlock> member;
  std::array<char, kBlock> plain;
  for (;;) {
    const la_ssize_t got = Lib().read_data(archive, member.data(), member.size());
    if (got < 0) return false;
    if (got == 0) break;
    const auto n = static_cast<std::size_t>(got);
    if (!ReadFully(file, plain.data(), n)) return false;
    if (std::string_view(member.data(), n) != std::string_view(plain.data(), n)) return false;
  }
  std::size_t extra = 0;
  return platform::HostFiles().Read(file, plain.data(), 1, &extra) == 0 && extra == 0;
}

bool MemberMatches(struct archive* archive, struct archive_entry* entry, FileHandle file,
                   std::uint64_t file_size) {
  if (Lib().filetype(entry) != AE_IFREG) return false;
  if (!Lib().size_is_set(entry)) return false;
  if (static_cast<std::uint64_t>(Lib().size(entry)) != file_size) return false;
  return SameContents(archive, file);
}

// The first top-level member of that name, its header read; nothing when
// the archive has none (or ends badly before it).
struct archive_entry* FirstMatch(struct archive* archive, std::string_view file_name) {
  struct archive_entry* entry = nullptr;
  for (;;) {
    const int status = Lib().next_header(archive, &entry);
    if (status == ARCHIVE_EOF || status < ARCHIVE_WARN) return nullptr;
    if (NamesFile(entry, file_name)) return entry;
  }
}

// Which readers libarchive may try: the archives checked are RAR ones, and
// setting up every reader of every format costs more than reading a small
// archive; one the RAR readers cannot open is read with all of them.
enum class Readers { kRar, kAll };

bool OpenArchive(struct archive* archive, ArchiveSource* source, Readers readers) {
  if (readers == Readers::kRar) {
    Lib().support_rar(archive);
    Lib().support_rar5(archive);
  } else {
    Lib().support_filters(archive);
    Lib().support_all(archive);
  }
  Lib().set_read_callback(archive, ReadBlock);
  Lib().set_seek_callback(archive, SeekTo);
  Lib().set_skip_callback(archive, SkipAhead);
  Lib().set_callback_data(archive, source);
  return Lib().open1(archive) == ARCHIVE_OK;
}

// Both files back at their start for another reading.
bool Rewind(ArchiveSource* source, FileHandle file) {
  source->position = 0;
  return platform::HostFiles().Seek(source->handle, 0) == 0 &&
         platform::HostFiles().Seek(file, 0) == 0;
}

// libarchive turns RAR Unicode names into the locale's charset; under the C
// locale (cron) a Cyrillic name would not convert at all. The check reads
// with a UTF-8 locale of its own, for this thread and only while it reads;
// the run makes the locale once, as loading it costs more than a small
// archive's check.
locale_t Utf8Names(std::optional<platform::Utf8Locale>& outside_a_run) {
  RunContext* run = CurrentRun();
  std::optional<platform::Utf8Locale>& locale = run != nullptr ? run->utf8_locale : outside_a_run;
  if (!locale) locale.emplace();
  return locale->get();
}

// The first top-level member of that name, read to its end: its size and
// CRC-32, as a file's sum is taken.
std::optional<FileSum> FirstMatchSum(struct archive* archive, std::string_view file_name) {
  struct archive_entry* entry = FirstMatch(archive, file_name);
  if (entry == nullptr || Lib().filetype(entry) != AE_IFREG) return std::nullopt;
  FileSum sum;
  std::array<char, kBlock> block;
  for (;;) {
    const la_ssize_t got = Lib().read_data(archive, block.data(), block.size());
    if (got < 0) return std::nullopt;
    if (got == 0) return sum;
    sum.Add(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
}

// Reads the archive with these readers: read sees it once it is open.
// False when it does not open.
template <typename Read>
bool ReadArchive(ArchiveSource* source, Readers readers, Read read) {
  if (common::LoadedLibarchive() == nullptr) return false;
  struct archive* archive = Lib().read_new();
  if (archive == nullptr) return false;
  const bool opened = OpenArchive(archive, source, readers);
  if (opened) read(archive);
  Lib().read_free(archive);
  return opened;
}

}  // namespace

void FileSum::Add(std::string_view bytes) {
  crc = static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  size += bytes.size();
}

std::optional<FileSum> SumOfFile(std::string_view file_name, FileHandle open_file) {
  OpenFile opened;
  FileHandle file = open_file;
  if (file == platform::kNoFile) {
    if (dos::OpenDosFile(WithoutTrailingBlanks(file_name), platform::OpenMode::kRead,
                         &opened.handle) != 0) {
      return std::nullopt;
    }
    file = opened.handle;
  }
  // Read by offset: a handle held open elsewhere may be at any position.
  FileSum sum;
  std::array<char, kBlock> block;
  for (;;) {
    std::size_t got = 0;
    if (platform::HostFiles().ReadAt(file, sum.size, block.data(), block.size(), &got) != 0) {
      return std::nullopt;
    }
    if (got == 0) return sum;
    sum.Add(std::string_view(block.data(), got));
    // Only regular files open for reading: one read short has no more.
    if (got < block.size()) return sum;
  }
}

bool ArchiveHoldsSum(std::string_view archive_name, std::string_view file_name,
                     const FileSum& sum) {
  OpenFile archive_file;
  if (dos::OpenDosFile(archive_name, platform::OpenMode::kRead, &archive_file.handle) != 0) {
    return false;
  }
  ArchiveSource source;
  source.handle = archive_file.handle;
  if (platform::HostFiles().Size(source.handle, &source.size) != 0) return false;
  std::optional<platform::Utf8Locale> own_locale;
  const platform::UsingLocale utf8_names(Utf8Names(own_locale));
  const platform::TimeZonePin zone;
  std::optional<FileSum> found;
  ReadArchive(&source, Readers::kAll, [&](struct archive* archive) {
    found = FirstMatchSum(archive, WithoutTrailingBlanks(file_name));
  });
  return found && found->size == sum.size && found->crc == sum.crc;
}

bool ArchiveHoldsFile(std::string_view archive_name, std::string_view file_name) {
  file_name = WithoutTrailingBlanks(file_name);
  OpenFile file;
  OpenFile archive_file;
  // The archive first: when the archiver made none, the file is not opened.
  if (dos::OpenDosFile(archive_name, platform::OpenMode::kRead, &archive_file.handle) != 0) {
    return false;
  }
  if (dos::OpenDosFile(file_name, platform::OpenMode::kRead, &file.handle) != 0) return false;
  std::uint64_t file_size = 0;
  ArchiveSource source;
  source.handle = archive_file.handle;
  if (platform::HostFiles().Size(file.handle, &file_size) != 0 ||
      platform::HostFiles().Size(source.handle, &source.size) != 0) {
    return false;
  }

  std::optional<platform::Utf8Locale> own_locale;
  const platform::UsingLocale utf8_names(Utf8Names(own_locale));
  const platform::TimeZonePin zone;
  for (const Readers readers : {Readers::kRar, Readers::kAll}) {
    if (readers == Readers::kAll && !Rewind(&source, file.handle)) return false;
    bool holds = false;
    const bool opened = ReadArchive(&source, readers, [&](struct archive* archive) {
      struct archive_entry* entry = FirstMatch(archive, file_name);
      holds = entry != nullptr && MemberMatches(archive, entry, file.handle, file_size);
    });
    // What the RAR readers could read, every reader would read with them.
    if (opened || readers == Readers::kAll) return holds;
  }
  return false;
}

}  // namespace kalvrex
