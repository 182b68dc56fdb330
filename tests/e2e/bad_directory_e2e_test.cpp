// One bad directory among good ones, through the built program and the real
// kit, in both walks: the bad one is reported and left as it was, every
// area after it is worked, and the run ends with the first failure's code
// and without its message of success. Runs as nobody when the tests run as
// root, so that permission bits stop the program as they stop a sysop's.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

constexpr uid_t kNobody = 65534;
constexpr const char* kSuccess = "Работа успешно завершена.";

// Every file under dir with its bytes: a change of any shows.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    files[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
  }
  return files;
}

// The home's program with the kit as its search list, started in a forked
// child that drops to nobody before the exec when the test runs as root.
RunResult RunWithoutRoot(const TestHome& t, const std::vector<std::string>& args) {
  std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                                          "KALVREX_PATH=" + t.KitCopy().string()};
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = {(t.home() / "kalvrex").string()};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const fs::path out = t.root() / "console.out";

  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (out_fd < 0 || null_fd < 0 || dup2(out_fd, 1) < 0 || dup2(null_fd, 0) < 0) _exit(120);
    if (chdir(t.root().c_str()) != 0) _exit(121);
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(122);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(123);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.console = ReadFile(out);
  return result;
}

long Count(const std::string& text, const std::string& part) {
  long n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

std::string Header(const std::string& area, const std::string& subject, const std::string& file) {
  return "Area:   " + area + "\r\nSubj:   " + subject + "\r\nFile:   " + file + "\r\n";
}

// What spoils the bad area, and what each walk then says and owes.
struct BadArea {
  const char* what;
  std::string filebox_dir;                         // the area's directory in kalvrex.cfg
  std::function<void(const fs::path& bad)> spoil;  // on the area, once filled
  int scan_code;
  std::string scan_message;
  int saved_code;
  std::string saved_message;
};

const std::string kNotEntered = "ERROR : Не могу перейти в каталог : ";
const std::string kDizRefused = "ERROR : Не могу создать file_id.diz";
const std::string kBbsRefused = "Runtime error 5 at AppendFilesBbs.";
const std::string kSavedDizRefused = "Runtime error 5 at ProcessSavedHeaders.";

void Mode(const fs::path& path, fs::perms perms) { fs::permissions(path, perms); }

const std::vector<BadArea>& BadAreas() {
  static const std::vector<BadArea> areas = {
      {"missing", "..\\GONE", [](const fs::path& bad) { fs::remove_all(bad); }, 4,
       kNotEntered + "..\\GONE\\", 4, kNotEntered + "..\\GONE\\"},
      {"on an unmapped drive", "Q:\\BAD", [](const fs::path&) {}, 4, kNotEntered + "Q:\\BAD\\", 4,
       kNotEntered + "Q:\\BAD\\"},
      {"without any permission", "..\\BAD", [](const fs::path& bad) { Mode(bad, fs::perms::none); },
       4, kNotEntered + "..\\BAD\\", 4, kNotEntered + "..\\BAD\\"},
      {"read-only FILE_ID.DIZ", "..\\BAD",
       [](const fs::path& bad) {
         WriteFile(bad / "FILE_ID.DIZ", "an old description\r\n");
         Mode(bad / "FILE_ID.DIZ", fs::perms(0444));
       },
       3, kDizRefused, 5, kSavedDizRefused},
      {"read-only files.bbs", "..\\BAD",
       [](const fs::path& bad) {
         WriteFile(bad / "files.bbs", "OLD.RAR     an older entry\r\n");
         Mode(bad / "files.bbs", fs::perms(0444));
       },
       5, kBbsRefused, 5, kBbsRefused},
      {"without write permission", "..\\BAD",
       [](const fs::path& bad) { Mode(bad, fs::perms(0555)); }, 3, kDizRefused, 5,
       kSavedDizRefused},
  };
  return areas;
}

class BadDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() == 0 && !CanBecomeNobody()) GTEST_SKIP() << "cannot become nobody here";
    t.Dir("IN");
    bad = t.Dir("BAD");
    good = t.Dir("GOOD");
  }
  static bool CanBecomeNobody() {
    const pid_t pid = fork();
    if (pid == 0) _exit(setresuid(kNobody, kNobody, kNobody) == 0 ? 0 : 1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  void Configure(const std::string& bad_dir) {
    WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\nfilebox R50.BAD " +
                                            bad_dir + "\r\nfilebox R50.GOOD ..\\GOOD\r\n");
  }
  // The tree is nobody's, as a node's files are its mailer's user's (the
  // program's lease on a received file needs its owner); the spoil then
  // takes away what the case takes away.
  void GiveToRunner() {
    const auto give = [](const fs::path& path) {
      if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
      }
    };
    give(t.root());
    for (const auto& entry : fs::recursive_directory_iterator(t.root())) give(entry.path());
  }
  // The spoiled area as it was left, readable again for the comparison.
  std::map<std::string, std::string> BadAfterRun() {
    if (fs::exists(bad)) Mode(bad, fs::perms(0777));
    return Snapshot(bad);
  }
  // Spoils the filled bad area, runs, and checks what every case shares:
  // the code, the message once, no word of success. The bad area before
  // and after.
  std::pair<std::map<std::string, std::string>, std::map<std::string, std::string>> RunSpoiled(
      const BadArea& area, const std::vector<std::string>& args, int code,
      const std::string& message) {
    GiveToRunner();
    area.spoil(bad);
    auto before = Snapshot(bad);
    const RunResult r = RunWithoutRoot(t, args);
    EXPECT_EQ(r.exit_code, code) << r.console;
    EXPECT_EQ(Count(r.console, message), 1) << r.console;
    EXPECT_EQ(r.console.find(kSuccess), std::string::npos) << r.console;
    return {before, BadAfterRun()};
  }
  // Empty areas for the next case.
  void Renew() {
    fs::remove_all(bad);
    fs::remove_all(good);
    bad = t.Dir("BAD");
    good = t.Dir("GOOD");
  }
  void ExpectGoodListed(const std::vector<std::string>& names) {
    std::string bbs = ReadFile(good / "files.bbs");
    for (const std::string& name : names) {
      EXPECT_FALSE(fs::exists(good / (name + ".TXT"))) << name << " packed, so erased";
      EXPECT_TRUE(fs::exists(good / (name + ".RAR"))) << name;
      EXPECT_EQ(Count(bbs, name + ".RAR    "), 1) << bbs;
    }
  }
  TestHome t;
  fs::path bad;
  fs::path good;
};

