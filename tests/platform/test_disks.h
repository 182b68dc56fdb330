#pragma once
// The disks the file system's tests run on: the host's, in a fresh temporary
// directory of the test's own, and the in-memory fake.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/posix_file_system.h"
#include "support/fake_file_system.h"

namespace kalvrex::platform {

class Disk {
 public:
  virtual ~Disk() = default;
  virtual FileSystem& files() = 0;
  virtual std::string root() = 0;  // an empty directory of the test's own
  virtual void MakeReadOnly(const std::string& path) = 0;
  // A change made by another process, as an archiver makes it, done and
  // over (the child has been waited for) when this returns.
  virtual void ChildRenames(const std::string& from, const std::string& to) = 0;
  virtual void ChildRemoves(const std::string& path) = 0;
};

class RealDisk : public Disk {
 public:
  RealDisk() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kalvrex-fs-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) root_ = std::filesystem::canonical(pattern);
    old_cwd_ = std::filesystem::current_path();
  }
  ~RealDisk() override {
    std::filesystem::current_path(old_cwd_);
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  FileSystem& files() override { return files_; }
  std::string root() override { return root_; }
  void MakeReadOnly(const std::string& path) override { ::chmod(path.c_str(), 0444); }
  void ChildRenames(const std::string& from, const std::string& to) override {
    InChild([&] { return ::rename(from.c_str(), to.c_str()) == 0; });
  }
  void ChildRemoves(const std::string& path) override {
    InChild([&] { return ::unlink(path.c_str()) == 0; });
  }

 private:
  template <typename Change>
  static void InChild(const Change& change) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(change() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string root_;
  std::filesystem::path old_cwd_;
  PosixFileSystem files_;
};

class FakeDisk : public Disk {
 public:
  FakeDisk() { files_.AddDir("/tmp/root"); }
  FileSystem& files() override { return files_; }
  std::string root() override { return "/tmp/root"; }
  void MakeReadOnly(const std::string& path) override { files_.SetReadOnly(path, true); }
  void ChildRenames(const std::string& from, const std::string& to) override {
    ASSERT_EQ(files_.Rename(from, to), 0);
  }
  void ChildRemoves(const std::string& path) override { ASSERT_EQ(files_.Remove(path), 0); }

 private:
  fakes::FakeFileSystem files_;
};

}  // namespace kalvrex::platform
