// A child's whole family ends with it, through the built program and the
// real kit: a back end that hangs past the time limit, and the program
// itself ended by a signal while a child runs, leave no process of that
// family and no scratch behind; and the next run that locks a directory
// clears the scratch a killed kit program left there, and only that.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "e2e_support.h"
#include "support/process_family.h"

namespace kalvrex::e2e {
namespace {

using testing_support::EndsSoon;
using testing_support::KillLeftOver;
using testing_support::WaitForPids;

// Names in a directory, sorted; those that look like the kit's scratch
// (".NAME.kit-XXXXXX") apart.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
std::vector<std::string> ScratchIn(const fs::path& dir) {
  std::vector<std::string> found;
  for (const std::string& name : Names(dir)) {
    if (name.starts_with(".") && name.find(".kit-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// One home with an inbound holding a received ZIP archive with its own
// description, and its header; and a directory of programs put first on
// PATH.
class FamilyRun {
 public:
  FamilyRun() : in_(t_.Dir("IN")), tools_(t_.Dir("tools")), pids_(tools_ / "pids") {
    WriteFile(t_.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");
    const fs::path make = t_.Dir("make");
    WriteFile(make / "DOC.TXT", "documentation");
    WriteFile(make / "FILE_ID.DIZ", "The manual\r\n");
    EXPECT_EQ(system(("cd '" + make.string() + "' && zip -q DOCS.ZIP DOC.TXT FILE_ID.DIZ").c_str()),
              0);
    fs::copy_file(make / "DOCS.ZIP", in_ / "DOCS.ZIP");
    WriteFile(in_ / "DOCS.HDR",
              "Area:   R50.SOFT\r\nSubj:   Documentation\r\nFile:   DOCS.ZIP\r\n");
  }
  std::string Received() const { return ReadFile(t_.root() / "make" / "DOCS.ZIP"); }

  // A program that does first_step, then starts a process deaf to SIGTERM
  // and one that is not, writes their pids and its own, and waits for ever.
  fs::path InstallHanging(const std::string& name, const std::string& first_step) const {
    return Install(name, first_step + "\n(trap '' TERM; exec sleep 120) &\necho $! >>" +
                             pids_.string() + "\nsleep 120 &\necho $! >>" + pids_.string() +
                             "\necho $$ >>" + pids_.string() + "\nwait");
  }
  fs::path Install(const std::string& name, const std::string& body) const {
    const fs::path script = tools_ / name;
    WriteFile(script, "#!/bin/sh\n" + body + "\n");
    ::chmod(script.c_str(), 0755);
    return script;
  }

  std::map<std::string, std::string> KitEnv() const {
    return {{"KALVREX_PATH", KALVREX_KIT_DIR},
            {"PATH", tools_.string() + ":/usr/bin:/bin"},
            {"KALVREX_CHILD_TIMEOUT", "2"}};
  }

  // Every process the hanging program wrote down has ended.
  void ExpectFamilyEnded() const {
    const std::vector<pid_t> family = WaitForPids(pids_.string(), 3);
    ASSERT_EQ(family.size(), 3u) << "the hanging program never ran";
    for (const pid_t pid : family) {
      EXPECT_TRUE(EndsSoon(pid)) << pid << " outlived the run";
      KillLeftOver(pid);
    }
  }

  // What a run leaves in the inbound: every name, the bytes of the files
  // it wrote, the members of the archive (zip dates what it adds).
  std::map<std::string, std::string> Inbound() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : Names(in_)) {
      files[name] =
          name.ends_with(".ZIP") ? Output(in_, "unzip -Z1 " + name) : ReadFile(in_ / name);
    }
    return files;
  }

  TestHome t_;
  fs::path in_;
  fs::path tools_;
  fs::path pids_;
};

// The time limit ends the kit program, which ends its back end's group
// first and removes its work directory; the run then goes on as it does
// for a back end that fails at once.
TEST(ChildFamilyTest, AHungKitBackEndEndsWithItsFamilyAndTheRunGoesOnAsForAFailedOne) {
  struct Case {
    const char* tool;
    const char* first_step;  // what the real tool would write, then it hangs
  };
  const Case cases[] = {
      {"zip", "echo partial >\"$3\""},  // adding: the copy in its work directory
      {"unzip", "printf partial"},      // taking FILE_ID.DIZ out, through a pipe
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    FamilyRun failing;
    failing.Install(c.tool, "exit 1");
    const RunResult failed = failing.t_.Run({"/h"}, failing.KitEnv());

    FamilyRun hanging;
    hanging.InstallHanging(c.tool, c.first_step);
    const RunResult hung = hanging.t_.Run({"/h"}, hanging.KitEnv());
    hanging.ExpectFamilyEnded();
    EXPECT_EQ(ScratchIn(hanging.in_), std::vector<std::string>{});
    EXPECT_EQ(hung.exit_code, failed.exit_code) << hung.console;
    EXPECT_EQ(hanging.Inbound(), failing.Inbound());
    if (std::string(c.tool) == "zip") {
      EXPECT_EQ(ReadFile(hanging.in_ / "DOCS.ZIP"), hanging.Received()) << "not added to";
    }
  }
}

// SIGTERM, SIGINT or SIGHUP to the program while a child runs: the child's
// group goes too (a child in a group of its own gets no signal from the
// terminal), then the program dies of the signal as it did before; the
// archive and its header stay as they came.
TEST(ChildFamilyTest, TheProgramEndedBySignalTakesTheChildsFamilyWithIt) {
  struct Case {
    const char* what;
    int signal;
    bool through_the_kit;  // else the archiver is COMSPEC's program
  };
  const Case cases[] = {
      {"COMSPEC's program", SIGTERM, false},
      {"COMSPEC's program", SIGINT, false},
      {"COMSPEC's program", SIGHUP, false},
      {"the kit's zip", SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + strsignal(c.signal));
    FamilyRun run;
    std::map<std::string, std::string> env = run.KitEnv();
    env["KALVREX_CHILD_TIMEOUT"] = "0";  // only the signal ends it
    if (c.through_the_kit) {
      run.InstallHanging("zip", "echo partial >\"$3\"");
    } else {
      env["COMSPEC"] = run.InstallHanging("comspec", ":").string();
    }
    const pid_t program = run.t_.Start({"/h"}, env);
    ASSERT_EQ(WaitForPids(run.pids_.string(), 3).size(), 3u);
    ASSERT_EQ(::kill(program, c.signal), 0);
    EXPECT_EQ(run.t_.Wait(program).exit_code, 128 + c.signal);
    run.ExpectFamilyEnded();
    EXPECT_EQ(ScratchIn(run.in_), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(run.in_ / "DOCS.ZIP"), run.Received());
    EXPECT_TRUE(fs::exists(run.in_ / "DOCS.HDR"));
  }
}

// SIGKILL cannot be caught: a kit program killed so leaves its scratch,
// which the next run that locks the directory removes; names that only
// look alike stay, and no link is followed.
TEST(ChildFamilyTest, TheNextRunClearsAKilledKitsScratchAndNothingElse) {
  TestHome t;
  const fs::path in = t.Dir("IN");
  const fs::path outside = t.Dir("outside");
  WriteFile(outside / "keep.txt", "keep");
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");

  WriteFile(in / ".NEWS.RAR.kit-Ab12Cd", "half an archive");
  ::chmod((in / ".NEWS.RAR.kit-Ab12Cd").c_str(), 0444);
  const fs::path work = in / ".DOCS.ZIP.kit-Zz99Yy";
  WriteFile(work / "DOCS.ZIP", "the copy zip was given");
  WriteFile(work / "sub" / "zi0001", "zip's own");
  fs::create_directory_symlink(outside, work / "out");
  const std::set<std::string> look_alikes = {
      ".kit-foo",      "x.kit-ABCDEF",  ".x.kit-ABCDE", ".x.kit-ABCDEFG",   "..kit-ABCDEF",
      ".x.kit-AB_DEF", ".x.KIT-ABCDEF", "NEWS.RAR",     ".link.kit-AbCdEf", ".fifo.kit-AbCdEf"};
  for (const std::string& name : look_alikes) {
    if (name == ".link.kit-AbCdEf") {
      fs::create_directory_symlink(outside, in / name);  // named as scratch, but a link
    } else if (name == ".fifo.kit-AbCdEf") {
      ASSERT_EQ(::mkfifo((in / name).c_str(), 0600), 0);  // nothing the kit makes
    } else {
      WriteFile(in / name, "received");
    }
  }

  const RunResult r = t.Run({"/h"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  const std::vector<std::string> left = Names(in);
  EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), look_alikes);
  EXPECT_EQ(ReadFile(outside / "keep.txt"), "keep");
  EXPECT_EQ(Names(outside), std::vector<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace kalvrex::e2e