TEST_F(BadDirectoryTest, ScanLeavesTheBadDirectoryAndWorksTheNext) {
  for (const BadArea& area : BadAreas()) {
    SCOPED_TRACE(area.what);
    Configure(area.filebox_dir);
    for (const char* name : {"ONE", "TWO"}) {
      WriteFile(bad / (std::string(name) + ".HDR"),
                Header("R50.BAD", "bad", std::string(name) + ".TXT"));
      WriteFile(bad / (std::string(name) + ".TXT"), "stays");
    }
    WriteFile(good / "NEWS.HDR", Header("R50.GOOD", "Weekly news", "NEWS.TXT"));
    WriteFile(good / "NEWS.TXT", "news\r\n");
    const auto [before, after] = RunSpoiled(area, {"/h"}, area.scan_code, area.scan_message);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists(good / "NEWS.HDR"));
    ExpectGoodListed({"NEWS"});
    Renew();
  }
}

// The bad area's records wait with it, reported once; the good area's,
// before and after them in the file, are all worked.
TEST_F(BadDirectoryTest, SavedWalkLeavesTheBadAreaAndWorksTheOthers) {
  WriteFile(t.home() / "saved.txt", Header("R50.BAD", "bad", "ONE.TXT") +
                                        Header("R50.GOOD", "Weekly news", "NEWS.TXT") +
                                        Header("R50.BAD", "bad too", "TWO.TXT") +
                                        Header("R50.GOOD", "More news", "MORE.TXT"));
  for (const BadArea& area : BadAreas()) {
    SCOPED_TRACE(area.what);
    Configure(area.filebox_dir);
    for (const char* name : {"ONE.TXT", "TWO.TXT"}) WriteFile(bad / name, "stays");
    for (const char* name : {"NEWS.TXT", "MORE.TXT"}) WriteFile(good / name, "news\r\n");
    auto [before, after] = RunSpoiled(area, {"saved.txt"}, area.saved_code, area.saved_message);
    // The routing copies the home's empty description into the area before
    // anything else is known of it, as it does for every record.
    if (!before.contains("file_id.diz") && after.contains("file_id.diz")) {
      EXPECT_EQ(after["file_id.diz"], "");
      after.erase("file_id.diz");
    }
    EXPECT_EQ(after, before);
    ExpectGoodListed({"NEWS", "MORE"});
    Renew();
  }
}

// Of two bad directories the first one met gives the run its code.
TEST_F(BadDirectoryTest, TheFirstFailureGivesTheCode) {
  const fs::path gone = t.root() / "GONE";
  for (const bool missing_first : {true, false}) {
    SCOPED_TRACE(missing_first ? "missing first" : "read-only list first");
    const std::string missing_line = "filebox R50.GONE ..\\GONE\r\n";
    const std::string listed_line = "filebox R50.BAD ..\\BAD\r\n";
    WriteFile(t.home() / "kalvrex.cfg",
              "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n" +
                  (missing_first ? missing_line + listed_line : listed_line + missing_line) +
                  "filebox R50.GOOD ..\\GOOD\r\n");
    WriteFile(bad / "ONE.HDR", Header("R50.BAD", "bad", "ONE.TXT"));
    WriteFile(bad / "ONE.TXT", "stays");
    WriteFile(bad / "files.bbs", "");
    WriteFile(good / "NEWS.HDR", Header("R50.GOOD", "Weekly news", "NEWS.TXT"));
    WriteFile(good / "NEWS.TXT", "news\r\n");
    GiveToRunner();
    Mode(bad / "files.bbs", fs::perms(0444));
    const RunResult r = RunWithoutRoot(t, {"/h"});
    EXPECT_EQ(r.exit_code, missing_first ? 4 : 5) << r.console;
    EXPECT_EQ(Count(r.console, kNotEntered + "..\\GONE\\"), 1) << r.console;
    EXPECT_EQ(Count(r.console, kBbsRefused), 1) << r.console;
    ExpectGoodListed({"NEWS"});
    Renew();
  }
}

}  // namespace
}  // namespace kalvrex::e2e
