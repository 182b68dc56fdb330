// The header reader over any *.hdr file: the file line's name, then the
// description written from its subject lines.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fuzz_home.h"
#include "header/header_file.h"
#include "run/settings.h"

using namespace kalvrex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool write_from = input.ConsumeBool();
  const std::string header = input.ConsumeRemainingBytesAsString();
  fuzzing::FuzzHome home;
  Settings.WriteFr = write_from ? "YES" : "NO";
  home.host.files.AddFile("/in/F0001.HDR", header);
  Text<100> file_name("F0001.HDR");
  fuzzing::RunGuarded([&] {
    const HeaderFileLine line = HeaderFileName("F0001.HDR");
    if (line.problem == 0) file_name = Text<100>(line.name);
  });
  fuzzing::RunGuarded([&] { file_name = WriteDescription("F0001.HDR", Settings.From, file_name); });
  return 0;
}
