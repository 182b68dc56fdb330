/*
 * Holds the process-wide set of service pointers, copied whole on install.
 */
#include "platform/host.h"

namespace kalvrex::platform {

namespace {
Host installed;
}

void InstallHost(const Host& host) { installed = host; }
const Host& CurrentHost() { return installed; }

}  // namespace kalvrex::platform
