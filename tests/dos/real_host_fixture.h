#pragma once
// Tests that start real processes: a fresh temporary directory, current for
// the test, with the POSIX file system and command runner over it. The
// environment the program reads (PATH, KALVREX_PATH, its own path) is a fake,
// so each test sets the search list it means; the program "lives" in
// ROOT/bin, so its kit is ROOT/bin/kit once a test makes that.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "dos/command_interpreter.h"
#include "dos/dos_command_runner.h"
#include "platform/host.h"
#include "platform/posix_file_system.h"
#include "support/child_recorder.h"
#include "support/fake_host_services.h"

namespace kalvrex::fakes {

class RealHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kalvrex-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = std::filesystem::canonical(pattern).string();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    kit_ = root_ + "/bin/kit";
    path_dir_ = root_ + "/path";
    record_ = root_ + "/record";
    files_ = platform::MakePosixFileSystem();
    env_.executable_path = root_ + "/bin/kalvrex";
    env_.Set("PATH", path_dir_);
    previous_ = platform::CurrentHost();
    platform::InstallHost({files_.get(), &runner_, &console_, &clock_, &env_});
    ArmRecorder(record_);
    // The test's own input is a plain file, so a child that inherited it
    // would show it: only the runner's null device may reach the child.
    WriteWholeFile(root_ + "/stdin", "an answer nobody asked for\n");
    saved_stdin_ = ::dup(STDIN_FILENO);
    const int input = ::open((root_ + "/stdin").c_str(), O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::close(input);
  }

  void TearDown() override {
    ::dup2(saved_stdin_, STDIN_FILENO);
    ::close(saved_stdin_);
    DisarmRecorder();
    platform::InstallHost(previous_);
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(root_);
  }

  // The built-in interpreter, its standard output caught in ROOT/stdout.
  platform::ChildOutcome Interpret(std::string_view arguments) {
    std::fflush(nullptr);
    const int saved = ::dup(STDOUT_FILENO);
    const int caught = ::open((root_ + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(caught, STDOUT_FILENO);
    ::close(caught);
    console_.ClearHostText();
    const platform::ChildOutcome outcome = dos::RunBuiltInInterpreter(arguments);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return outcome;
  }

  // What reached standard output: a child's bytes and the interpreter's own lines.
  std::string CaughtStdout() const {
    return ReadWholeFile(root_ + "/stdout") + console_.HostText(false);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(root_ + "/" + name); }

  std::string root_, kit_, path_dir_, record_;
  std::filesystem::path old_cwd_;
  std::unique_ptr<platform::FileSystem> files_;
  dos::DosCommandRunner runner_;
  fakes::FakeConsole console_;
  fakes::FakeClock clock_;
  fakes::FakeEnvironment env_;
  platform::Host previous_;
  int saved_stdin_ = -1;
};

}  // namespace kalvrex::fakes
