/*
 * Walks the directories a scan would visit, printing where each lands on the host and collecting a
 * problem with its fix where one cannot be entered or used. CheckScanPlan drives it: settings and
 * plan head first, then MainBox, OutDir and the filebox lines in order, each through CheckDir. The
 * process's current directory is shared state: a successful CheckDir leaves it changed, and both
 * keyword files and relative names are looked up from it, so the order of the directory changes
 * matters. LossToTagRules explains a directory that differs from what its line says.
 */
#include "driver/setup_check_plan.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "dos/dos_path.h"
#include "driver/setup_check_rights.h"
#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"
#include "keyfile/scan_plan.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "platform/run_stop.h"
#include "run/settings.h"
#include "text/text_ops.h"

namespace kalvrex::check {

namespace {

// Where a missing directory would be on the host (CP866): its deepest
// existing part resolved, the rest as written.
std::optional<std::string> HostDirToCreate(std::string_view dos_dir) {
  // For C:\A\B with only the root there: C:\A\B fails and rest becomes "/B", C:\A fails and rest
  // becomes "/A/B", then "C:" is widened to "C:\" and resolves, so the result is the host path of
  // the drive followed by /A/B.
  std::string dos(dos_dir);
  std::string rest;
  while (!dos.empty() && (dos.back() == '\\' || dos.back() == '/')) dos.pop_back();
  while (!dos.empty()) {
    std::string host;
    if (dos::ToHostPath(dos, dos::PathUse::kExisting, &host) == 0) {
      host = std::filesystem::path(host).lexically_normal().string();
      // rest starts with its own "/", so a trailing one here would be doubled.
      if (host.size() > 1 && host.back() == '/') host.pop_back();
      return Cat(FromHost(host), rest);
    }
    const std::size_t cut = dos.find_last_of("\\/");
    // Nothing is left to cut: either a bare name without a separator, or the drive's root, which
    // ends in one. Without this stop the root would be cut to "C:" and widened again for ever.
    if (cut == std::string::npos || cut + 1 == dos.size()) break;
    rest = Cat("/", dos.substr(cut + 1), rest);
    dos.resize(cut);
    if (dos.size() == 2 && dos[1] == ':') dos += '\\';  // the drive's root
  }
  return std::nullopt;
}

// The fix for a directory that cannot be entered.
std::string DirFix(std::string_view dos_dir, int error, std::string_view where) {
  // The causes are tried from the most specific down: an unmapped drive has no host path to
  // create, and a refused directory may well exist, so advice to create it comes last.
  if (error == platform::kDosInvalidDrive && dos_dir.size() > 1 && dos_dir[1] == ':') {
    // The cast keeps a CP866 byte above 127 from reaching toupper as a negative value, which is
    // undefined.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_dir[0])));
    return Cat("set KALVREX_DRIVE_", std::string(1, letter), " to the host directory of drive ",
               std::string(1, letter), ":");
  }
  if (error == platform::kDosAccessDenied) {
    const std::string user = FromHost(platform::HostEnv().UserName());
    return Cat("let ", user, " search every directory on the way to it (chmod o+x, or chown ", user,
               ":)");
  }
  if (const auto host = HostDirToCreate(dos_dir))
    return Cat("create ", *host, " or correct ", where);
  return Cat("create the directory or correct ", where);
}

// Passed as the callback that moves between directories while the plan is read, so a failed move
// there goes to StopOnError instead of becoming a listed problem.
void EnterOrStop(std::string_view dir) { platform::StopOnError(dos::ChangeDosDir(dir), "check"); }

std::string Doubled(std::string_view text, char mark) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == mark) out += c;
  }
  return out;
}

// What the area-tag rules (the first "-" after the tag goes; in
// autouue.cfg each "!" goes) change in a filebox line's directory.
struct TagRuleLoss {
  Text<100> as_written;                  // the directory as the line writes it
  std::string rules;                     // which rules changed it
  std::optional<std::string> kept_line;  // a line the rules leave it to
};

