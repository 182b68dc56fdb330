/*
 * Every failure here ends in an exception: UsageFailure for FailUsage, KitFailure for the rest,
 * with FailSystem adding the system's text for `err`.
 */
#include "core/kit_failure.h"

#include <cstring>

namespace kalvrex::kit {

void Fail(const std::string& message) { throw KitFailure(message); }

void FailUsage(const std::string& message) { throw UsageFailure(message); }

std::string SystemMessage(std::string_view what, int err) {
  return std::string(what) + ": " + std::strerror(err);
}

void FailSystem(std::string_view what, int err) { Fail(SystemMessage(what, err)); }

}  // namespace kalvrex::kit
