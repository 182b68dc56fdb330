// kalvrex: argv in, exit code out.
#include <string>
#include <vector>

#include "common/codepage.h"
#include "dos/posix_host.h"
#include "driver/program.h"

int main(int argc, char** argv) {
  const kalvrex::dos::PosixHost host;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // Texts are CP866 inside; a word with no CP866 form is kept as its bytes.
    args.push_back(kalvrex::common::Utf8ToCp866(word).value_or(word));
  }
  return kalvrex::RunProgram(args);
}
