// The setup check through the real binary, on real directories: it reads
// the keyword files as the reader does, judges rights as the user it runs
// as, and agrees with what a run of that user then meets.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// The kit's directory stands first, so its programs are found ahead of system ones with the same
// name.
const std::string kKitPath = std::string(KALVREX_KIT_DIR) + ":/usr/bin:/bin";

// The PROBLEM lines of a check's console, in order.
std::vector<std::string> ProblemLines(const std::string& console) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = console.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = console.substr(start, end - start);
    // The prefix is 9 characters long, so the expected texts in the tests are written without it.
    if (line.starts_with("PROBLEM: ")) lines.push_back(line.substr(9));
  }
  return lines;
}

TEST(SetupCheckE2e, KeywordLinesAreNamedAsTheReaderReadsThem) {
  // Temporary paths are known only at run time, so the table uses two placeholders: UUE_DIR in a
  // config and FIDO/ in an expected problem. A case leaves out of `dirs` what the check should
  // miss: the first one makes no "old", which gives its DOS error 3 line.
  const struct {
    const char* name;
    std::string cfg;
    std::string autouue;            // in home/uue when not empty
    std::vector<std::string> dirs;  // under fido/
    // The whole list is compared in order, so an extra problem fails the case just as a missing
    // one does.
    std::vector<std::string> problems;
  } cases[] = {
      {"an indented semicolon sets the key",
       "    ; MainBox D:\\OLD\r\nMainBox D:\\INBOUND\r\nUseAUUEcfg NO\r\n",
       "",
       {"inbound"},
       {"kalvrex.cfg line 1: \"    ; MainBox D:\\OLD\" is no comment: its \";\" is not in the "
        "first "
        "3 columns, so the line is read as a MainBox line and sets MainBox; fix: put the \";\" in "
        "the first column",
        "kalvrex.cfg: MainBox is given on lines 1, 2; the reader uses line 1; fix: keep one "
        "MainBox "
        "line: delete the others or put a \";\" in their first column",
        "MainBox: cannot enter D:\\OLD\\ (DOS error 3); fix: create FIDO/OLD or correct MainBox in "
        "kalvrex.cfg"}},
      {"a typo in autouue.cfg",
       "AUUEPath UUE_DIR\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\INBOUND\r\nfilebx R50.SOFT D:\\SOFT\r\nfilebox R50.NEWS D:\\NEWS\r\n",
       {"inbound", "soft", "news"},
       {"autouue.cfg line 2: \"filebx\" is not a known key, so the line is ignored; fix: write "
        "filebox (a typo?)"}},
      {"a directory that lost its hyphen",
       "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\nfilebox MY.PICS D:\\My-Pics\r\n",
       "",
       {"inbound", "my-pics"},
       {"filebox MY.PICS: the run scans D:\\MYPICS\\, not D:\\MY-PICS\\: the first \"-\" after the "
        "area tag is dropped; fix: write the line as \"filebox MY.PICS - D:\\My-Pics\""}},
      {"the word filebox in OutDir's path",
       "AUUEPath UUE_DIR\r\nMainBox D:\\INBOUND\r\n",
       "OutDir D:\\FILEBOX\\UUE\r\nfilebox R50.SOFT D:\\SOFT\r\n",
       {"inbound", "filebox/uue", "soft"},
       {"autouue.cfg line 1: the OutDir line holds \"FILEBOX\", so the reader counts it as filebox "
        "line 1, which scans the root \\ of the current drive; fix: keep \"FILEBOX\" out of the "
        "line: give the directory that holds it a drive letter of its own (KALVREX_DRIVE_x) and "
        "write the path through that drive"}},
      {"a key and an area given twice",
       "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\nDelHdr NO\r\nDelHdr YES\r\n"
       "filebox R50.SOFT D:\\SOFT\r\nfilebox R50.SOFT D:\\INBOUND\r\n",
       "",
       {"inbound", "soft"},
       {"kalvrex.cfg: DelHdr is given on lines 3, 4; the reader uses line 3; fix: keep one DelHdr "
        "line: delete the others or put a \";\" in their first column",
        "kalvrex.cfg: area R50.SOFT has filebox lines 5, 6; the scan visits each, a saved-headers "
        "record goes to line 5's directory; fix: keep one filebox line for R50.SOFT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHome t;
    const fs::path fido = t.Dir("fido");
    // These names are lower case while the configs write D:\INBOUND or D:\My-Pics, so the cases
    // also rely on DOS paths being matched without regard to case.
    for (const std::string& dir : c.dirs) fs::create_directories(fido / dir);
    std::string cfg = c.cfg;
    const fs::path uue = t.home() / "uue";
    if (const auto at = cfg.find("UUE_DIR"); at != std::string::npos) {
      // 7 is the length of UUE_DIR. Configs without the placeholder pass through unchanged.
      cfg.replace(at, 7, uue.string());
    }
    WriteFile(t.home() / "kalvrex.cfg", cfg);
    if (!c.autouue.empty()) WriteFile(uue / "autouue.cfg", c.autouue);
    const RunResult r =
        t.Run({"--check"}, {{"KALVREX_DRIVE_D", fido.string()}, {"KALVREX_PATH", kKitPath}});
    std::vector<std::string> expected = c.problems;
    for (std::string& line : expected) {
      if (const auto at = line.find("FIDO/"); at != std::string::npos) {
        // 5 is the length of "FIDO/", so "create FIDO/OLD" becomes "create " plus the real
        // directory and "/OLD". One replacement a line is enough, as no expected line holds the
        // placeholder twice.
        line.replace(at, 5, fido.string() + "/");
      }
    }
    EXPECT_EQ(r.exit_code, 1) << r.console;
    EXPECT_EQ(ProblemLines(r.console), expected) << r.console;
  }
}

TEST(SetupCheckE2e, CheckWithAnotherArgumentIsRefusedAndNothingRuns) {
  // Both orders, a file name and a repeated --check are tried, so the refusal cannot depend on
  // which argument is read first.
  const std::vector<std::vector<std::string>> refused = {
      {"/h", "--check"}, {"--check", "/h"}, {"saved.txt", "--check"}, {"--check", "--check"}};
  for (const auto& args : refused) {
    SCOPED_TRACE(args.front() + " " + args.back());
    TestHome t;
    const fs::path in = t.Dir("in");
    WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox " + in.string() + "\r\n");
    // A complete header and its file wait in the inbound, so a scan started by mistake would have
    // work to do and leave traces for the checks below.
    WriteFile(in / "a.hdr", "Area: R50\r\nFile: a.txt\r\n");
    WriteFile(in / "a.txt", "text\r\n");
    const RunResult r = t.Run(args, {{"KALVREX_PATH", kKitPath}});
    EXPECT_EQ(r.exit_code, 2);
    // The console is compared whole, which also shows that no check report was printed before the
    // refusal.
    EXPECT_EQ(r.console,
              "kalvrex: --check takes no other argument\n"
              "Usage: kalvrex [FILE] [/f | /h]\n"
              "  or:  kalvrex --check | --help | --version\n");
    EXPECT_FALSE(fs::exists(t.home() / "kalvrex.log"));
    EXPECT_TRUE(fs::exists(in / "a.hdr"));
    EXPECT_FALSE(fs::exists(in / "files.bbs"));
  }
}

// Used as both user and group id. The expected messages say "nobody", so the system's user
// database has to give this id that name.
constexpr uid_t kNobody = 65534;

// The home's program started as nobody: a forked child gives up root
// (groups, then group, then user) before it executes the program, so the
// rights of the tree count as they do for a mailer's user.
RunResult RunAsNobody(const TestHome& t, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env) {
  std::vector<std::string> strings = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
  // Pointers are taken only once `strings` is complete, since a later push_back could move the
  // strings and leave them dangling. The child gets just these variables and nothing of the test's
  // own environment.
  std::vector<char*> envp;
  for (auto& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = (t.home() / "kalvrex").string();
  // The first word is the program itself, as argv[0]; the caller's arguments follow it.
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string out = (t.root() / "console.out").string();
  // All strings and pointer arrays are built before the fork, so the child has only system calls
  // left to make.
  const pid_t child = ::fork();
  if (child == 0) {
    // Opened while still root, so nobody needs no right to create files in the test's root
    // directory. Only standard output is redirected to it.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the test process. The codes 120,
    // 121 and 122 tell a failed setup, a failed change of user and a failed exec apart.
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::chdir("/") != 0) ::_exit(120);
    // The user goes last because without root the group calls would be refused. Setting real,
    // effective and saved ids together leaves no way back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      ::_exit(121);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A death by signal is reported as a shell does it: signal 9 gives 137. The output is read after
  // the wait, when the child has finished writing.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(out)};
}

void OwnTree(const fs::path& dir, uid_t uid) {
  // The recursive iterator yields what is below `dir` but not `dir` itself, so the top is changed
  // separately.
  ASSERT_EQ(::chown(dir.c_str(), uid, uid), 0) << dir;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // lchown changes a symbolic link itself, so a link leading out of the tree does not change the
    // owner of its target.
    ASSERT_EQ(::lchown(entry.path().c_str(), uid, uid), 0) << entry.path();
  }
}

// A tree as a test run as root leaves it, checked as another user: every
// place the run would be refused is a problem with its chown; the same
// tree made that user's is all well, and the run agrees with both.
TEST(SetupCheckE2e, RightsAreThoseOfTheUserItRunsAs) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's tree needs root";
  TestHome t;
  // Nobody has to pass through this directory to reach the home and the inbound, so it needs
  // search permission for others.
  fs::permissions(t.root(), fs::perms(0755));
  const fs::path fido = t.Dir("fido");
  fs::create_directories(fido / "inbound");
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\n");
  const std::map<std::string, std::string> env = {{"KALVREX_DRIVE_D", fido.string()},
                                                  {"KALVREX_PATH", t.KitCopy().string()},
                                                  {"KALVREX_HOME", t.home().string()}};
  const std::string home = t.home().string();
  const std::string inbound = (fido / "inbound").string();

  // Root's tree.
  RunResult r = RunAsNobody(t, {"--check"}, env);
  // Stops here if the change of user failed, as the later comparisons would then say nothing about
  // the program.
  ASSERT_NE(r.exit_code, 121) << "could not give up root";
  EXPECT_EQ(r.exit_code, 1) << r.console;
  EXPECT_EQ(ProblemLines(r.console),
            (std::vector<std::string>{
                "the home: " + home + " is not writable for nobody; fix: chown nobody: " + home +
                    " (or run as its owner)",
                "MainBox: " + inbound + " is not writable for nobody; fix: chown nobody: " +
                    inbound + " (or run as its owner)"}))
      << r.console;
  EXPECT_EQ(RunAsNobody(t, {"/h"}, env).exit_code, 1) << "the run fails where the check said so";

  // The same tree, nobody's.
  OwnTree(t.home(), kNobody);
  // Just the home and the fido tree change hands; the directory above them stays root's and only
  // has to be passable.
  OwnTree(fido, kNobody);
  r = RunAsNobody(t, {"--check"}, env);
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_NE(r.console.find("\nAll well.\n"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" -> " + inbound + "  exists, writable\n"), std::string::npos);

  // What a run as root left in nobody's directories.
  for (const fs::path& left : {t.home() / "kalvrex.log", fido / "inbound" / "files.bbs",
                               fido / "inbound" / "FILE_ID.DIZ"}) {
    // The test still runs as root, so these files belong to root although their directories are
    // nobody's. The directories themselves stay writable, so the problems move from the
    // directories to the single files.
    WriteFile(left, "root's\r\n");
  }
  r = RunAsNobody(t, {"--check"}, env);
  EXPECT_EQ(r.exit_code, 1) << r.console;
  std::vector<std::string> expected;
  // This is the order of the report, not the order of writing above: the home first, then the
  // inbound with FILE_ID.DIZ before files.bbs.
  for (const std::string& left :
       {home + "/kalvrex.log", inbound + "/FILE_ID.DIZ", inbound + "/files.bbs"}) {
    // The inbound lies under fido, outside the home, so the path prefix is enough to choose the
    // label: kalvrex.log gets "the home: " and the other two "MainBox: ".
    const std::string label = left.starts_with(home) ? "the home: " : "MainBox: ";
    expected.push_back(label + left + " is not writable for nobody; fix: chown nobody: " + left +
                       " (or run as its owner)");
  }
  EXPECT_EQ(ProblemLines(r.console), expected) << r.console;
  EXPECT_EQ(RunAsNobody(t, {"/h"}, env).exit_code, 1) << "the log cannot be made anew";
}

}  // namespace
}  // namespace kalvrex::e2e
