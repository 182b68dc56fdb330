// The DOS text-line reader over any bytes: every line fits its capacity and
// holds neither a CR nor a Ctrl-Z, the reading ends, and appending keeps the
// text before a closing Ctrl-Z.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "dos/text_file.h"
#include "fuzz_home.h"

using namespace kalvrex;

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void ReadAll(const std::string& bytes, std::size_t capacity) {
  dos::TextFile file;
  Check(dos::OpenText("TEXT.TXT", &file) == 0);
  std::size_t lines = 0;
  int error = 0;
  while (!dos::AtEnd(file, &error)) {
    std::string line;
    Check(dos::ReadLine(file, &line, capacity) == 0);
    Check(line.size() <= capacity);
    Check(line.find_first_of("\r\x1A") == std::string::npos);
    Check(++lines <= bytes.size());  // each line takes at least one byte
  }
  Check(error == 0);
  Check(dos::CloseText(file) == 0);
}

void AppendOne(fuzzing::FuzzHome& home, const std::string& bytes) {
  dos::TextFile file;
  Check(dos::AppendText("TEXT.TXT", &file) == 0);
  Check(dos::WriteLine(file, "added") == 0);
  Check(dos::CloseText(file) == 0);
  const std::string after = home.host.files.Contents("/in/TEXT.TXT");
  Check(after.ends_with("added\r\n"));
  const std::size_t kept = after.size() - 7;
  Check(kept <= bytes.size() && bytes.compare(0, kept, after, 0, kept) == 0);
  // Only a Ctrl-Z near the end is cut, and the cut is at one.
  Check(kept == bytes.size() || (bytes[kept] == '\x1A' && bytes.size() - kept <= 128));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t capacity = input.ConsumeIntegralInRange<std::size_t>(0, 300);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  fuzzing::FuzzHome home;
  home.host.files.AddFile("/in/TEXT.TXT", bytes);
  ReadAll(bytes, capacity);
  AppendOne(home, bytes);
  return 0;
}
