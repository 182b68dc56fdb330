// The work floor of the scale bench for a scan: per header of the listed
// directories, the least any program doing Kalvrex's job must ask of the
// file system, and one child start. It enters each directory and lists it
// once, and per header reads it, takes and gives back a read lease on the
// described file (is it still being received?), erases and writes
// file_id.diz, writes and syncs the record of the work under way (file and
// directory: the power-cut safety the program keeps), appends a line to a
// log before and after the child, and removes the record.
// What Kalvrex costs beyond this is what its own bookkeeping adds.
// Usage: header_floor DIRS LOG PROGRAM [ARGS...]
// DIRS: a file of directories, one a line; each header NAME.HDR describes NAME.TXT.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "floor_steps.h"

namespace {

std::vector<std::string> Headers() {
  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".HDR") == 0) {
      names.push_back(name.substr(0, name.size() - 4));
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace floor_steps;
  if (argc < 4) {
    std::fprintf(stderr, "usage: header_floor DIRS LOG PROGRAM [ARGS...]\n");
    return 2;
  }
  std::ifstream dirs(argv[1]);
  const std::string log = argv[2];
  for (std::string dir; std::getline(dirs, dir);) {
    if (::chdir(dir.c_str()) != 0) {
      std::perror(dir.c_str());
      return 1;
    }
    for (const std::string& base : Headers()) {
      if (!ReadSmallFile(base + ".HDR") || !LeaseAndGiveBack(base + ".TXT") ||
          !WriteNew("file_id.diz", "File " + base + "\r\n  from: R50.IN\r\n") ||
          !WriteSyncedRecord(std::string(200, 'r')) ||
          !Append(log, "Packing file \"" + base + ".TXT\" into " + base + ".RAR\r\n") ||
          !StartAndWait(argv + 3) ||
          !Append(log, "File " + base + ".TXT kept: archive " + base + ".RAR\r\n") ||
          !RemoveRecord()) {
        std::perror(base.c_str());
        return 1;
      }
    }
  }
  return 0;
}
