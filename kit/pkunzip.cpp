// pkunzip: -e takes named members out of ZIP archives without their paths;
// -o overwrites files of their names. Over Info-ZIP's unzip.
#include "kit/cli/command_line.h"
#include "kit/cli/kit_main.h"
#include "kit/zip/zip_commands.h"

namespace {

using namespace kalvrex::kit;

const Grammar kPkunzip{
    .program = "pkunzip",
    .commands = {},
    .implied = Action::kExtract,
    .switches = {"-e", "-o"},
};

int PkunzipMain(const std::vector<std::string>& args, DirLookup& lookup) {
  CommandLine line = ParseCommandLine(kPkunzip, args);
  ExtractFromZipArchive(lookup, line.archive, line.names, line.Has("-o"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunKitProgram("pkunzip", argc, argv, PkunzipMain); }
