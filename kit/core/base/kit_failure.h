#pragma once
// How a kit program gives up: a failure carries the message for standard
// error; the program's entry turns it into the exit code. A command that is
// declined (not done, and nothing wrong) says why on standard output, where
// a DOS archiver says it and a command's ">nul" silences it.
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvrex::kit {

inline constexpr int kExitFailed = 1;    // no archive made, no member written
inline constexpr int kExitBadUsage = 2;  // a command or switch the kit does not know

struct KitFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct UsageFailure : KitFailure {
  using KitFailure::KitFailure;
};

// Not done for a reason that is no fault: the archive holds no such member,
// an existing file is kept as asked. Still exit kExitFailed: nothing was
// written.
struct Declined : KitFailure {
  using KitFailure::KitFailure;
};

[[noreturn]] void Fail(const std::string& message);
[[noreturn]] void FailUsage(const std::string& message);
[[noreturn]] void Decline(const std::string& message);

// A failure carrying "what: <the system's message for err>".
[[noreturn]] void FailSystem(std::string_view what, int err);

// An archive whose headers do not hold, the same way for every format:
// "<archive>: <damaged> (<why>)", where `damaged` is what the format's
// reader calls such an archive ("damaged HA archive").
[[noreturn]] void FailDamaged(std::string_view archive, std::string_view damaged,
                              std::string_view why);

}  // namespace kalvrex::kit
