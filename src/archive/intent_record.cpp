/*
 * Stores one header's unfinished work as a text of counted fields in the current directory, and
 * reads it back strictly. Writing goes through a scratch file that is synced and then renamed, so
 * the final name appears only after the bytes are down. Reading takes the fields in exactly the
 * order they were written and yields nothing on any mismatch. The writer stops or leaves on
 * errors, while the reader turns every failure into no record.
 */
#include "archive/intent_record.h"

#include <charconv>
#include <string>

#include "common/host_path.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "platform/run_stop.h"

namespace kalvrex {

namespace {

// Must match byte for byte on reading, so a change to the fields or their order needs a new first
// line here, or old records would be read by the wrong rules.
constexpr std::string_view kFormat = "KALVREX-INTENT 1\n";
constexpr std::string_view kWhere = "IntentRecord";

// A field named plain with value 1 becomes "plain 1", a line end, "1" and a line end. An empty
// value still gets its length 0 and its closing line end.
void AddField(std::string& text, std::string_view name, std::string_view value) {
  text.append(name);
  text += ' ';
  text += std::to_string(value.size());
  text += '\n';
  text.append(value);
  text += '\n';
}

// Reads the next field of that name; false when the text is not one.
bool TakeField(std::string_view& text, std::string_view name, std::string* value) {
  // The blank right after the name is checked too, so a field whose name merely begins with the
  // wanted one is refused.
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ') {
    return false;
  }
  text.remove_prefix(name.size() + 1);
  const std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos) return false;
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + line_end, length);
  // The number must fill the rest of the line: "12x" parses as 12 but stops before the line end
  // and is refused.
  if (error != std::errc() || end != text.data() + line_end) return false;
  text.remove_prefix(line_end + 1);
  if (text.size() < length + 1 || text[length] != '\n') return false;
  // Taken by count and not by searching for a line end, since an entry holds line ends of its own.
  value->assign(text.substr(0, length));
  text.remove_prefix(length + 1);
  return true;
}

// The whole value must be one decimal number; an empty value, trailing characters or a number
// beyond 64 bits make it false.
bool TakeNumber(std::string_view& text, std::string_view name, std::uint64_t* number) {
  std::string value;
  if (!TakeField(text, name, &value)) return false;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), *number);
  return error == std::errc() && end == value.data() + value.size();
}

// The record is the run's own, always spelled as written: it is found by
// one look, never through a case-blind lookup, and never mistaken for a
// received file of a like name.
std::string OwnPath(std::string_view name) {
  return common::JoinHostPath(platform::HostFiles().CurrentDir(), name);
}

}  // namespace

void WriteIntentRecord(const IntentRecord& record) {
  std::string text(kFormat);
  AddField(text, "header", record.header);
  AddField(text, "file", record.file);
  AddField(text, "archive", record.archive);
  AddField(text, "bbs-length", std::to_string(record.bbs_length));
  AddField(text, "entry", record.entry);
  AddField(text, "plain", record.plain ? "1" : "0");
  AddField(text, "size", std::to_string(record.sum.size));
  AddField(text, "crc", std::to_string(record.sum.crc));

  const std::string scratch = OwnPath(kIntentRecordScratch);
  const std::string final_path = OwnPath(kIntentRecordName);
  platform::FileSystem& files = platform::HostFiles();
  platform::FileHandle handle = platform::kNoFile;
  // A directory that refuses its first new file is left, not the run.
  platform::StopOrLeaveOnError(files.Open(scratch, platform::OpenMode::kCreate, &handle), kWhere);
  const int written = files.Write(handle, text);
  // Synced only after a good write, but closed in either case, so the handle is not left open; the
  // first error of the three is the one reported.
  const int synced = written == 0 ? files.Sync(handle) : written;
  const int closed = files.Close(handle);
  platform::StopOnError(synced != 0 ? synced : closed, kWhere);
  // Comes after the sync, so that a crash cannot leave the final name on bytes that never reached
  // the disk.
  platform::StopOnError(files.Rename(scratch, final_path), kWhere);
  // The rename is a change to the directory, and lasts through a crash only once the directory is
  // synced as well.
  platform::StopOnError(files.SyncDir(files.CurrentDir()), kWhere);
}

bool NoIntentRecordHere() {
  const std::string_view names[] = {kIntentRecordName, kIntentRecordScratch};
  return platform::HostFiles().KnownMissing(platform::HostFiles().CurrentDir(), names,
                                            common::HeldHash::kMaybe);
}

std::optional<IntentRecord> ReadIntentRecord() {
  platform::FileHandle handle = platform::kNoFile;
  if (platform::HostFiles().Open(OwnPath(kIntentRecordName), platform::OpenMode::kRead, &handle) !=
      0) {
    return std::nullopt;
  }
  std::string bytes;
  char block[4096];
  for (;;) {
    std::size_t got = 0;
    // A read error ends the loop just as the end of the file does; the checks below then judge
    // whatever was read.
    if (platform::HostFiles().Read(handle, block, sizeof block, &got) != 0 || got == 0) break;
    bytes.append(block, got);
  }
  platform::HostFiles().Close(handle);
  std::string_view text(bytes);
  if (!text.starts_with(kFormat)) return std::nullopt;
  text.remove_prefix(kFormat.size());
  IntentRecord record;
  std::string plain;
  std::uint64_t crc = 0;
  // The chain stops at the first field that fails, and text must be used up at the end, so extra
  // bytes after crc also refuse the record.
  const bool whole =
      TakeField(text, "header", &record.header) && TakeField(text, "file", &record.file) &&
      TakeField(text, "archive", &record.archive) &&
      TakeNumber(text, "bbs-length", &record.bbs_length) &&
      TakeField(text, "entry", &record.entry) && TakeField(text, "plain", &plain) &&
      TakeNumber(text, "size", &record.sum.size) && TakeNumber(text, "crc", &crc) && text.empty();
  // The crc is parsed as 64 bits so that a value too large for 32 is refused here instead of being
  // cut down by the cast.
  if (!whole || crc > 0xFFFFFFFFu) return std::nullopt;
  record.plain = plain == "1";
  record.sum.crc = static_cast<std::uint32_t>(crc);
  return record;
}

void RemoveIntentRecord(bool scratch_too) {
  for (const std::string_view name : {kIntentRecordName, kIntentRecordScratch}) {
    // Ends the loop rather than skipping a name, which works because the scratch name is last in
    // the list.
    if (name == kIntentRecordScratch && !scratch_too) break;
    const int error = platform::HostFiles().RemoveOwn(OwnPath(name));
    if (error != 0 && error != platform::kDosFileNotFound) platform::IoStop(error, kWhere);
  }
}

}  // namespace kalvrex
