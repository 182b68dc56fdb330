#include "kit/base/kit_failure.h"

#include <cstring>

namespace kalvrex::kit {

void Fail(const std::string& message) { throw KitFailure(message); }

void FailUsage(const std::string& message) { throw UsageFailure(message); }

void FailSystem(std::string_view what, int err) {
  Fail(std::string(what) + ": " + std::strerror(err));
}

}  // namespace kalvrex::kit
