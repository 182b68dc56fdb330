// The keyword file reader over any kalvrex.cfg and any key.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "fuzz_home.h"
#include "keyfile/keyword_file.h"

using namespace kalvrex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string key = input.ConsumeRandomLengthString(120);
  const auto n = input.ConsumeIntegral<std::int16_t>();
  const std::string cfg = input.ConsumeRemainingBytesAsString();
  fuzzing::FuzzHome home;
  home.host.files.AddFile("/in/kalvrex.cfg", cfg);
  if (CfgFileOpenError("kalvrex.cfg") != 0) std::abort();
  fuzzing::RunGuarded([&] {
    const Text<80> value = CfgGetValue(key, "kalvrex.cfg", "none");
    (void)CfgGetNth(key, "kalvrex.cfg", n, "none");
    const std::int16_t count = CfgCountKey(key, "kalvrex.cfg");
    // A value found is a line with the key, which the count sees too.
    if (!(value == "none") && count < 1) std::abort();
  });
  return 0;
}
