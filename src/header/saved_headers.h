#pragma once
// Processing a saved-headers file, each record in its echo area's directory.
#include "text/bounded_text.h"

namespace kalvrex {

// Called with HomeDir current; leaves HomeDir current. Returns the exit code
// of the first record that went wrong (6 a refused name, 7 its file was
// kept), or 5 when the file holds no saved headers; else 0.
// saved_name is looked up whole, relative to the current directory: a DOS
// name never had more than 12 characters, a Linux one often has.
int ProcessSavedHeaders(Text<255> saved_name, Text<100> from_text);

}  // namespace kalvrex
