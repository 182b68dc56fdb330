/*
 * Gives an end-to-end test a throwaway directory tree with its own copy of the program, starts
 * that copy as a child process, and reads back what it printed and how it ended. Start builds the
 * environment, the arguments and the redirections; Wait reaps the child and only then reads its
 * console file; Run is the two in a row. The console files have fixed names under the root and are
 * truncated by a new start, so a run has to be waited for before the next one in the same home
 * begins. The free functions use host tools through the shell to list members and convert text.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kalvrex::e2e {

TestHome::TestHome() {
  // No hyphen in the name: a filebox directory loses its first "-".
  std::string tmpl = (fs::temp_directory_path() / "kalvrexe2eXXXXXX").string();
  // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and tmpl
  // holds the real name only after the call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  root_ = tmpl;
  fs::create_directories(home());
  program_ = home() / "kalvrex";
  fs::copy_file(KALVREX_BINARY, program_);
}

void TestHome::MoveProgram(const fs::path& path) {
  fs::create_directories(path.parent_path());
  // A rename cannot cross file systems, which is why the new path has to lie under root().
  fs::rename(program_, path);
  program_ = path;
}

fs::path TestHome::KitCopy() const {
  const fs::path kit = root_ / "kit";
  fs::create_directories(kit);
  for (const char* program : {"rar", "arj", "lha", "ha", "pkzip", "pkunzip"}) {
    // Overwriting lets a test ask for the kit more than once in the same home.
    fs::copy_file(fs::path(KALVREX_KIT_DIR) / program, kit / program,
                  fs::copy_options::overwrite_existing);
  }
  fs::permissions(kit, fs::perms(0755));
  return kit;
}

TestHome::~TestHome() {
  // With an error code the removal reports failure without throwing, as a destructor must not
  // throw.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path TestHome::Dir(const std::string& name) const {
  fs::create_directories(root_ / name);
  return root_ / name;
}

RunResult TestHome::Run(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, const fs::path& cwd) const {
  return Wait(Start(args, env, cwd));
}

pid_t TestHome::Start(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const fs::path& cwd) const {
  // A clean environment: only what the test names, plus PATH and a locale.
  std::map<std::string, std::string> vars = {{"PATH", "/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  // The test's values come last and win: {"LANG", "C"} replaces the default C.UTF-8.
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once env_strings is full: a later push_back could move the strings and
  // leave them dangling. The same holds for argv below.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  const std::string program = program_.string();
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const fs::path out_path = root_ / "console.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const fs::path err_path = root_ / "console.err";
  if (capture_errors_) {
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  const fs::path dir = cwd.empty() ? root_ : cwd;
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal_number);
  // A signal ignored by the parent stays ignored across exec. This set undoes that, but only
  // together with the flag on the next line.
  posix_spawnattr_setsigdefault(&attr, &ending);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno; the throw waits until both spawn
  // objects are destroyed.
  if (rc != 0) throw std::runtime_error("posix_spawn");
  return pid;
}

std::string TestHome::Errors() const { return ReadFile(root_ / "console.err"); }

RunResult TestHome::Wait(pid_t pid) const {
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  // A child ended by SIGTERM (15) gives 143, as a shell would report it.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.console = ReadFile(root_ / "console.out");
  return result;
}

std::string Output(const fs::path& dir, const std::string& command) {
  const std::string full = "cd '" + dir.string() + "' && " + command + " 2>/dev/null";
  FILE* pipe = popen(full.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::set<std::string> Members(const fs::path& dir, const std::string& list_command) {
  std::set<std::string> names;
  const std::string out = Output(dir, list_command);
  // Blank lines are skipped and repeats collapse in the set: "A\n\nB\n" gives A and B. Text after
  // the last line end is not taken.
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (end > start) names.insert(out.substr(start, end - start));
  }
  return names;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  // The temporary stream is flushed and closed at the end of this statement, so a program started
  // next sees all the bytes.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  s << in.rdbuf();
  return s.str();
}

std::string Cp866ToUtf8ByIconv(const std::string& cp866) {
  char in_name[] = "/tmp/kalvrex-iconv-XXXXXX";
  const int fd = mkstemp(in_name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  (void)!write(fd, cp866.data(), cp866.size());
  close(fd);
  const std::string command = std::string("iconv -f CP866 -t UTF-8 ") + in_name;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  unlink(in_name);
  return out;
}

std::vector<std::string> LogLinesUtf8(const fs::path& log) {
  const std::string text = Cp866ToUtf8ByIconv(ReadFile(log));
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // A last line without CR LF still counts, while a final CR LF adds no empty line: "a\r\nb" and
  // "a\r\nb\r\n" both give a and b.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace kalvrex::e2e
