/*
 * Throws the kit's failures; the two forms that build their own message pass it to Fail, so
 * callers catch them as a plain KitFailure, neither a usage failure nor a declined command.
 */
#include "kit/base/kit_failure.h"

#include <cstring>

namespace kalvrex::kit {

void Fail(const std::string& message) { throw KitFailure(message); }

void FailUsage(const std::string& message) { throw UsageFailure(message); }

void Decline(const std::string& message) { throw Declined(message); }

void FailSystem(std::string_view what, int err) {
  Fail(std::string(what) + ": " + std::strerror(err));
}

void FailDamaged(std::string_view archive, std::string_view damaged, std::string_view why) {
  Fail(std::string(archive) + ": " + std::string(damaged) + " (" + std::string(why) + ")");
}

}  // namespace kalvrex::kit
