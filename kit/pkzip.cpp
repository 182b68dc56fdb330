// pkzip: -a adds files to a ZIP archive or makes one. Over Info-ZIP's zip.
#include "kit/cli/command_line.h"
#include "kit/cli/kit_main.h"
#include "kit/zip/zip_commands.h"

namespace {

using namespace kalvrex::kit;

const Grammar kPkzip{
    .program = "pkzip",
    .commands = {},
    .implied = Action::kAdd,
    .switches = {"-a"},
};

int PkzipMain(const std::vector<std::string>& args, DirLookup& lookup) {
  CommandLine line = ParseCommandLine(kPkzip, args);
  AddToZipArchive(lookup, line.archive, line.names);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunKitProgram("pkzip", argc, argv, PkzipMain); }
