// ha: e takes named stored members out of HA archives; a adds files to an
// HA archive or makes one, with the stored method.
#include "kit/cli/command_line.h"
#include "kit/cli/kit_main.h"
#include "kit/ha/ha_commands.h"

namespace {

using namespace kalvrex::kit;

const Grammar kHa{
    .program = "ha",
    .commands = {{"e", Action::kExtract}, {"x", Action::kExtract}, {"a", Action::kAdd}},
    .switches = {},
};

int HaMain(const std::vector<std::string>& args, DirLookup& lookup) {
  CommandLine line = ParseCommandLine(kHa, args);
  if (line.action == Action::kExtract) {
    ExtractFromHaArchive(lookup, line.archive, line.names);
  } else {
    AddToHaArchive(lookup, line.archive, line.names);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunKitProgram("ha", argc, argv, HaMain); }
