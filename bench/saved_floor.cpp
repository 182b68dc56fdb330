// The work floor of the scale bench for a saved-headers walk: per record,
// the least any program doing Kalvrex's job must ask of the file system,
// and its two child starts. It reads the records in large blocks, and per
// record enters the area's directory, starts the copy of the empty
// description there, takes and gives back a read lease on the file, erases
// and writes file_id.diz, writes and syncs the record of the work under
// way, appends the entry to files.bbs, logs the packing, starts the
// archiver, logs the file kept, cuts the entry back (the file was kept),
// removes the record and goes back home.
// Usage: saved_floor SAVED HOME AREAS_ROOT LOG PROGRAM [ARGS...]
// A record "Area: AREAnnnnn ... File: NAME" has its file in AREAS_ROOT/Annnnn.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "floor_steps.h"

namespace {

// The value after a label in the record text, up to the line end.
std::string ValueAfter(const std::string& text, std::size_t from, const std::string& label,
                       std::size_t* end) {
  const std::size_t at = text.find(label, from);
  if (at == std::string::npos) return "";
  const std::size_t start = text.find_first_not_of(' ', at + label.size());
  *end = start == std::string::npos ? start : text.find("\r\n", start);
  if (*end == std::string::npos) return "";  // the line is not all read yet
  return text.substr(start, *end - start);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace floor_steps;
  if (argc < 6) {
    std::fprintf(stderr, "usage: saved_floor SAVED HOME AREAS_ROOT LOG PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string home = argv[2];
  const std::string areas = argv[3];
  const std::string log = argv[4];
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::string text;
  char block[1 << 16];
  std::size_t done = 0;
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
    // Whole records only; the rest waits for the next block.
    for (;;) {
      std::size_t end = 0;
      const std::string area = ValueAfter(text, done, "Area:", &end);
      if (area.empty()) break;
      const std::string file = ValueAfter(text, end, "File:", &end);
      if (file.empty()) break;
      done = end + 2;
      const std::string dir = areas + "/A" + area.substr(4);
      const std::string base = file.substr(0, file.find('.'));
      off_t listed = 0;
      if (::chdir(dir.c_str()) != 0 || !StartAndWait(argv + 5) || !LeaseAndGiveBack(file) ||
          !WriteNew("file_id.diz", "Saved file " + base + "\r\n") ||
          !WriteSyncedRecord(std::string(200, 'r')) ||
          !Append("files.bbs", file + " Saved file " + base + "\r\n", &listed) ||
          !Append(log, "Packing file \"" + file + "\" into " + base + ".RAR\r\n") ||
          !StartAndWait(argv + 5) ||
          !Append(log, "File " + file + " kept: archive " + base + ".RAR\r\n") ||
          !Cut("files.bbs", listed) || !RemoveRecord() || ::chdir(home.c_str()) != 0) {
        std::perror(file.c_str());
        return 1;
      }
    }
    text.erase(0, done);
    done = 0;
  }
  ::close(fd);
  return 0;
}
