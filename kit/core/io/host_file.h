#pragma once
// Plain POSIX file access with every failure turned into a KitFailure that
// names the file: the kit never carries on after an unchecked read or write.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

namespace kalvrex::kit {

// Owns one open descriptor.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  bool is_open() const { return fd_.is_open(); }
  // Closes and reports a failed close (a late write error on some file systems).
  void Close();

 private:
  common::UniqueFd fd_;
  std::string name_;
};

// Opens an existing file for reading; a link is refused, not followed.
FileHandle OpenForReading(const std::string& path);

std::uint64_t FileSize(const FileHandle& file);

// Up to `count` bytes from `offset`; fewer only at the end of the file.
std::string ReadAt(const FileHandle& file, std::uint64_t offset, std::size_t count);

// The same into a buffer of the caller's; returns the count read.
std::size_t ReadAtInto(const FileHandle& file, std::uint64_t offset, char* buffer,
                       std::size_t count);

void WriteAll(const FileHandle& file, std::string_view bytes);
void WriteAllAt(const FileHandle& file, std::uint64_t offset, std::string_view bytes);

// The current write position.
std::uint64_t Position(const FileHandle& file);

// Copies `count` bytes from `offset` of one file to the end of another.
void CopyRange(const FileHandle& from, std::uint64_t offset, std::uint64_t count,
               const FileHandle& to);

void SyncFile(const FileHandle& file);
void SyncDirectory(const std::string& dir);

// The directory part of a path ("." for a plain name) and the rest.
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// The mode a new file gets: 0666 less the process umask.
mode_t NewFileMode();

}  // namespace kalvrex::kit
