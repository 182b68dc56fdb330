/*
 * Makes one set of received files per process, lays copies of it in temporary trees, runs the
 * program there and judges what is left. Lay must fill a tree before Start runs in it; Wait then
 * gives the exit code, and Faults, Snapshot or Outcome read the result. Clean and CleanSaved each
 * keep the outcome of one undisturbed run, whose listing serves Faults as the measure of a whole
 * entry. The received set and the clean runs are built on first use and shared from then on.
 */
#include "sweep_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace kalvrex::sweep {

fs::path SweepTempRoot() {
  // Thousands of runs, each syncing its records and archives: on a real disk
  // the syncs alone take most of the sweep's time, and a tmpfs keeps every
  // call the sweeps count and trace while it costs nothing.
  static const fs::path root = [] {
    const fs::path shm = "/dev/shm";
    std::error_code ec;
    // The error_code form makes a missing /dev/shm a plain false instead of an exception, and the
    // system's temporary directory is used then.
    if (fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return fs::temp_directory_path();
  }();
  return root;
}

namespace {

std::string Upper(std::string text) {
  // toupper is undefined for negative values, which a plain char may hold, so each one goes
  // through unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The base ends at the first dot and the extension starts after the last: "A.B.RAR" gives "A" and
// "RAR". A name without a dot is all base and has an empty extension.
std::string BaseOf(const std::string& name) { return Upper(name.substr(0, name.find('.'))); }
std::string ExtOf(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Upper(name.substr(dot + 1));
}

// Runs argv in dir with the given environment (nothing else) and waits.
int RunIn(const fs::path& dir, const std::vector<std::string>& argv,
          const std::vector<std::string>& env, const fs::path& out = "/dev/null") {
  // The pointers lead into the caller's strings, which must stay unchanged until the spawn; both
  // lists end in a null.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // File actions run in order, so a relative out is opened from the caller's directory before the
  // child moves to dir.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot start " + argv[0]);
  return Wait(pid);
}

const std::vector<std::string> kToolEnv = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};

std::string Kit(const std::string& program) { return std::string(KALVREX_KIT_DIR) + "/" + program; }

std::string Header(const std::string& subject, const std::string& file) {
  return "Area:   R50.SOFT\r\nSubj:   " + subject + "\r\nFile:   " + file + "\r\n";
}

// One archive of each item's members, made by the tool of its kind.
void MakeArchive(const fs::path& make, const std::string& name,
                 const std::map<std::string, std::string>& members) {
  // The directory bears the archive's own name, and the tool runs inside it with bare member
  // names, so no directory part is stored.
  const fs::path dir = make / name;
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (const auto& [member, bytes] : members) {
    WriteFile(dir / member, bytes);
    names.push_back(member);
  }
  std::vector<std::string> argv;
  const std::string ext = ExtOf(name);
  if (ext == "RAR") argv = {Kit("rar"), "a", "-o-", "-av-", "-c-", "-std", name};
  if (ext == "ARJ") argv = {"arj", "a", name};
  if (ext == "ZIP") argv = {"zip", "-q", name};
  if (ext == "LZH") argv = {Kit("lha"), "a", name};
  if (ext == "HA") argv = {Kit("ha"), "a", name};
  argv.insert(argv.end(), names.begin(), names.end());
  if (RunIn(dir, argv, kToolEnv) != 0) throw std::runtime_error("cannot make " + name);
  // The finished archive lies at make/NAME/NAME, and the rename moves it to IN, which must exist
  // by then.
  fs::rename(dir / name, make / ".." / "IN" / name);
}

Inbound MakeInbound(const fs::path& made) {
  Inbound inbound;
  inbound.made = made;
  const fs::path in = inbound.made / "IN", make = inbound.made / "make";
  fs::create_directories(in);
  fs::create_directories(make);
  WriteFile(inbound.made / "home" / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");
  // The saved walk's home: a record for every plain file, routed to IN. A
  // saved-headers file is never changed, so a rerun handles every record
  // whose file is still there again: an archive's record would be listed
  // once more, a plain file's is gone (packed) and waits.
  WriteFile(inbound.made / "saved-home" / "kalvrex.cfg",
            "UseAUUEcfg NO\r\nMainBox ..\\IN\r\nfilebox R50.SOFT ..\\IN\r\n");
  std::string saved;
  for (int n = 1; n <= 12; ++n) {
    const std::string nn = (n < 10 ? "0" : "") + std::to_string(n);
    // Empty members mark the item as a plain file, and other functions test for just that. Each
    // file is 3000 bytes longer than the one before, so no two have equal contents.
    Received plain{
        "P" + nn + ".TXT",
        "plain file " + nn + "\r\n" + std::string(3000 * static_cast<std::size_t>(n), 'p'),
        {}};
    WriteFile(in / plain.name, plain.bytes);
    WriteFile(in / ("P" + nn + ".HDR"), Header("Plain file " + nn, plain.name));
    saved += Header("Plain file " + nn, plain.name);
    inbound.received.push_back(plain);
  }
  const std::pair<char, std::string> kinds[] = {
      {'R', "RAR"}, {'J', "ARJ"}, {'Z', "ZIP"}, {'L', "LZH"}, {'H', "HA"}};
  for (const auto& [letter, ext] : kinds) {
    for (int n = 1; n <= 3; ++n) {
      const std::string base = std::string(1, letter) + "0" + std::to_string(n);
      Received archive{base + "." + ext, "", {}};
      archive.members[base + ".EXE"] =
          "program " + base + std::string(200 * static_cast<std::size_t>(n), 'x');
      // The first archive of each kind also carries a description and the second a read-me, while
      // the third holds its program alone: R01.RAR has R01.EXE and FILE_ID.DIZ, R03.RAR only
      // R03.EXE.
      if (n == 1) archive.members["FILE_ID.DIZ"] = "Described inside " + base + "\r\n";
      if (n == 2) archive.members["README.TXT"] = "read me of " + base + "\r\n";
      MakeArchive(make, archive.name, archive.members);
      // Read back from IN once packed, so Faults can tell an untouched archive byte for byte.
      archive.bytes = ReadFile(in / archive.name);
      WriteFile(in / (base + ".HDR"), Header("Archive " + base, archive.name));
      inbound.received.push_back(archive);
    }
  }
  WriteFile(inbound.made / "saved-home" / "SAVED.TXT", saved);
  fs::remove_all(make);
  return inbound;
}

// The real name of an entry of dir matching name in any case.
std::optional<fs::path> FindCaseBlind(const fs::path& dir, const std::string& name) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (Upper(e.path().filename().string()) == Upper(name)) found.push_back(e.path());
  }
  if (found.empty()) return std::nullopt;
  // Names that differ only in case may both be there; sorting makes the choice independent of the
  // directory's order.
  std::sort(found.begin(), found.end());
  return found.front();
}

// Member names are keyed in upper case. An archive that cannot be opened gives an empty map, and
// any header result but ARCHIVE_OK ends the walk with what was read so far.
std::map<std::string, std::string> LibarchiveMembers(const fs::path& path) {
  std::map<std::string, std::string> members;
  archive* a = archive_read_new();
  archive_read_support_format_all(a);
  archive_read_support_filter_all(a);
  if (archive_read_open_filename(a, path.c_str(), 16384) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
      std::string bytes;
      char buffer[8192];
      la_ssize_t n;
      while ((n = archive_read_data(a, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      // A member whose data fails to read is left out, so it counts as missing rather than as
      // present with cut bytes.
      if (n < 0) break;
      members[Upper(archive_entry_pathname(entry))] = bytes;
    }
  }
  archive_read_free(a);
  return members;
}

// The kit takes the wanted members out one by one, checking size and CRC.
std::map<std::string, std::string> KitMembers(const fs::path& path,
                                              const std::set<std::string>& wanted) {
  std::map<std::string, std::string> members;
  const TempDir temp("kalvrexmember");
  const fs::path& dir = temp.path();
  const std::string name = path.filename().string();
  // The tool works on a copy in a directory of its own, so extraction never writes into the tree
  // being judged.
  fs::copy_file(path, dir / name);
  const auto extract = [&](const std::vector<std::string>& members_asked) {
    std::vector<std::string> argv = ExtOf(name) == "ARJ"
                                        ? std::vector<std::string>{Kit("arj"), "x", "-y", name}
                                        : std::vector<std::string>{Kit("ha"), "e", name};
    argv.insert(argv.end(), members_asked.begin(), members_asked.end());
    return RunIn(dir, argv, kToolEnv);
  };
  // One command for all; the kit stops at the first member an archive
  // lacks (a saved walk packs no header), so then one command a member.
  if (extract({wanted.begin(), wanted.end()}) != 0) {
    for (const std::string& member : wanted) {
      // Members the first command already took out are not asked for again.
      if (!fs::exists(dir / member)) extract({member});
    }
  }
  for (const std::string& member : wanted) {
    // Presence on disk decides, not the exit code: a wanted member that never came out is simply
    // absent from the result.
    if (fs::exists(dir / member)) members[Upper(member)] = ReadFile(dir / member);
  }
  return members;
}

std::map<std::string, std::string> MembersOf(const fs::path& path,
                                             const std::set<std::string>& wanted) {
  const std::string ext = ExtOf(path.filename().string());
  // The kit's way returns at most the wanted members, while libarchive's returns all it can read;
  // wanted has no effect there.
  return ext == "ARJ" || ext == "HA" ? KitMembers(path, wanted) : LibarchiveMembers(path);
}

// What an archive of the item may hold after a run: its own members, the
// description and the header packed in.
std::set<std::string> WantedMembers(const Received& r) {
  // For P01.TXT this gives file_id.diz, P01.HDR and P01.TXT; for R02.RAR it gives file_id.diz,
  // R02.HDR, R02.EXE and README.TXT.
  std::set<std::string> wanted = {"file_id.diz", BaseOf(r.name) + ".HDR"};
  for (const auto& [member, bytes] : r.members) wanted.insert(member);
  if (r.members.empty()) wanted.insert(r.name);
  return wanted;
}

bool ProvenInside(const fs::path& archive, const Received& r) {
  const auto members = MembersOf(archive, WantedMembers(r));
  // A plain file is looked for under its own name, an archive through each of its original
  // members. Every one must match byte for byte, and additional members do no harm.
  const std::map<std::string, std::string> own =
      r.members.empty() ? std::map<std::string, std::string>{{r.name, r.bytes}} : r.members;
  for (const auto& [member, bytes] : own) {
    const auto it = members.find(Upper(member));
    if (it == members.end() || it->second != bytes) return false;
  }
  return true;
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
  std::string tmpl = (SweepTempRoot() / (prefix + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failed removal without throwing, which a destructor must not do.
  fs::remove_all(path_, ec);
}

const Inbound& SweepInbound() {
  // Removed when the process ends, as each trial's copy is when the trial ends.
  static const TempDir made("kalvrexsweep");
  // Must follow made, whose directory it fills. Statics go in reverse order, so the directory
  // outlasts the Inbound that points to it.
  static const Inbound inbound = MakeInbound(made.path());
  return inbound;
}

// Work must be fresh: no copy here may overwrite, so a file already in place makes it throw. For
// the same reason home cannot be "saved-home", which is copied whole at the end.
void Lay(const fs::path& work, const std::string& home) {
  const Inbound& inbound = SweepInbound();
  fs::copy(inbound.made / "IN", work / "IN", fs::copy_options::recursive);
  fs::create_directories(work / home);
  fs::copy_file(inbound.made / "home" / "kalvrex.cfg", work / home / "kalvrex.cfg");
  fs::copy(inbound.made / "saved-home", work / "saved-home", fs::copy_options::recursive);
}

pid_t Start(const fs::path& work, const Run& run) {
  std::map<std::string, std::string> vars = {{"PATH", "/usr/bin:/bin"},
                                             {"LANG", "C.UTF-8"},
                                             {"KALVREX_PATH", KALVREX_KIT_DIR},
                                             {"KALVREX_HOME", (work / run.home).string()}};
  // The run's own variables replace the defaults of the same name; nothing is inherited from the
  // test's environment.
  for (const auto& [k, v] : run.env) vars[k] = v;
  std::vector<std::string> env;
  for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, since a later push_back could move the strings.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = KALVREX_BINARY, work_argument = run.argument;
  char* argv[] = {program.data(), work_argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, run.console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Comes after the console is opened, so a relative console path counts from the caller's
  // directory and not from work.
  posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot start the program");
  // The child still runs here; the caller must pass the pid to Wait to collect its status.
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Death by a signal gives 128 plus its number, so SIGKILL (9) reads as 137 and cannot be
  // mistaken for an exit with 0. A waitpid that fails for anything but an interruption gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunToEnd(const fs::path& work, const Run& run) { return Wait(Start(work, run)); }

std::map<std::string, std::string> WithFaultShim(std::map<std::string, std::string> env) {
  env["LD_PRELOAD"] = KALVREX_FAULT_SHIM;
  // AddressSanitizer stops a program at startup when its runtime is not first among the loaded
  // libraries, and the preloaded shim comes ahead of it; this turns that check off.
  env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  return env;
}

Run SavedWalk(std::map<std::string, std::string> env) {
  Run run;
  run.env = std::move(env);
  // Start joins this to the work directory, where Lay has put both the configuration and
  // SAVED.TXT.
  run.home = "saved-home";
  run.argument = "SAVED.TXT";
  return run;
}

namespace {

CleanRun MakeClean(const Run& how) {
  CleanRun run;
  const TempDir work("kalvrexclean");
  Lay(work.path());
  const fs::path count = work.path() / "events";
  Run counted = how;
  // Replaces whatever environment how brought; its home and argument are kept.
  counted.env = WithFaultShim({{"KALVREX_FAULT_COUNT", count.string()}});
  const int code = RunToEnd(work.path(), counted);
  if (code != 0) throw std::runtime_error("the clean run ended with " + std::to_string(code));
  // The count file starts with two numbers, events first and then writes.
  std::istringstream(ReadFile(count)) >> run.events >> run.writes;
  for (const auto& [name, entry] : ReadEntries(work.path() / "IN" / "files.bbs").entries) {
    run.listed[name] = entry;
  }
  run.outcome = Outcome(work.path() / "IN");
  return run;
}

}  // namespace

const CleanRun& Clean() {
  // If MakeClean throws, the static stays unset and the next call runs it again.
  static const CleanRun clean = MakeClean(Run{});
  return clean;
}

const CleanRun& CleanSaved() {
  static const CleanRun clean = MakeClean(SavedWalk());
  return clean;
}

std::set<std::string> Finished(const fs::path& work) {
  std::set<std::string> finished;
  for (const Received& r : SweepInbound().received) {
    // An item is finished once its header is gone from IN: with no P01.HDR in any case, "P01" is
    // in the set.
    if (!FindCaseBlind(work / "IN", BaseOf(r.name) + ".HDR")) finished.insert(BaseOf(r.name));
  }
  return finished;
}

Entries ReadEntries(const fs::path& files_bbs) {
  Entries result;
  const std::string text = fs::exists(files_bbs) ? ReadFile(files_bbs) : std::string();
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end + 2 - start);
    // A line that starts with a space continues the entry above it. "P01.TXT one\r\n two\r\nP02"
    // thus gives one entry, P01.TXT with both lines, and leaves "P02" in torn because no line end
    // follows it.
    if (!line.empty() && line[0] == ' ' && !result.entries.empty()) {
      result.entries.back().second += line;
    } else {
      result.entries.emplace_back(line.substr(0, line.find(' ')), line);
    }
  }
  result.torn = text.substr(start);
  return result;
}

std::vector<std::string> Faults(const fs::path& work, const std::set<std::string>& finished_before,
                                const std::map<std::string, std::string>& listed) {
  std::vector<std::string> faults;
  const fs::path in = work / "IN";
  for (const Received& r : SweepInbound().received) {
    const auto here = FindCaseBlind(in, r.name);
    // An item survives if its original bytes are still in IN or if an archive is proven to hold
    // its contents.
    if (here && ReadFile(*here) == r.bytes) continue;
    // A plain P01.TXT is sought in P01.rar, but a received archive in whatever now bears its own
    // name, since its new form replaces it there.
    const auto archive = r.members.empty() ? FindCaseBlind(in, BaseOf(r.name) + ".rar") : here;
    if (archive && ProvenInside(*archive, r)) continue;
    faults.push_back("lost: " + r.name);
  }
  const auto bbs = FindCaseBlind(in, "files.bbs");
  const Entries entries = ReadEntries(bbs ? *bbs : in / "files.bbs");
  if (!entries.torn.empty()) faults.push_back("torn entry at the end: " + entries.torn);
  std::map<std::string, int> count;
  for (const auto& [name, entry] : entries.entries) {
    ++count[BaseOf(name)];
    // An entry must equal the clean run's text in full, continuation lines included; a name that
    // run never listed is a fault too.
    const auto whole = listed.find(name);
    if (whole == listed.end() || whole->second != entry) faults.push_back("not whole: " + entry);
  }
  // Only items finished before the run are checked for doubles. An item that is not listed at all
  // counts 0 and passes here.
  for (const std::string& base : finished_before) {
    if (count[base] > 1) faults.push_back("doubled: " + base);
  }
  return faults;
}

namespace {

std::string SnapshotOf(const fs::path& in, bool with_description) {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(in)) {
    // Outcome leaves out a loose file_id.diz, Snapshot keeps it.
    if (with_description || e.path().filename() != "file_id.diz") names.push_back(e.path());
  }
  // Directory order is arbitrary, so without sorting two equal trees could give different texts.
  std::sort(names.begin(), names.end());
  std::map<std::string, const Received*> by_base;
  for (const Received& r : SweepInbound().received) by_base[BaseOf(r.name)] = &r;
  std::ostringstream out;
  for (const fs::path& path : names) {
    const std::string name = path.filename().string();
    out << "== " << name << "\n";
    const std::string ext = ExtOf(name);
    const auto item = by_base.find(BaseOf(name));
    if (item != by_base.end() &&
        (ext == "RAR" || ext == "ZIP" || ext == "LZH" || ext == "ARJ" || ext == "HA")) {
      // A known item's archive is written out by member contents and not by raw bytes, so archives
      // that differ only in such things as stored times compare equal.
      for (const auto& [member, bytes] : MembersOf(path, WantedMembers(*item->second))) {
        out << member << ": " << bytes << "\n";
      }
    } else {
      out << ReadFile(path) << "\n";
    }
  }
  return out.str();
}

}  // namespace

std::string Snapshot(const fs::path& in) { return SnapshotOf(in, true); }

std::string Outcome(const fs::path& in) { return SnapshotOf(in, false); }

// A file that cannot be opened reads as an empty string, just like an empty one; ReadEntries then
// finds no entries.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // MakeInbound relies on this for the home directories, which it does not create itself.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kalvrex::sweep