// Gives nothing when the line has no value, no blank after its tag, or no change that these rules
// can explain.
std::optional<TagRuleLoss> LossToTagRules(const PlannedBox& box, const BoxLineOrigin& origin) {
  const auto at = CfgKeyAt(origin.text, "filebox");
  const auto value = at ? CfgValueAt(origin.text, *at) : std::nullopt;
  if (!value) return std::nullopt;
  std::string_view line = *value;
  // find_first_not_of gives npos for a value of blanks only; the min turns that into removing the
  // whole text, since remove_prefix beyond the end is undefined.
  line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ')));
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view tag = line.substr(0, blank);
  std::string_view raw = line.substr(blank);
  raw.remove_prefix(std::min(raw.size(), raw.find_first_not_of(' ')));
  TagRuleLoss loss;
  // Brought to upper case with a closing backslash so that it can be compared with box.dir.
  loss.as_written = Text<100>(raw);
  UpperCase(loss.as_written);
  AddBackslash(loss.as_written);
  const bool hyphen = raw.find('-') != std::string_view::npos;
  const bool marks = IsYes(Settings.UseAUUEcfg) && raw.find('!') != std::string_view::npos;
  // A difference without a "-" or an active "!" has some other cause, so it is not blamed on the
  // rules.
  if (loss.as_written.view() == box.dir.view() || (!hyphen && !marks)) return std::nullopt;
  if (hyphen) loss.rules = "the first \"-\" after the area tag is dropped";
  if (marks) {
    loss.rules += Cat(hyphen ? " and " : "", "each \"!\" is dropped, the character after it kept");
  }
  // The line the rules leave the directory to, proved by the rules themselves.
  const std::string kept =
      Cat(tag, hyphen ? " - " : " ", marks ? Doubled(raw, '!') : std::string(raw));
  if (BoxLineDir(BoxLineOf(kept)).view() == loss.as_written.view()) {
    loss.kept_line = Cat("filebox ", kept);
  }
  return loss;
}

}  // namespace

// True means only that the directory was entered; missing rights are added to problems and still
// give true. On success the current directory stays there.
bool CheckDir(std::string_view label, std::string_view dos_dir, std::string_view where,
              platform::Use use, Problems& problems, bool judge) {
  std::string shown = Cat("  ", label, "  ", dos_dir, " -> ");
  const int error = dos::ChangeDosDir(dos_dir);
  if (error != 0) {
    Say(Cat(shown, error == platform::kDosInvalidDrive ? "drive not mapped" : "not found"));
    if (judge) {
      Problem(problems,
              Cat(label, ": cannot enter ", dos_dir, " (DOS error ", std::to_string(error), ")"),
              DirFix(dos_dir, error, where));
    }
    return false;
  }
  const std::string host = platform::HostFiles().CurrentDir();
  if (!judge) {
    Say(Cat(shown, FromHost(host)));
    return true;
  }
  // CheckRewrittenFile returns nothing, so a grown list is what tells that one of the checks below
  // failed.
  const std::size_t before = problems.size();
  // The two files are looked up in the directory just entered, and only once the directory itself
  // has passed.
  if (RightsHold(label, host, use, problems) && use == platform::Use::kChange) {
    // What the run rewrites there, as a run of another user may have left it.
    for (const std::string_view name : {"file_id.diz", "files.bbs"}) {
      CheckRewrittenFile(label, name, problems);
    }
  }
  const bool sound = problems.size() == before;
  const std::string_view state = use == platform::Use::kChange
                                     ? (sound ? "writable" : "NOT writable")
                                     : (sound ? "readable" : "NOT readable");
  Say(Cat(shown, FromHost(host), "  exists, ", state));
  return true;
}

