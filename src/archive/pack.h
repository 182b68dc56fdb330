#pragma once
// Packing a described file: a plain file into a new BASE.rar, an archive
// gets file_id.diz and the header added.
#include "text/bounded_text.h"

namespace kalvrex {

// header: the header file's name (a host name, up to 255 characters) or one
// blank. Of file the part UsedName gives is used (a DOS name's first 12
// characters, a long name whole). False when a plain
// file was kept because no new archive proved to hold it: its listing and
// its header must then not stay either.
bool PackWithDescription(Text<100> file, Text<255> header);
bool PackHeaderOnly(Text<100> file, Text<255> header);

}  // namespace kalvrex
