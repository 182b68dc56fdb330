/*
 * Checks what PosixSystemLog sends to a syslog socket: a header with priority, time, name and
 * process id, then the CP866 text as UTF-8. A test binds a SyslogSocket, gives its path to the
 * log, writes, and then collects what has arrived. All of this runs in one thread, so the line
 * must be queued by the time Write returns, as the receiving side does not wait for data. Further
 * tests replace the daemon between two lines, leave it out, and check how the socket's path is
 * chosen.
 */
#include "platform/posix_system_log.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>

#include "common/codepage.h"

namespace kalvrex::platform {
namespace {

// A syslog daemon of the test's own: a socket bound in a scratch directory.
class SyslogSocket {
 public:
  // At path, a socket another one left there (removed first), or a fresh one.
  explicit SyslogSocket(int type, std::string path = {}) {
    if (path.empty()) {
      // A writable array, because mkdtemp puts the chosen name in place of the X's.
      char dir[] = "/tmp/kalvrexsyslogXXXXXX";
      // ASSERT cannot be used in a constructor, so a setup that fails ends the run at once.
      if (::mkdtemp(dir) == nullptr) std::abort();
      path = std::string(dir) + "/log";
    }
    path_ = path;
    dir_ = std::filesystem::path(path_).parent_path().string();
    // With a path handed in, the earlier socket's destructor has already removed the directory, so
    // it is made again before the bind.
    std::filesystem::create_directories(dir_);
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::abort();
    // A stream client can connect only once the socket listens. The connection then waits in the
    // queue until StreamBytes accepts it, which lets one thread play both sides.
    if (type == SOCK_STREAM) ::listen(fd_, 4);
  }
  // Removes the whole parent directory, so a path given to the constructor must lie in a directory
  // used for nothing else.
  ~SyslogSocket() {
    ::close(fd_);
    std::filesystem::remove_all(dir_);
  }
  const std::string& path() const { return path_; }
  // What has come in by now, without waiting.
  std::vector<std::string> Datagrams() const {
    std::vector<std::string> got;
    char buffer[4096];
    // Each pass takes one whole datagram; with the queue empty recv gives -1 and the loop ends.
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      got.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string StreamBytes() const {
    // This accept does wait, so a client must have connected before the call, or the test hangs.
    const int peer = ::accept(fd_, nullptr, nullptr);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(peer);
    return got;
  }

 private:
  std::string dir_;
  std::string path_;
  int fd_ = -1;
};

// The log takes CP866 while this source is UTF-8; value() throws for a text that cannot be
// converted.
std::string Cp866(std::string_view utf8) { return common::Utf8ToCp866(utf8).value(); }

// Group 1 is the priority, group 2 the process id. A day below 10 is padded with a space, as in
// "Jan  5", hence the blank in the class.
const std::regex kHeader(R"(<(\d+)>[A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d kalvrex\[(\d+)\]: )");

TEST(PosixSystemLogTest, EachLineIsOneDatagramWithLevelIdentifierAndUtf8Text) {
  SyslogSocket daemon(SOCK_DGRAM);
  PosixSystemLog log(daemon.path());
  log.Write(SystemLogLevel::kInfo, Cp866("Ищем hdr файлы в каталоге : /in/"));
  log.Write(SystemLogLevel::kError, Cp866("ERROR : Недопустимое имя файла : a*b"));
  const std::vector<std::string> got = daemon.Datagrams();
  // Fatal, because the loop below runs over got and indexes expected with the same number.
  ASSERT_EQ(got.size(), 2u);
  const struct {
    const char* priority;  // the user facility: 8 + LOG_INFO, 8 + LOG_ERR
    const char* text;
  } expected[] = {{"14", "Ищем hdr файлы в каталоге : /in/"},
                  {"11", "ERROR : Недопустимое имя файла : a*b"}};
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::smatch header;
    // match_continuous ties the header to the first byte; without it stray bytes in front would go
    // unnoticed.
    ASSERT_TRUE(std::regex_search(got[i], header, kHeader, std::regex_constants::match_continuous))
        << got[i];
    EXPECT_EQ(header[1], expected[i].priority);
    EXPECT_EQ(header[2], std::to_string(::getpid()));
    EXPECT_EQ(header.suffix(), expected[i].text);
  }
}

TEST(PosixSystemLogTest, ADaemonOnAStreamSocketGetsLinesEndedByANul) {
  SyslogSocket daemon(SOCK_STREAM);
  PosixSystemLog log(daemon.path());
  log.Write(SystemLogLevel::kInfo, Cp866("Работа успешно завершена."));
  const std::string got = daemon.StreamBytes();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), '\0');
  std::smatch header;
  // The line needs a name of its own: smatch keeps iterators into the string searched, and
  // suffix() reads through them later.
  const std::string line = got.substr(0, got.size() - 1);
  ASSERT_TRUE(std::regex_search(line, header, kHeader)) << line;
  EXPECT_EQ(header.suffix(), "Работа успешно завершена.");
}

TEST(PosixSystemLogTest, ADaemonRestartedBetweenTwoLinesGetsTheSecond) {
  std::string path;
  // Built inside the block from the first daemon's path, yet it has to outlive that daemon, which
  // the optional makes possible.
  std::optional<PosixSystemLog> log;
  {
    SyslogSocket first(SOCK_DGRAM);
    log.emplace(first.path());
    log->Write(SystemLogLevel::kInfo, Cp866("Ищем hdr файлы"));
    EXPECT_EQ(first.Datagrams().size(), 1u);
    path = first.path();
  }
  // The path is the same but the socket is new, so a log still connected to the old one has to
  // connect again for its line to arrive.
  SyslogSocket second(SOCK_DGRAM, path);
  log->Write(SystemLogLevel::kInfo, Cp866("Работа успешно завершена."));
  const std::vector<std::string> got = second.Datagrams();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].ends_with("Работа успешно завершена.")) << got[0];
}

TEST(PosixSystemLogTest, NoDaemonListeningLosesTheLineAndNothingElse) {
  // A missing directory, a file that is no socket, and a name longer than the 108 bytes a Unix
  // socket address holds on Linux.
  const std::string paths[] = {"/nonexistent/kalvrex/log", "/dev/null", std::string(200, 'x')};
  for (const std::string& path : paths) {
    PosixSystemLog log(path);
    log.Write(SystemLogLevel::kError, Cp866("ERROR : x"));  // returns, and does not end the run
  }
  SUCCEED();
}

TEST(PosixSystemLogTest, TheSocketIsDevLogUnlessTheTestsNameAnother) {
  ::unsetenv("KALVREX_SYSLOG_SOCKET");
  EXPECT_EQ(SystemLogSocketPath(), "/dev/log");
  ::setenv("KALVREX_SYSLOG_SOCKET", "", 1);
  // An empty value counts as unset. The variable belongs to the whole process, so the test clears
  // it again at the end.
  EXPECT_EQ(SystemLogSocketPath(), "/dev/log");
  ::setenv("KALVREX_SYSLOG_SOCKET", "/tmp/test.sock", 1);
  EXPECT_EQ(SystemLogSocketPath(), "/tmp/test.sock");
  ::unsetenv("KALVREX_SYSLOG_SOCKET");
}

}  // namespace
}  // namespace kalvrex::platform
