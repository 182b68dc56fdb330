#pragma once
// kalvrex --check: a read-only look at a home, its settings, its drives and
// directories and the archivers a run would start. Writes nothing, the log
// included; prints one line per problem with its fix.
namespace kalvrex {

// 0 when all is well, 1 when a problem was found.
int RunSetupCheck();

}  // namespace kalvrex
