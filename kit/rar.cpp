// rar: x takes named members out of RAR 2.9 to 5 archives; a makes RAR 4.x
// archives or adds to RAR 4.x and RAR 5 ones, with the stored method.
#include "kit/cli/command_line.h"
#include "kit/cli/kit_main.h"
#include "kit/rar/rar_add.h"
#include "kit/rar/rar_extract.h"

namespace {

using namespace kalvrex::kit;

const Grammar kRar{
    .program = "rar",
    .commands = {{"x", Action::kExtract}, {"e", Action::kExtract}, {"a", Action::kAdd}},
    .switches = {"-o+", "-o-", "-c-", "-std", "-av-", "-y"},
};

int RarMain(const std::vector<std::string>& args, DirLookup& lookup) {
  CommandLine line = ParseCommandLine(kRar, args);
  bool keep = line.Has("-o-");
  if (line.action == Action::kExtract) {
    ExtractFromRarArchive(lookup, line.archive, line.names, !keep);
  } else {
    AddToRarArchive(lookup, line.archive, line.names, keep);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunKitProgram("rar", argc, argv, RarMain); }
