#pragma once
// Processing a saved-headers file, each record in its echo area's directory.
#include "base/bounded_text.h"

namespace kalvrex {

// Called with HomeDir current; leaves HomeDir current.
void ProcessSavedHeaders(Text<12> saved_name, Text<100> from_text);

}  // namespace kalvrex
