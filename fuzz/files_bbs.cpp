// The files.bbs writer over any file_id.diz, any listed name and any
// files.bbs already there: what was there stays, up to a closing Ctrl-Z, and
// the entry added is whole lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "archive/files_bbs.h"
#include "fuzz_home.h"
#include "run/settings.h"

using namespace kalvrex;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool counter = input.ConsumeBool();
  const bool had_list = input.ConsumeBool();
  const std::string name = input.ConsumeRandomLengthString(120);
  const std::string old_list = input.ConsumeRandomLengthString(400);
  const std::string diz = input.ConsumeRemainingBytesAsString();
  fuzzing::FuzzHome home;
  Settings.Counter = counter ? "YES" : "NO";
  home.host.files.AddFile("/in/file_id.diz", diz);
  if (had_list) home.host.files.AddFile("/in/files.bbs", old_list);
  if (fakes::ExitCodeOf([&] { AppendFilesBbs(name); }) != -1) return 0;
  // The list as it was, less a closing Ctrl-Z in its last 128 bytes.
  std::string kept = had_list ? old_list : std::string();
  const std::size_t mark = kept.find('\x1A', kept.size() - std::min<std::size_t>(kept.size(), 128));
  if (mark != std::string::npos) kept.resize(mark);
  const std::string list = home.host.files.Contents("/in/files.bbs");
  Check(list.size() > kept.size() && list.compare(0, kept.size(), kept) == 0);
  std::string added = list.substr(kept.size());
  // An entry starts on a fresh line: after a list that does not end in CR LF
  // one comes first.
  if (!kept.empty() && !kept.ends_with("\r\n")) {
    Check(added.starts_with("\r\n"));
    added.erase(0, 2);
  }
  const ListedName listed = ArchiveNameFor(UsedName(Text<100>(name)));
  Check(added.starts_with(listed.view()) && added.ends_with("\r\n"));
  return 0;
}
