#pragma once
// libarchive for the kit's readers: the shared table, opened only when a
// command reads an archive through it, so that adding pays no more start.
#include "common/libarchive_calls.h"

namespace kalvrex::kit {

using LibarchiveApi = common::LibarchiveCalls;

// Loads the library on first use (and sets the locale it converts member
// names by); a library that cannot be loaded fails the command.
const LibarchiveApi& Libarchive();

}  // namespace kalvrex::kit
