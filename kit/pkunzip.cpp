// pkunzip: -e takes named members out of ZIP archives without their paths;
// -o overwrites files of their names. Over Info-ZIP's unzip.
#include "core/command_line.h"
#include "core/kit_main.h"
#include "core/zip_commands.h"

namespace {

using namespace kalvrex::kit;

const Grammar kPkunzip{
    .program = "pkunzip",
    .commands = {},
    .implied = Action::kExtract,
    .switches = {"-e", "-o"},
};

int PkunzipMain(const std::vector<std::string>& args) {
  CommandLine line = ParseCommandLine(kPkunzip, args);
  ExtractFromZipArchive(line.archive, line.names, line.Has("-o"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunKitProgram("pkunzip", argc, argv, PkunzipMain); }
