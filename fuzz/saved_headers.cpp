// The saved-headers walk over any saved-headers file, on the fake host: two
// echo areas with fileboxes on drive D:, a main box, an AUUE directory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "fuzz_home.h"
#include "header/saved_headers.h"
#include "keyfile/keyword_file.h"
#include "run/settings.h"

using namespace kalvrex;

namespace {

// Fills global settings as well as the fake disk, and does so on every run, because libFuzzer
// feeds many inputs to one process and globals outlive the home.
void LayOutAreas(fuzzing::FuzzHome& home, bool use_auue) {
  home.host.env.Set("KALVREX_DRIVE_D", "/d");
  for (const char* dir : {"/d/R50", "/d/OTHER", "/d/MAIN", "/auue"}) home.host.files.AddDir(dir);
  home.host.files.AddFile("/d/R50/NEWS.TXT", "news");
  home.host.files.AddFile("/d/R50/PACK.ZIP", "PK\x03\x04");
  home.host.files.AddFile("/d/MAIN/GAMMA.RAR", "Rar!");
  const std::string boxes = "filebox R50.FILES d:\\r50\r\nfilebox OTHER -d:\\other!\r\n";
  home.host.files.AddFile("/home/kalvrex.cfg", boxes);
  home.host.files.AddFile("/auue/autouue.cfg", boxes);
  Settings.MainBox = "D:\\MAIN\\";
  Settings.ARCnoARC = "YES";
  Settings.HDRinARC = "YES";
  Settings.DelHdr = "YES";
  Settings.FilBBS = "YES";
  Settings.UseAUUEcfg = use_auue ? "YES" : "NO";
  Settings.AUUEPath = "/auue/";
  OutDir = "D:\\MAIN\\";
  home.host.files.ChangeDir(use_auue ? "/auue" : "/home");
  // The file name is bare, so the directory made current just above decides which file is meant.
  // Both files hold the same two filebox lines. Afterwards /home becomes current again, which the
  // check after the walk relies on.
  BoxCount = CfgCountKey("filebox", use_auue ? "autouue.cfg" : "kalvrex.cfg");
  home.host.files.ChangeDir("/home");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // FuzzedDataProvider takes the three flags from the end of the input, so the saved text is its
  // front part. An empty input gives three false flags and an empty file.
  FuzzedDataProvider input(data, size);
  const bool use_auue = input.ConsumeBool();
  const bool overwrite = input.ConsumeBool();
  const bool counter = input.ConsumeBool();
  const std::string saved = input.ConsumeRemainingBytesAsString();
  fuzzing::FuzzHome home;
  LayOutAreas(home, use_auue);
  Settings.OverwriteDIZ = overwrite ? "YES" : "NO";
  Settings.Counter = counter ? "YES" : "NO";
  home.host.files.AddFile("/home/SAVED.TXT", saved);
  // The name is relative and is meant for /home, which LayOutAreas left current.
  const int exit_code = fakes::ExitCodeOf([] { ProcessSavedHeaders("SAVED.TXT", Settings.From); });
  // A walk that ends normally leaves the home current.
  if (exit_code == -1 && home.host.files.CurrentDir() != "/home") std::abort();
  return 0;
}
