// lha: e takes named members out of LZH archives (through lhasa); a adds
// files to an LZH archive or makes one (lh0, header level 2).
#include "kit/cli/command_line.h"
#include "kit/cli/kit_main.h"
#include "kit/lzh/lzh_commands.h"

namespace {

using namespace kalvrex::kit;

const Grammar kLha{
    .program = "lha",
    .commands = {{"e", Action::kExtract}, {"x", Action::kExtract}, {"a", Action::kAdd}},
    .switches = {"/m", "-m"},
    .switch_leads = "/-",
};

int LhaMain(const std::vector<std::string>& args, DirLookup& lookup) {
  CommandLine line = ParseCommandLine(kLha, args);
  if (line.action == Action::kExtract) {
    // A member taken out replaces a file of its name, as the extraction
    // commands expect.
    ExtractFromLzhArchive(lookup, line.archive, line.names, true);
  } else {
    AddToLzhArchive(lookup, line.archive, line.names);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunKitProgram("lha", argc, argv, LhaMain); }
