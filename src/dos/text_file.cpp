#include "dos/text_file.h"

#include <algorithm>
#include <utility>

#include "dos/dos_file.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::uint64_t kAppendTail = 128;  // how far back a closing Ctrl-Z is looked for

int OpenHost(std::string_view dos_name, platform::OpenMode mode, TextFile* file) {
  *file = TextFile{};
  return OpenDosFile(dos_name, mode, &file->handle);
}

// Makes sure an unread byte is buffered; *more is false at the end of data.
int Fill(TextFile& file, bool* more) {
  *more = false;
  if (file.ended) return platform::kDosOk;
  if (file.pos < file.buffer.size()) {
    *more = true;
    return platform::kDosOk;
  }
  // Every byte is here already: a regular file read short had no more.
  if (file.whole) {
    file.ended = true;
    return platform::kDosOk;
  }
  const bool first = !file.read_before;
  file.read_before = true;
  // Read on the stack: a string sized for the chunk would first clear all
  // 64 KiB, where a header is a few dozen bytes.
  char chunk[kChunk];
  file.pos = 0;
  std::size_t got = 0;
  const int err = platform::HostFiles().Read(file.handle, chunk, kChunk, &got);
  file.buffer.assign(chunk, err == platform::kDosOk ? got : 0);
  if (err != platform::kDosOk) return err;
  file.whole = first && got < kChunk;
  if (got == 0) {
    file.ended = true;
    return platform::kDosOk;
  }
  *more = true;
  return platform::kDosOk;
}

bool Readable(const TextFile& file) {
  return (file.handle != platform::kNoFile || file.in_memory) && file.for_input;
}

// The end of the text in a file's last bytes, read from where the file is
// positioned (start): where its first Ctrl-Z is.
// *read_all: the file is positioned at size, every byte of the tail read.
int ClosingMarkAt(platform::FileHandle handle, std::uint64_t start, std::uint64_t size,
                  std::uint64_t* end, bool* read_all, std::optional<bool>* line_start = nullptr) {
  *end = size;
  char tail[kAppendTail];
  std::size_t have = 0;
  while (have < size - start) {
    std::size_t got = 0;
    if (const int err = platform::HostFiles().Read(handle, tail + have, size - start - have, &got))
      return err;
    if (got == 0) break;
    have += got;
  }
  *read_all = have == size - start;
  const char* mark = std::find(tail, tail + have, kCtrlZ);
  if (mark != tail + have) *end = start + static_cast<std::uint64_t>(mark - tail);
  if (line_start != nullptr) {
    // The two bytes before the end, when the tail read holds them.
    const std::uint64_t before = *end - start;
    if (*end == 0) {
      *line_start = true;
    } else if (*read_all && before >= 2) {
      *line_start = tail[before - 2] == '\r' && tail[before - 1] == '\n';
    }
  }
  return platform::kDosOk;
}

// *end: where the appended text starts; *line_start: whether the text
// before it ends a line, when the tail read shows it.
int PositionForAppend(platform::FileHandle handle, std::uint64_t* end,
                      std::optional<bool>* line_start) {
  std::uint64_t size = 0;
  if (const int err = platform::HostFiles().SeekBeforeEnd(handle, kAppendTail, &size)) return err;
  const std::uint64_t start = size - std::min(size, kAppendTail);
  *end = size;
  bool read_all = false;
  if (const int err = ClosingMarkAt(handle, start, size, end, &read_all, line_start)) return err;
  // Reading the tail left the file at its end; only a cut moves it back.
  if (*end == size && read_all) return platform::kDosOk;
  if (*end < size) {
    if (const int err = platform::HostFiles().Truncate(handle, *end)) return err;
  }
  return platform::HostFiles().Seek(handle, *end);
}

}  // namespace

int OpenText(std::string_view dos_name, TextFile* file) {
  const int err = OpenHost(dos_name, platform::OpenMode::kRead, file);
  file->for_input = err == platform::kDosOk;
  return err;
}

std::optional<std::string> WholeText(const TextFile& file) {
  if (!Readable(file) || !file.whole) return std::nullopt;
  return file.buffer;
}

void OpenMemoryText(std::string bytes, TextFile* file) {
  *file = TextFile{};
  file->buffer = std::move(bytes);
  file->for_input = true;
  file->in_memory = true;
  file->whole = true;
}

int CreateText(std::string_view dos_name, TextFile* file) {
  const int err = OpenHost(dos_name, platform::OpenMode::kCreate, file);
  if (err == platform::kDosOk) file->append_at = 0;  // made or emptied
  return err;
}

