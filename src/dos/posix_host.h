#pragma once
// The POSIX implementations of the host services.
#include "platform/host.h"

namespace kalvrex::dos {

// Installs the POSIX services for the life of the process.
void InstallPosixHost();

}  // namespace kalvrex::dos
