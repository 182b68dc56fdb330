#pragma once
// The test binary doubles as a child program: started with KALVREX_RECORD
// set, it writes down how it was started (its arguments byte for byte, what
// its standard input and output are, its current directory, its own path,
// whether SIGPIPE is ignored) and ends at
// once, with the exit code KALVREX_RECORD_EXIT asks for. Links to it stand in
// for archivers and for a COMSPEC of the sysop's own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kalvrex::fakes {

struct ChildRecord {
  std::vector<std::string> argv;
  std::string stdin_target;   // what fd 0 is: "/dev/null" when null
  std::string stdout_target;  // what fd 1 is
  std::string cwd;
  std::string executable;  // the program's own path as it finds it
  bool sigpipe_ignored = false;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string TestBinary() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// A program file named `name` in `dir` that records into record_file.
inline std::string MakeRecorder(const std::string& dir, const std::string& name) {
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  std::filesystem::create_symlink(TestBinary(), path);
  return path;
}

// Every recorder started from now on writes into record_file.
inline void ArmRecorder(const std::string& record_file, const std::string& exit = "0") {
  ::setenv("KALVREX_RECORD", record_file.c_str(), 1);
  ::setenv("KALVREX_RECORD_EXIT", exit.c_str(), 1);
}

inline void DisarmRecorder() {
  ::unsetenv("KALVREX_RECORD");
  ::unsetenv("KALVREX_RECORD_EXIT");
}

// Nothing when no recorder ran.
inline std::optional<ChildRecord> ReadRecord(const std::string& record_file) {
  if (!std::filesystem::exists(record_file)) return std::nullopt;
  ChildRecord record;
  const std::string cmdline = ReadWholeFile(record_file);
  std::size_t start = 0;
  for (std::size_t end; (end = cmdline.find('\0', start)) != std::string::npos; start = end + 1) {
    record.argv.push_back(cmdline.substr(start, end - start));
  }
  std::istringstream fds(ReadWholeFile(record_file + ".fds"));
  std::getline(fds, record.stdin_target);
  std::getline(fds, record.stdout_target);
  std::getline(fds, record.cwd);
  std::getline(fds, record.executable);
  std::string sigpipe;
  std::getline(fds, sigpipe);
  record.sigpipe_ignored = sigpipe == "ignored";
  return record;
}

}  // namespace kalvrex::fakes