namespace {

int PositionOpenedForAppend(TextFile* file, std::uint64_t* end) {
  std::optional<bool> line_start;
  const int err = PositionForAppend(file->handle, end, &line_start);
  if (err != platform::kDosOk) {
    platform::HostFiles().Close(file->handle);
    *file = TextFile{};
    return err;
  }
  if (line_start) {
    file->append_at = *end;
    file->append_at_line_start = *line_start;
  }
  return err;
}

}  // namespace

int AppendText(std::string_view dos_name, TextFile* file) {
  if (const int err = OpenHost(dos_name, platform::OpenMode::kReadWrite, file)) return err;
  std::uint64_t end = 0;
  return PositionOpenedForAppend(file, &end);
}

int AppendHostText(const std::string& host_path, std::optional<std::uint64_t> own_end,
                   HeldText* held, std::uint64_t* end) {
  TextFile& file = held->file;
  platform::FileStatus now;
  const bool still_there = file.handle != platform::kNoFile &&
                           platform::HostFiles().Stat(host_path, &now) == platform::kDosOk &&
                           now.device == held->device && now.inode == held->inode;
  if (!still_there) {
    CloseText(file);  // a file renamed away keeps what was written to it
    if (const int err = platform::HostFiles().OpenToAppend(host_path, &file.handle, &now)) {
      file = TextFile{};
      return err;
    }
    held->device = now.device;
    held->inode = now.inode;
  }
  // Written at the end whatever the position: the file is open for appending.
  file.append_at.reset();
  *end = now.size;
  // Still as long as this program left it: its tail is the program's own
  // line, which holds no Ctrl-Z.
  if (own_end && *own_end == now.size) return platform::kDosOk;
  return PositionOpenedForAppend(&file, end);
}

namespace {

// Where an append would start, told through an open of the given mode and
// left open in later->file.
int TellAppend(std::string_view dos_name, platform::OpenMode mode, LaterAppend* later) {
  *later = LaterAppend{};
  TextFile& file = later->file;
  const int open_err = OpenSizedDosFile(dos_name, mode, &file.handle, &later->size);
  if (open_err == platform::kDosFileNotFound) return platform::kDosOk;
  if (open_err != platform::kDosOk) return open_err;
  // Just opened, an empty file is at its end already.
  const std::uint64_t tail = later->size - std::min(later->size, kAppendTail);
  int err = later->size == 0 ? platform::kDosOk : platform::HostFiles().Seek(file.handle, tail);
  if (err == platform::kDosOk) {
    err = ClosingMarkAt(file.handle, tail, later->size, &later->at, &later->at_size,
                        &later->line_start);
  }
  if (err != platform::kDosOk) CloseText(file);
  return err;
}

}  // namespace

int OpenForLaterAppend(std::string_view dos_name, LaterAppend* later) {
  return TellAppend(dos_name, platform::OpenMode::kReadWrite, later);
}

int ReadyLaterAppend(LaterAppend* later, bool* ready) {
  *ready = false;
  TextFile& file = later->file;
  if (file.handle == platform::kNoFile) return platform::kDosOk;
  std::uint64_t now = 0;
  bool read_only = false;
  int err = platform::HostFiles().SizeAndReadOnly(file.handle, &now, &read_only);
  if (err == platform::kDosOk && (now != later->size || read_only)) {
    // Written to by someone else meanwhile, so what the open saw is gone;
    // or made read-only, which a fresh open for writing reports.
    CloseText(file);
    return platform::kDosOk;
  }
  if (err == platform::kDosOk && later->at < later->size) {
    err = platform::HostFiles().Truncate(file.handle, later->at);
  }
  if (err == platform::kDosOk && (later->at < later->size || !later->at_size)) {
    err = platform::HostFiles().Seek(file.handle, later->at);
  }
  if (err != platform::kDosOk) {
    CloseText(file);
    return err;
  }
  file.append_at.reset();
  if (later->line_start) {
    file.append_at = later->at;
    file.append_at_line_start = *later->line_start;
  }
  *ready = true;
  return platform::kDosOk;
}

int CutLaterAppend(LaterAppend* later, std::uint64_t length, bool* cut) {
  *cut = false;
  if (later->file.handle == platform::kNoFile) return platform::kDosOk;
  std::uint64_t now = 0;
  bool read_only = false;
  if (const int err = platform::HostFiles().SizeAndReadOnly(later->file.handle, &now, &read_only))
    return err;
  if (read_only) return platform::kDosOk;  // a fresh open for writing reports it
  // Nothing is written through it after the cut, so its position stays.
  if (const int err = platform::HostFiles().Truncate(later->file.handle, length)) return err;
  *cut = true;
  return platform::kDosOk;
}

