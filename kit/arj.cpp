// arj: x takes named members out of ARJ archives, a adds files to them;
// both through Debian's arj, with DOS matching of names.
#include "kit/arj/arj_commands.h"
#include "kit/cli/command_line.h"
#include "kit/cli/kit_main.h"

namespace {

using namespace kalvrex::kit;

const Grammar kArj{
    .program = "arj",
    .commands = {{"x", Action::kExtract}, {"e", Action::kExtract}, {"a", Action::kAdd}},
    .switches = {"-y"},
};

int ArjMain(const std::vector<std::string>& args, DirLookup& lookup) {
  CommandLine line = ParseCommandLine(kArj, args);
  if (line.action == Action::kExtract) {
    // arj asks before it overwrites a file; -y answers yes.
    ExtractFromArjArchive(lookup, line.archive, line.names, line.Has("-y"));
  } else {
    AddToArjArchive(lookup, line.archive, line.names);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunKitProgram("arj", argc, argv, ArjMain); }
