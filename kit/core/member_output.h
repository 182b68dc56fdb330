#pragma once
// The one file an extraction writes: the asked name in the current
// directory (an existing case-blind match is on DOS the same file), never
// through a link, and never half-written under the real name.
#include <optional>
#include <string>
#include <string_view>

#include "core/replacement_file.h"

namespace kalvrex::kit {

class MemberOutput {
 public:
  MemberOutput(std::string_view asked_name, bool overwrite);

  const FileHandle& file() const { return output_->file(); }
  const std::string& target() const { return output_->final_path(); }
  void Write(std::string_view bytes) { WriteAll(output_->file(), bytes); }
  // Puts the finished file under its name; until then nothing is visible.
  void Commit() { output_->Commit(false); }

 private:
  std::optional<ReplacementFile> output_;
};

}  // namespace kalvrex::kit
