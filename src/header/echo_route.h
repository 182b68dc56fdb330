#pragma once
// Entering the directory of an echo area for a saved header record.
#include "text/bounded_text.h"

namespace kalvrex {

// Where a record of an area goes: the tag as the log line shows it
// (upper-cased once a filebox line has been read) and the directory.
struct EchoRoute {
  Text<100> tag;
  Text<100> dir;
};

// Finds the area's filebox line in the keyword file (current directory);
// no other effect.
EchoRoute RouteEchoArea(Text<100> area_tag, Text<12> keyword_file_name);

// Copies HomeDir's file_id.diz into the route's directory, logs the move
// and makes it current: 0. A directory that cannot be entered is reported
// and gives 4, the current directory unchanged.
int EnterEchoDir(const EchoRoute& route);

}  // namespace kalvrex
