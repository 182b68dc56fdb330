#pragma once
// The process environment, and the executable as the kernel knows it.
#include "platform/environment.h"

namespace kalvrex::platform {

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) override;
  // Through /proc/self/exe: absolute, every link followed. Asked once: the
  // run goes on as the program it started as, and each header asks again.
  std::string ExecutablePath() override;
  std::string UserName() override;

 private:
  std::optional<std::string> executable_;
};

}  // namespace kalvrex::platform
