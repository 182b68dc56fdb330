// DOS path resolution over any path text, on a fake tree with two drives:
// what resolves is absolute and, for an existing name, exists; the errors
// are the documented ones; a directory change lands in a directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "dos/dos_path.h"
#include "fuzz_home.h"
#include "platform/file_system.h"

using namespace kalvrex;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool DocumentedError(int error) { return error == 2 || error == 3 || error == 15; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool start_on_d = input.ConsumeBool();
  const std::string path = input.ConsumeRemainingBytesAsString();
  fuzzing::FuzzHome home;
  home.host.env.Set("KALVREX_DRIVE_C", "/");
  home.host.env.Set("KALVREX_DRIVE_D", "/d/");
  home.host.env.Set("KALVREX_DRIVE_E", "rel");
  home.host.files.AddFile("/d/R50/FILE.TXT", "x");
  home.host.files.AddFile("/d/Other/file.txt", "x");
  home.host.files.AddFile("/d/other/FILE.TXT", "x");
  home.host.files.AddFile("/d/\xD0\x94\xD0\x98\xD0\xA0/a b", "x");  // a Cyrillic directory
  home.host.files.AddFile("/d/\x84\x88\x90/raw", "x");              // its CP866 bytes as a name
  home.host.files.AddDir("/in/rel");
  if (start_on_d) home.host.files.ChangeDir("/d/R50");

  for (const dos::PathUse use : {dos::PathUse::kExisting, dos::PathUse::kCreate}) {
    std::string host_path;
    const int error = dos::ToHostPath(path, use, &host_path);
    Check(error == 0 || DocumentedError(error));
    if (error != 0) continue;
    Check(host_path.starts_with('/'));
    platform::FileStatus status;
    if (use == dos::PathUse::kExisting) Check(home.host.files.Stat(host_path, &status) == 0);
  }
  const int changed = dos::ChangeDosDir(path);
  Check(changed == 0 || changed == 3 || changed == 15);
  if (changed == 0) Check(home.host.files.IsDir(home.host.files.CurrentDir()));
  return 0;
}