int ReadLine(TextFile& file, std::string* line, std::size_t capacity) {
  line->clear();
  if (!Readable(file)) return platform::kDosNotOpenForInput;
  for (;;) {
    bool more = false;
    if (const int err = Fill(file, &more)) return err;
    if (!more) return platform::kDosOk;  // the last line had no line end
    const char* begin = file.buffer.data() + file.pos;
    const char* end = file.buffer.data() + file.buffer.size();
    const char* stop =
        std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n' || c == kCtrlZ; });
    // Only what fits is kept; the rest of a long line is read past in chunks.
    const std::size_t room = capacity - std::min(capacity, line->size());
    line->append(begin, std::min(room, static_cast<std::size_t>(stop - begin)));
    file.pos += static_cast<std::size_t>(stop - begin);
    if (stop == end) continue;
    if (*stop == kCtrlZ) {
      file.ended = true;
      return platform::kDosOk;
    }
    ++file.pos;  // the CR or bare LF; an LF right after a CR belongs to its line end
    if (*stop == '\n') return platform::kDosOk;
    if (const int err = Fill(file, &more)) return err;
    if (more && file.buffer[file.pos] == '\n') ++file.pos;
    return platform::kDosOk;
  }
}

bool AtEnd(TextFile& file, int* error) {
  int err = Readable(file) ? platform::kDosOk : platform::kDosNotOpenForInput;
  bool more = false;
  if (err == platform::kDosOk) err = Fill(file, &more);
  if (error != nullptr) *error = err;
  if (err != platform::kDosOk || !more) return true;
  if (file.buffer[file.pos] != kCtrlZ) return false;
  file.ended = true;
  return true;
}

int WriteText(TextFile& file, std::string_view text) {
  if (file.handle == platform::kNoFile || file.for_input) return platform::kDosNotOpenForOutput;
  file.append_at.reset();  // what the open saw no longer holds
  return platform::HostFiles().Write(file.handle, text);
}

int WriteLine(TextFile& file, std::string_view text) {
  // One write a line, so a line is either all there or reported as lost.
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  return WriteText(file, line);
}

int AppendPoint(TextFile& file, std::uint64_t* length, bool* at_line_start) {
  *length = 0;
  *at_line_start = true;
  if (file.handle == platform::kNoFile || file.for_input) return platform::kDosNotOpenForOutput;
  if (file.append_at) {
    *length = *file.append_at;
    *at_line_start = file.append_at_line_start;
    return platform::kDosOk;
  }
  if (const int err = platform::HostFiles().Size(file.handle, length)) return err;
  if (*length == 0) return platform::kDosOk;
  const std::uint64_t start = *length - std::min<std::uint64_t>(*length, 2);
  if (const int err = platform::HostFiles().Seek(file.handle, start)) return err;
  char tail[2] = {};
  std::size_t got = 0;
  if (const int err = platform::HostFiles().Read(file.handle, tail, *length - start, &got))
    return err;
  *at_line_start = got == 2 && tail[0] == '\r' && tail[1] == '\n';
  return platform::HostFiles().Seek(file.handle, *length);
}

int CutText(TextFile& file, std::uint64_t length) {
  if (file.handle == platform::kNoFile || file.for_input) return platform::kDosNotOpenForOutput;
  file.append_at.reset();
  if (const int err = platform::HostFiles().Truncate(file.handle, length)) return err;
  return platform::HostFiles().Seek(file.handle, length);
}

int CutTextFile(std::string_view dos_name, std::uint64_t length) {
  platform::FileHandle handle = platform::kNoFile;
  if (const int err = OpenDosFile(dos_name, platform::OpenMode::kReadWrite, &handle)) return err;
  const int err = platform::HostFiles().Truncate(handle, length);
  const int close_err = platform::HostFiles().Close(handle);
  return err != platform::kDosOk ? err : close_err;
}

int AppendLength(std::string_view dos_name, std::uint64_t* length) {
  LaterAppend told;
  const int err = TellAppend(dos_name, platform::OpenMode::kRead, &told);
  *length = told.at;
  const int close_err = CloseText(told.file);
  return err != platform::kDosOk ? err : close_err;
}

int CloseText(TextFile& file) {
  if (file.handle == platform::kNoFile) return platform::kDosOk;
  const int err = platform::HostFiles().Close(file.handle);
  file = TextFile{};
  return err;
}

}  // namespace kalvrex::dos