void CheckScanPlan(const KeywordFileLook& config_look, const KeywordFileLook& autouue_look,
                   Problems& problems) {
  const bool autouue = IsYes(Settings.UseAUUEcfg);
  if (autouue) {
    // HomeDir is current: the lines a sysop may expect to count.
    if (const auto unused = CfgCountKey("filebox", "kalvrex.cfg"); unused > 0) {
      Say(Cat("Note: the ", std::to_string(unused),
              " filebox line(s) of kalvrex.cfg are not used while UseAUUEcfg is \"YES\""));
    }
    Say("autouue.cfg (UseAUUEcfg is \"YES\"):");
    // Also makes AUUEPath current, which the lookup of autouue.cfg and CheckKeywordLines below
    // depend on; when it fails there is no plan to read.
    if (!CheckDir("AUUEPath", Settings.AUUEPath, "AUUEPath in kalvrex.cfg", platform::Use::kRead,
                  problems)) {
      return;
    }
    if (CfgFileOpenError("autouue.cfg") != 0) {
      Say("  autouue.cfg not found there");
      Problem(problems, Cat("autouue.cfg is not in AUUEPath ", Settings.AUUEPath),
              "set AUUEPath to the uudecoder's directory, or write \"UseAUUEcfg NO\"");
      return;
    }
    CheckKeywordLines(autouue_look, problems);
  }
  // The run's own reading of OutDir and BoxCount.
  ReadPlanHead(EnterOrStop);
  const BoxSource source = ActiveBoxSource();
  Say(Cat("Scan plan (kalvrex /h), ", std::to_string(BoxCount), " filebox line(s) in ", source.file,
          ":"));
  CheckDir("MainBox", Settings.MainBox, "MainBox in kalvrex.cfg", platform::Use::kChange, problems);
  if (BoxCount == 0) return;  // then the run scans MainBox alone
  if (PlanScansOutDir()) {
    CheckDir("OutDir", OutDir, "OutDir in autouue.cfg", platform::Use::kChange, problems);
  }
  // The checks of MainBox and OutDir have moved the current directory, and FileboxLineOrigins
  // opens the keyword file by its bare name.
  EnterOrStop(source.dir);
  const std::vector<BoxLineOrigin> origins =
      FileboxLineOrigins(autouue ? autouue_look : config_look);
  // The test n > 0 ends the loop when BoxCount is 32767: the next step wraps the 16-bit n to a
  // negative number, which would still be below BoxCount.
  for (std::int16_t n = 1; n <= BoxCount && n > 0; ++n) {
    const PlannedBox box = NthPlannedBox(n, EnterOrStop);
    const std::size_t i = static_cast<std::size_t>(n - 1);
    // The plan counts from 1 and origins from 0; a line beyond the origins is checked without its
    // source text.
    const BoxLineOrigin* origin = i < origins.size() ? &origins[i] : nullptr;
    if (origin != nullptr && !origin->other_key.empty()) {
      // Another key's line: named with its fix among the lines' problems.
      CheckDir(Cat("filebox line ", std::to_string(n), " (", source.file, " line ",
                   std::to_string(origin->number), ", key ", origin->other_key, ")"),
               box.dir, "", platform::Use::kChange, problems, /*judge=*/false);
      continue;
    }
    const std::string_view tag = box.tag;
    std::string where = Cat("the filebox line of ", tag, " in ", source.file);
    const auto loss = origin != nullptr ? LossToTagRules(box, *origin) : std::nullopt;
    bool written_there = false;
    if (loss) {
      // Entering it is the test for whether it exists. Both outcomes are followed by a return to
      // the source directory, so that CheckDir starts from there.
      written_there = dos::ChangeDosDir(loss->as_written) == 0;
      EnterOrStop(source.dir);
    }
    if (written_there) {
      // The directory the line names is there: how to write the line, not
      // what to create.
      Problem(problems,
              Cat("filebox ", tag, ": the run scans ", box.dir, ", not ", loss->as_written, ": ",
                  loss->rules),
              loss->kept_line
                  ? Cat("write the line as ", Quoted(*loss->kept_line))
                  : std::string("rename the directory so that the rules leave its name as it is"));
    } else if (loss && loss->kept_line) {
      where += Cat("; for ", loss->as_written, " write it as ", Quoted(*loss->kept_line));
    }
    // When the written directory exists, the problem above already covers this line, so the
    // scanned one is only shown and no advice to create it is added.
    CheckDir(Cat("filebox ", tag), box.dir, where, platform::Use::kChange, problems,
             !written_there);
    // A line without a directory sends the scan to the root of the drive.
    if (box.dir == "\\") {
      Problem(problems,
              Cat("filebox ", tag, ": no directory after the area tag, so the root is scanned"),
              Cat("give the directory in ", where));
    }
  }
}

}  // namespace kalvrex::check
