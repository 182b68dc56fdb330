#pragma once
// Processing a saved-headers file, each record in its echo area's directory.
#include "base/bounded_text.h"

namespace kalvrex {

// Called with HomeDir current; leaves HomeDir current. Returns the exit code
// of the first record that went wrong (6 a refused name, 7 its file was
// kept), or 5 when the file holds no saved headers; else 0.
int ProcessSavedHeaders(Text<12> saved_name, Text<100> from_text);

}  // namespace kalvrex
