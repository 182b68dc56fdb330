// The run log copied to the system log (KALVREX_SYSLOG=1), read back through
// a syslog socket of the test's own (KALVREX_SYSLOG_SOCKET).
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <set>
#include <thread>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Reads datagrams while the program runs: a socket's queue holds only a
// few (net.unix.max_dgram_qlen), and a run writes more lines than that.
class SyslogDaemon {
 public:
  explicit SyslogDaemon(const fs::path& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    timeval wait{0, 100'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
          got_.emplace_back(buffer, static_cast<std::size_t>(n));
        } else if (stop_) {
          return;
        }
      }
    });
  }
  ~SyslogDaemon() {
    Stop();
    ::close(fd_);
  }
  // Everything that came, once the sender has ended.
  const std::vector<std::string>& Stop() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    return got_;
  }

 private:
  fs::path path_;
  int fd_ = -1;
  std::atomic<bool> stop_ = false;
  std::vector<std::string> got_;
  std::thread reader_;
};

constexpr char kConfig[] = "UseAUUEcfg NO\r\nWriteFr NO\r\nMainBox ..\\IN\r\n";

std::string Header(const std::string& file) {
  return "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   " + file + "\r\n";
}

// A file that cannot be packed (no archiver on the search list): kept, exit 7.
void LayOutAKeptFile(const TestHome& t) {
  WriteFile(t.home() / "kalvrex.cfg", kConfig);
  WriteFile(t.root() / "IN" / "NEWS.TXT", "received bytes\r\n");
  WriteFile(t.root() / "IN" / "NEWS.HDR", Header("NEWS.TXT"));
}

// A received ARJ whose back end hangs: ended by the program's time limit,
// kept, exit 7. The kit's own limit on the back end, taken from the same
// setting, would end it too, and a few milliseconds after the program's on
// an idle machine; on a loaded one it may come first. Its archiver gets a
// longer one (a wrapper sets it), so that the program's limit is the one
// that ends it.
void LayOutAHungBackEnd(const TestHome& t) {
  WriteFile(t.root() / "kit" / "arj", std::string("#!/bin/sh\nKALVREX_CHILD_TIMEOUT=60 exec '") +
                                          KALVREX_KIT_DIR + "/arj' \"$@\"\n");
  fs::permissions(t.root() / "kit" / "arj", fs::perms::owner_all);
  WriteFile(t.home() / "kalvrex.cfg", kConfig);
  const fs::path make = t.Dir("make");
  WriteFile(make / "UTIL.COM", "util");
  ASSERT_EQ(system(("cd '" + make.string() + "' && arj a UTIL.ARJ UTIL.COM >/dev/null").c_str()),
            0);
  fs::copy_file(make / "UTIL.ARJ", t.Dir("IN") / "UTIL.ARJ");
  WriteFile(t.root() / "IN" / "UTIL.HDR", Header("UTIL.ARJ"));
  WriteFile(t.root() / "tools" / "arj", "#!/bin/sh\nexec sleep 120\n");
  fs::permissions(t.root() / "tools" / "arj", fs::perms::owner_all);
}

TEST(SystemLogE2e, EveryLogLineButTheRulesReachesTheSystemLogInUtf8WithItsLevel) {
  const struct {
    const char* name;
    void (*lay_out)(const TestHome&);
    std::map<std::string, std::string> env;
    std::set<std::string> errors;  // the lines at LOG_ERR; every other one is at LOG_INFO
  } cases[] = {
      {"a file kept unpacked",
       LayOutAKeptFile,
       {{"KALVREX_PATH", "/nonexistent"}},
       {"Файл NEWS.TXT оставлен: архив NEWS.RAR его не содержит."}},
      {"a back end ended by the time limit",
       LayOutAHungBackEnd,
       // "kit": the directory of the wrapped archiver that LayOutAHungBackEnd makes.
       {{"KALVREX_CHILD_TIMEOUT", "1"}, {"KALVREX_PATH", "kit"}},
       {"Команда arj прервана: работала дольше 1 сек.",
        "Файл UTIL.ARJ оставлен: архиватор вернул код 143."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHome t;
    c.lay_out(t);
    const fs::path socket = t.root() / "syslog.sock";
    SyslogDaemon daemon(socket);
    std::map<std::string, std::string> env = c.env;
    if (env["KALVREX_PATH"] == "kit") env["KALVREX_PATH"] = (t.root() / "kit").string();
    env["KALVREX_SYSLOG"] = "1";
    env["KALVREX_SYSLOG_SOCKET"] = socket.string();
    env["PATH"] = (t.root() / "tools").string() + ":/usr/bin:/bin";
    const pid_t pid = t.Start({"/h"}, env);
    const RunResult r = t.Wait(pid);
    const std::vector<std::string>& got = daemon.Stop();
    EXPECT_EQ(r.exit_code, 7) << r.console;

    std::vector<std::string> expected;
    for (const std::string& line : LogLinesUtf8(t.home() / "kalvrex.log")) {
      if (line.find("─") == std::string::npos) expected.push_back(line);
    }
    for (const std::string& error : c.errors) {
      EXPECT_NE(std::find(expected.begin(), expected.end(), error), expected.end()) << error;
    }
    const std::regex shape(
        R"(<(\d+)>[A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d kalvrex\[(\d+)\]: (.*))");
    std::vector<std::string> texts;
    for (const std::string& datagram : got) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(datagram, m, shape)) << datagram;
      EXPECT_EQ(m[2], std::to_string(pid));
      // The user facility (8) with LOG_ERR (3) or LOG_INFO (6).
      EXPECT_EQ(m[1], c.errors.contains(m[3]) ? "11" : "14") << m[3];
      texts.push_back(m[3]);
    }
    EXPECT_EQ(texts, expected);
  }
}

TEST(SystemLogE2e, NothingReachesTheSystemLogUnlessAskedFor) {
  TestHome t;
  LayOutAKeptFile(t);
  const fs::path socket = t.root() / "syslog.sock";
  SyslogDaemon daemon(socket);
  const RunResult r =
      t.Run({"/h"}, {{"KALVREX_SYSLOG_SOCKET", socket.string()}, {"KALVREX_PATH", "/nonexistent"}});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_TRUE(daemon.Stop().empty());
}

TEST(SystemLogE2e, NoSyslogDaemonLeavesTheRunAsItWas) {
  TestHome t;
  LayOutAKeptFile(t);
  const RunResult r = t.Run({"/h"}, {{"KALVREX_SYSLOG", "1"},
                                     {"KALVREX_SYSLOG_SOCKET", (t.root() / "none").string()},
                                     {"KALVREX_PATH", "/nonexistent"}});
  EXPECT_EQ(r.exit_code, 7);
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  EXPECT_EQ(log.back(), "Файл NEWS.TXT оставлен: архив NEWS.RAR его не содержит.");
}

}  // namespace
}  // namespace kalvrex::e2e
