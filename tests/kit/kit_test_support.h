#pragma once
// Running kit programs and host tools in a scratch directory of their own,
// and the small file helpers the kit tests share.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kalvrex::kit::testing {

// The built kit programs and the fixture archives.
std::string KitProgram(std::string_view name);
std::string Fixture(std::string_view name);

struct RunResult {
  int exit_code = -1;  // -1 when killed
  std::string out;
  std::string err;
};

struct RunOptions {
  std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE for the child; 0: none
  std::string path;                   // PATH for the child; empty: the test's own
  std::vector<std::string> env = {};  // NAME=VALUE set for the child besides
};

// Runs argv (argv[0] a path, or a name on PATH) with cwd as its current
// directory, standard input from the null device, and SIGTERM, SIGINT and
// SIGHUP handled by default, whatever the test runner ignores.
RunResult Run(const std::vector<std::string>& argv, const std::string& cwd,
              const RunOptions& options = {});

// Starts argv as Run does, without waiting; its output goes to the null
// device. For tests that stop a program half-way.
pid_t StartInBackground(const std::vector<std::string>& argv, const std::string& cwd,
                        const RunOptions& options = {});

// A kit program by name: Kit("rar", {"a", ...}).
RunResult Kit(std::string_view program, const std::vector<std::string>& args,
              const std::string& cwd, const RunOptions& options = {});

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
// Bytes no archiver can pack smaller.
std::string Incompressible(std::size_t size);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> DirNames(const std::string& dir);

// Each archive kind with the words its adding and extraction commands use.
struct Kind {
  const char* name;
  const char* archive;
  const char* add_program;
  std::vector<std::string> add;  // the adding command's words before the files
  const char* extract_program;
  std::vector<std::string> extract;  // the extraction command's words before the member
};

const std::vector<Kind>& AllKinds();
const Kind& KindNamed(std::string_view name);  // "RAR", "HA", "ARJ", "LZH", "ZIP"

std::vector<std::string> With(std::vector<std::string> words, const std::vector<std::string>& more);

// A damaged copy of an archive, and what the kit must do with it.
struct DamagedArchive {
  const char* name;
  std::string bytes;
  bool extraction_refused = true;
  bool adding_refused = true;
};

// Each test gets an empty directory, removed afterwards.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string At(std::string_view name) const { return dir_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const { WriteBytes(At(name), bytes); }
  std::string Read(std::string_view name) const { return ReadBytes(At(name)); }
  void CopyFixture(std::string_view fixture, std::string_view as) const;
  RunResult Kit(std::string_view program, const std::vector<std::string>& args,
                const RunOptions& options = {}) const;
  RunResult Tool(const std::vector<std::string>& argv) const { return testing::Run(argv, dir_); }
  const std::string& dir() const { return dir_; }

  // For each damaged archive: a refused extraction of `member` writes
  // nothing; a refused addition leaves the archive as it was, and no file
  // of the kit's own behind.
  void ExpectDamageHandled(const Kind& kind, const std::string& member,
                           const std::vector<DamagedArchive>& cases) const;

 private:
  std::string dir_;
};

}  // namespace kalvrex::kit::testing
