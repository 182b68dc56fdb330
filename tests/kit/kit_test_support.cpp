/*
 * Starts programs as child processes, collects their exit codes and output, and supplies the file
 * helpers the tests build on. Run and StartInBackground both fork and leave the child to
 * StartChild; Run then waits and drains two temporary files, while StartInBackground returns the
 * pid at once. KitTest binds these to a scratch directory: SetUp stores its path in dir_, which
 * the other members depend on.
 */
#include "kit_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace kalvrex::kit::testing {

namespace fs = std::filesystem;

std::string KitProgram(std::string_view name) {
  // std::less<> lets find take the string_view without building a string; name has to be one of
  // these keys.
  static const std::map<std::string, std::string, std::less<>> programs = {
      {"rar", KIT_RAR}, {"arj", KIT_ARJ},     {"lha", KIT_LHA},
      {"ha", KIT_HA},   {"pkzip", KIT_PKZIP}, {"pkunzip", KIT_PKUNZIP}};
  return programs.find(name)->second;
}

std::string Fixture(std::string_view name) {
  std::string path = std::string(KIT_FIXTURES) + "/" + std::string(name);
  // A missing fixture fails the test: an empty copy would let it check nothing.
  if (::access(path.c_str(), R_OK) != 0) throw std::runtime_error("missing fixture " + path);
  return path;
}

namespace {

// The child's side of Run: its directory, streams and limits, then exec.
[[noreturn]] void StartChild(const std::vector<std::string>& argv, const std::string& cwd,
                             const RunOptions& options, int out_fd, int err_fd) {
  int null_fd = ::open("/dev/null", O_RDONLY);
  // 126 marks a failed set-up and 127 a failed exec. _exit skips the exit handlers and stdio
  // buffers copied from the test process, which would otherwise run or be flushed twice.
  if (::chdir(cwd.c_str()) != 0 || null_fd < 0) ::_exit(126);
  ::dup2(null_fd, 0);
  ::dup2(out_fd, 1);
  ::dup2(err_fd, 2);
  // Limits survive exec and pass to the program's own children, so back ends are held to it too.
  if (options.file_size_limit != 0) {
    rlimit limit{options.file_size_limit, options.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Set before execvp, which searches this PATH for argv[0] when that has no slash.
  if (!options.path.empty()) ::setenv("PATH", options.path.c_str(), 1);
  for (const std::string& setting : options.env) {
    // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
    const std::size_t equals = setting.find('=');
    ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
  // An ignored signal stays ignored across exec, so the defaults are put back here.
  for (const int ending : {SIGTERM, SIGINT, SIGHUP}) ::signal(ending, SIG_DFL);
  // The pointers borrow argv's strings, and execvp needs the closing null.
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Takes ownership of file and closes it. The child shares the file offset and leaves it at the end
// of its output, hence the rewind.
std::string Drain(FILE* file) {
  std::rewind(file);
  std::ostringstream text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
    text.write(buffer, static_cast<std::streamsize>(n));
  std::fclose(file);
  return text.str();
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const std::string& cwd,
              const RunOptions& options) {
  // Files, unlike pipes, cannot fill up and block the child while the parent sits in waitpid.
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  pid_t pid = ::fork();
  if (pid == 0) StartChild(argv, cwd, options, ::fileno(out), ::fileno(err));
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = Drain(out);
  result.err = Drain(err);
  return result;
}

// The caller has to wait for the returned pid, or the ended child stays a zombie.
pid_t StartInBackground(const std::vector<std::string>& argv, const std::string& cwd,
                        const RunOptions& options) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_WRONLY);
    StartChild(argv, cwd, options, null_fd, null_fd);
  }
  return pid;
}

RunResult Kit(std::string_view program, const std::vector<std::string>& args,
              const std::string& cwd, const RunOptions& options) {
  std::vector<std::string> argv = {KitProgram(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, cwd, options);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  // symlink_status doesn't follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path, ignored));
}

std::vector<std::string> DirNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The fixed seed gives the same bytes on every run. The top byte of the state is used because the
// low bits of such a generator repeat quickly: the first state, 0xD3DC167E, yields 0xD3.
std::string Incompressible(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

const std::vector<Kind>& AllKinds() {
  static const std::vector<Kind> kinds = {
      {"RAR",
       "T.RAR",
       "rar",
       {"a", "-o-", "-av-", "-c-", "-std", "T.RAR"},
       "rar",
       {"x", "-o+", "-c-", "-std", "-av-", "T.RAR"}},
      {"HA", "T.HA", "ha", {"a", "T.HA"}, "ha", {"e", "T.HA"}},
      {"ARJ", "T.ARJ", "arj", {"a", "T.ARJ"}, "arj", {"x", "-y", "T.ARJ"}},
      {"LZH", "T.LZH", "lha", {"a", "T.LZH"}, "lha", {"e", "/m", "T.LZH"}},
      {"ZIP", "T.ZIP", "pkzip", {"-a", "T.ZIP"}, "pkunzip", {"-e", "-o", "T.ZIP"}},
  };
  return kinds;
}

// The reference points into the static list, so it stays valid after the call; an unknown name
// throws.
const Kind& KindNamed(std::string_view name) {
  for (const Kind& kind : AllKinds()) {
    if (kind.name == name) return kind;
  }
  throw std::invalid_argument(std::string(name));
}

// words is a copy, so a Kind's own list stays unchanged.
std::vector<std::string> With(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

void KitTest::ExpectDamageHandled(const Kind& kind, const std::string& member,
                                  const std::vector<DamagedArchive>& cases) const {
  Write("NEW.TXT", "new");
  for (const DamagedArchive& c : cases) {
    SCOPED_TRACE(c.name);
    Write(kind.archive, c.bytes);
    // Taken once the archive and NEW.TXT are in place, so both belong to the expected listing.
    const std::vector<std::string> before = DirNames(dir_);
    RunResult extraction = testing::Kit(kind.extract_program, With(kind.extract, {member}), dir_);
    EXPECT_EQ(extraction.exit_code != 0, c.extraction_refused) << extraction.err;
    EXPECT_EQ(Exists(At(member)), !c.extraction_refused);
    // Removes a member that was rightly extracted, so the listing below exposes only stray files.
    std::remove(At(member).c_str());
    EXPECT_EQ(DirNames(dir_), before);
    RunResult adding = testing::Kit(kind.add_program, With(kind.add, {"NEW.TXT"}), dir_);
    EXPECT_EQ(adding.exit_code != 0, c.adding_refused) << adding.err;
    // An accepted addition may change the archive; the next case overwrites it.
    if (c.adding_refused) {
      EXPECT_EQ(Read(kind.archive), c.bytes);
      EXPECT_EQ(DirNames(dir_), before);
    }
  }
}

void KitTest::SetUp() {
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  std::string pattern = (fs::temp_directory_path() / "kit-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void KitTest::TearDown() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

void KitTest::CopyFixture(std::string_view fixture, std::string_view as) const {
  Write(as, ReadBytes(Fixture(fixture)));
}

RunResult KitTest::Kit(std::string_view program, const std::vector<std::string>& args,
                       const RunOptions& options) const {
  return testing::Kit(program, args, dir_, options);
}

}  // namespace kalvrex::kit::testing
